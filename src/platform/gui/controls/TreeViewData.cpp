// The tree view's items as its messages change them, the owner's answers
// to display requests, selection and expansion, each announced to the owner.
#include "platform/gui/controls/TreeViewControl.h"

#include "platform/gui/controls/ControlText.h"

#include <algorithm>

// Keeps the tree's items in step with insert, delete, set and get requests, fills in text, images
// and child counts from the owner when an item holds a callback value, and carries out selection
// and expansion with the owner told before and after. Steps that notify the owner find their nodes
// again by handle afterwards and check Alive, because the owner may delete items or destroy the
// control while it handles a notice. Changes that alter which rows show go through ShapeChanged,
// while changes to a single item only repaint its row. Inserted items never take selection or
// expansion bits; only Select and Expand set those.
CTreeViewControl::Node* CTreeViewControl::InsertItem(const TVINSERTSTRUCT& insert)
{
    Node* parent = nullptr;
    if (!IsTopLevel(insert.hParent)) {
        parent = m_items.Find(insert.hParent);
        if (!parent)
            return nullptr;
    }
    const TVITEM& item = insert.item;
    Node values;
    if (item.mask & TVIF_TEXT) {
        values.m_textCallback = IsCallbackText(item.pszText);
        values.m_text = OwnerText(item.pszText);
    }
    if (item.mask & TVIF_IMAGE)
        values.m_image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE)
        values.m_selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_PARAM)
        values.m_param = item.lParam;
    if (item.mask & TVIF_CHILDREN)
        values.m_children = item.cChildren;
    if (item.mask & TVIF_STATE)
        values.m_state = item.state & item.stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    Node* node = m_items.Insert(parent, insert.hInsertAfter, std::move(values));
    // A new child may give its parent a button, and moves the rows below.
    ShapeChanged();
    return node;
}

bool CTreeViewControl::DeleteItem(HTREEITEM handle)
{
    // When IsTopLevel holds for the handle, every top-level item is a root and the whole tree
    // goes; otherwise the one item must exist, or nothing is deleted and false returns.
    std::vector<HTREEITEM> roots;
    if (IsTopLevel(handle)) {
        for (Node* node = m_items.FirstRoot(); node; node = node->m_next)
            roots.push_back(CTreeItems::Handle(node));
    } else {
        if (!m_items.Find(handle))
            return false;
        roots.push_back(handle);
    }
    // Each root is found again by handle, since notices for an earlier root may already have
    // removed this one.
    for (HTREEITEM root : roots) {
        Node* node = m_items.Find(root);
        if (!node)
            continue;
        // The label editor is ended before any notice when it is editing this item or one beneath
        // it.
        if (Node* editing = EditingNode(); editing && (editing == node || m_items.IsAncestor(node, editing)))
            m_editor.End(false);
        if (!Alive())
            return false;
        // Every item of the subtree is announced before any goes, so an owner
        // that deletes items while it hears of one finds a whole tree.
        std::vector<HTREEITEM> doomed;
        // Depth-first walk that keeps handles rather than pointers, so items the owner frees
        // during the notices are skipped by the Find below. Example: root A with children B and C,
        // where C has child D, is announced as A, C, D, B.
        std::vector<Node*> pending { node };
        while (!pending.empty()) {
            Node* next = pending.back();
            pending.pop_back();
            doomed.push_back(CTreeItems::Handle(next));
            for (Node* child = next->m_firstChild; child; child = child->m_next)
                pending.push_back(child);
        }
        for (HTREEITEM each : doomed) {
            Node* victim = m_items.Find(each);
            if (!victim)
                continue;
            NMTREEVIEW notice {};
            notice.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
            notice.itemOld.hItem = each;
            notice.itemOld.lParam = victim->m_param;
            Notify(TVN_DELETEITEM, notice.hdr);
            if (!Alive())
                return false;
        }
        // The root is looked up again after the notices; if the owner deleted it already, there is
        // nothing left to erase.
        node = m_items.Find(root);
        if (!node)
            continue;
        // Selection and drop target inside the subtree are cleared directly, with no selection
        // notice, so neither names an erased item.
        Node* selected = Selected();
        if (selected && (selected == node || m_items.IsAncestor(node, selected)))
            m_selected = nullptr;
        Node* drop = DropTarget();
        if (drop && (drop == node || m_items.IsAncestor(node, drop)))
            m_dropTarget = nullptr;
        m_items.Erase(node);
    }
    // The shape is refreshed once after all roots, even when every root vanished during its
    // notices.
    ShapeChanged();
    return true;
}

// Copies stored state, param, images and child count into item whatever the mask says; mask only
// tells the receiver which fields count, with TVIF_HANDLE always added. The text pointer is left
// to the caller.
void CTreeViewControl::FillItem(Node& node, TVITEM& item, UINT mask) const
{
    item.mask = mask | TVIF_HANDLE;
    item.hItem = CTreeItems::Handle(&node);
    item.state = node.m_state;
    item.stateMask = 0xFFFF;
    item.lParam = node.m_param;
    item.iImage = node.m_image;
    item.iSelectedImage = node.m_selectedImage;
    item.cChildren = node.m_children;
}

// Sends TVN_GETDISPINFO with a zeroed local buffer and hands back only the values the caller gave
// pointers for, the image field chosen by selected. When the owner sets TVIF_DI_SETITEM and the
// item and control survive, its text is stored for good and image, selected image and child count
// replace only values still held as callbacks, so later requests need not ask again.
void CTreeViewControl::AskOwner(Node& node, UINT mask, std::wstring* text, int* image, bool selected, int* children)
{
    HTREEITEM handle = CTreeItems::Handle(&node);
    wchar_t buffer[CLabelEditor::kMaxLength + 1] = {};
    NMTVDISPINFO info {};
    FillItem(node, info.item, mask);
    info.item.pszText = buffer;
    info.item.cchTextMax = static_cast<int>(std::size(buffer));
    Notify(TVN_GETDISPINFO, info.hdr);
    // The last character is forced to zero so an owner that filled the buffer to its end still
    // leaves a terminated string.
    buffer[std::size(buffer) - 1] = 0;
    if (text)
        *text = OwnerAnswer(info.item.pszText, buffer, std::size(buffer));
    if (image)
        *image = selected ? info.item.iSelectedImage : info.item.iImage;
    if (children)
        *children = info.item.cChildren;
    // Looked up by the handle taken before the notice, because the owner may have deleted the item
    // while answering.
    Node* still = m_items.Find(handle);
    if ((info.item.mask & TVIF_DI_SETITEM) && Alive() && still) {
        if (text && (mask & TVIF_TEXT)) {
            still->m_text = *text;
            still->m_textCallback = false;
        }
        if ((mask & TVIF_IMAGE) && still->m_image == I_IMAGECALLBACK)
            still->m_image = info.item.iImage;
        if ((mask & TVIF_SELECTEDIMAGE) && still->m_selectedImage == I_IMAGECALLBACK)
            still->m_selectedImage = info.item.iSelectedImage;
        if ((mask & TVIF_CHILDREN) && still->m_children == I_CHILDRENCALLBACK)
            still->m_children = info.item.cChildren;
    }
}

// Stored text unless the item was given callback text, in which case the owner is asked on every
// call until it answers with TVIF_DI_SETITEM.
std::wstring CTreeViewControl::DisplayText(Node& node)
{
    if (!node.m_textCallback)
        return node.m_text;
    std::wstring text;
    AskOwner(node, TVIF_TEXT, &text, nullptr, false, nullptr);
    return text;
}

// The selected flag picks both the stored field and the mask sent to the owner; only
// I_IMAGECALLBACK causes a request.
int CTreeViewControl::DisplayImage(Node& node, bool selected)
{
    int image = selected ? node.m_selectedImage : node.m_image;
    if (image != I_IMAGECALLBACK)
        return image;
    AskOwner(node, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, nullptr, &image, selected, nullptr);
    return image;
}

// Real children answer yes at once; otherwise a stored count answers, any nonzero value meaning
// yes, and only I_CHILDRENCALLBACK asks the owner. Example: an item set with cChildren 1 and no
// children yet still counts as having some.
bool CTreeViewControl::MayHaveChildren(Node& node)
{
    if (node.m_firstChild)
        return true;
    if (node.m_children != I_CHILDRENCALLBACK)
        return node.m_children != 0;
    int children = 0;
    AskOwner(node, TVIF_CHILDREN, nullptr, nullptr, false, &children);
    return children != 0;
}

// Applies only the fields named in mask, then repaints the item's row; an unknown handle returns
// false and changes nothing.
bool CTreeViewControl::SetItem(const TVITEM& item)
{
    Node* node = m_items.Find(item.hItem);
    if (!node)
        return false;
    if (item.mask & TVIF_TEXT) {
        node->m_textCallback = IsCallbackText(item.pszText);
        node->m_text = OwnerText(item.pszText);
    }
    if (item.mask & TVIF_IMAGE)
        node->m_image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE)
        node->m_selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_PARAM)
        node->m_param = item.lParam;
    if (item.mask & TVIF_CHILDREN)
        node->m_children = item.cChildren;
    if (item.mask & TVIF_STATE) {
        // Selection and expansion change through their own messages, which
        // keep the rest of the tree in step; the other bits are plain.
        UINT mask = item.stateMask & ~(TVIS_SELECTED | TVIS_EXPANDEDONCE);
        UINT old = node->m_state;
        // Example: with stateMask 0x0C, state 0x04 and old state 0x28, the result is (0x28 &
        // ~0x0C) | (0x04 & 0x0C) = 0x20 | 0x04 = 0x24.
        node->m_state = (old & ~mask) | (item.state & mask);
        // Only a change of TVIS_EXPANDED alters which rows show, so only that rebuilds the shape;
        // no expand notices are sent for it.
        if ((old ^ node->m_state) & TVIS_EXPANDED)
            ShapeChanged();
    }
    InvalidateNode(node);
    return true;
}

// Text goes through DisplayText, which may ask the owner, so the node is found again before the
// other fields are read from storage.
bool CTreeViewControl::GetItem(TVITEM& item)
{
    Node* node = m_items.Find(item.hItem);
    if (!node)
        return false;
    HTREEITEM handle = item.hItem;
    if (item.mask & TVIF_TEXT)
        CopyOut(DisplayText(*node), item.pszText, item.cchTextMax);
    node = m_items.Find(handle);
    if (!node)
        return false;
    if (item.mask & TVIF_IMAGE)
        item.iImage = node->m_image;
    if (item.mask & TVIF_SELECTEDIMAGE)
        item.iSelectedImage = node->m_selectedImage;
    if (item.mask & TVIF_PARAM)
        item.lParam = node->m_param;
    if (item.mask & TVIF_STATE)
        item.state = node->m_state & item.stateMask;
    if (item.mask & TVIF_CHILDREN)
        item.cChildren = node->m_children == I_CHILDRENCALLBACK ? I_CHILDRENCALLBACK : (node->m_firstChild ? 1 : node->m_children);
    return true;
}

// Codes that need no item, namely root, caret, drop highlight, first and last visible, and child
// of the top level, are answered first; the rest need handle to name an existing item and give
// null otherwise.
HTREEITEM CTreeViewControl::NextItem(HTREEITEM handle, UINT code)
{
    Node* node = m_items.Find(handle);
    const std::vector<Node*>& rows = m_items.Rows();
    // Yields null outside the row list, so a step past either end, or a top row beyond the last,
    // gives no item.
    auto rowNode = [&](int row) { return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr; };
    switch (code) {
    case TVGN_ROOT:
        return CTreeItems::Handle(m_items.FirstRoot());
    case TVGN_CARET:
        return CTreeItems::Handle(Selected());
    case TVGN_DROPHILITE:
        return CTreeItems::Handle(DropTarget());
    case TVGN_FIRSTVISIBLE:
        return CTreeItems::Handle(rowNode(m_topRow));
    case TVGN_LASTVISIBLE:
        // The last entry of the row list, whether or not it is scrolled into view.
        return CTreeItems::Handle(rows.empty() ? nullptr : rows.back());
    case TVGN_CHILD:
        if (IsTopLevel(handle))
            return CTreeItems::Handle(m_items.FirstRoot());
        return CTreeItems::Handle(node ? node->m_firstChild : nullptr);
    default:
        break;
    }
    if (!node)
        return nullptr;
    switch (code) {
    case TVGN_NEXT:
        return CTreeItems::Handle(node->m_next);
    case TVGN_PREVIOUS:
        return CTreeItems::Handle(node->m_previous);
    case TVGN_PARENT:
        return CTreeItems::Handle(node->m_parent);
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        // An item under a collapsed parent has no row and so no visible neighbours.
        int row = m_items.RowOf(node);
        if (row < 0)
            return nullptr;
        return CTreeItems::Handle(rowNode(code == TVGN_NEXTVISIBLE ? row + 1 : row - 1));
    }
    default:
        return nullptr;
    }
}

// The label editor is ended with true before any row moves. With a callback, siblings are ordered
// by the owner's compare of their params and never recursively; without one, by CompareNames of
// stored text, recursing as asked.
void CTreeViewControl::SortChildren(Node* parent, bool recurse, const TVSORTCB* callback)
{
    m_editor.End(true);
    if (!Alive())
        return;
    if (callback) {
        PFNLVCOMPARE compare = callback->lpfnCompare;
        LPARAM data = callback->lParam;
        m_items.SortChildren(
            parent, [&](const Node& a, const Node& b) { return compare(a.m_param, b.m_param, data) < 0; }, false);
    } else {
        m_items.SortChildren(
            parent, [](const Node& a, const Node& b) { return CompareNames(a.m_text, b.m_text) < 0; }, recurse);
    }
    ShapeChanged();
}

// Asking for the current selection only scrolls it into view and succeeds without notices.
// Otherwise TVN_SELCHANGING carries the old and new items and a nonzero answer vetoes; then the
// bits move, the new item is brought into view, and TVN_SELCHANGED reports the pair. A null node
// clears the selection.
bool CTreeViewControl::Select(Node* node, UINT action)
{
    HTREEITEM handle = CTreeItems::Handle(node);
    Node* old = Selected();
    if (node == old) {
        if (node)
            EnsureVisible(node);
        return true;
    }
    NMTREEVIEW notice {};
    notice.action = action;
    if (old)
        FillItem(*old, notice.itemOld, TVIF_STATE | TVIF_PARAM);
    if (node)
        FillItem(*node, notice.itemNew, TVIF_STATE | TVIF_PARAM);
    if (Notify(TVN_SELCHANGING, notice.hdr) || !Alive())
        return false;
    // The owner may have changed the tree while it heard of the change.
    node = m_items.Find(handle);
    // A target deleted during the notice fails the call, while a null target, which clears the
    // selection, goes ahead.
    if (handle && !node)
        return false;
    if (Node* previous = Selected()) {
        previous->m_state &= ~TVIS_SELECTED;
        InvalidateNode(previous);
    }
    m_selected = handle;
    if (node) {
        node->m_state |= TVIS_SELECTED;
        // Collapsed ancestors open to show the new selection.
        EnsureVisible(node);
        if (!Alive())
            return false;
        InvalidateNode(node);
    }
    // The notice holds copies made before the change, so their selected bits are corrected by hand
    // to describe the result.
    notice.itemOld.state &= ~TVIS_SELECTED;
    notice.itemNew.state |= node ? TVIS_SELECTED : 0;
    Notify(TVN_SELCHANGED, notice.hdr);
    return Alive();
}

// TVE_TOGGLE is resolved from the current state. Expanding an open item succeeds at once;
// expanding one that cannot have children, or collapsing a closed one without TVE_COLLAPSERESET,
// fails. TVN_ITEMEXPANDING may veto, and TVN_ITEMEXPANDED follows with the new state.
bool CTreeViewControl::Expand(Node* node, UINT code)
{
    if (!node)
        return false;
    HTREEITEM handle = CTreeItems::Handle(node);
    // Only the action bits are kept, so TVE_COLLAPSE combined with TVE_COLLAPSERESET still counts
    // as a collapse; a code with neither bit is refused below.
    UINT kind = code & TVE_TOGGLE;
    bool expanded = (node->m_state & TVIS_EXPANDED) != 0;
    if (kind == TVE_TOGGLE)
        kind = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    if (kind == TVE_EXPAND) {
        if (expanded)
            return true;
        if (!MayHaveChildren(*node))
            return false;
    } else if (kind == TVE_COLLAPSE) {
        if (!expanded && !(code & TVE_COLLAPSERESET))
            return false;
    } else {
        return false;
    }
    NMTREEVIEW notice {};
    notice.action = kind;
    FillItem(*node, notice.itemNew, TVIF_STATE | TVIF_PARAM);
    if (Notify(TVN_ITEMEXPANDING, notice.hdr) || !Alive())
        return false;
    node = m_items.Find(handle);
    if (!node)
        return false;
    if (kind == TVE_EXPAND) {
        node->m_state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        // An item that turned out to have no children loses its button.
        if (!node->m_firstChild && node->m_children != I_CHILDRENCALLBACK)
            node->m_children = 0;
    } else {
        node->m_state &= ~TVIS_EXPANDED;
        // The selection does not stay hidden inside a collapsed item.
        if (Node* selected = Selected(); selected && m_items.IsAncestor(node, selected)) {
            // The row list is rebuilt before Select so that its EnsureVisible works on the
            // collapsed shape.
            m_items.ShapeChanged();
            Select(node, TVC_UNKNOWN);
            if (!Alive())
                return false;
            node = m_items.Find(handle);
            if (!node)
                return false;
        }
        // A reset deletes children one at a time from the front, each with its own TVN_DELETEITEM
        // notices, then clears TVIS_EXPANDEDONCE.
        if (code & TVE_COLLAPSERESET) {
            while (node->m_firstChild) {
                if (!DeleteItem(CTreeItems::Handle(node->m_firstChild)))
                    return false;
                node = m_items.Find(handle);
                if (!node)
                    return false;
            }
            node->m_state &= ~TVIS_EXPANDEDONCE;
        }
    }
    ShapeChanged();
    // itemNew is refilled so the after-notice carries the state as it now is.
    FillItem(*node, notice.itemNew, TVIF_STATE | TVIF_PARAM);
    Notify(TVN_ITEMEXPANDED, notice.hdr);
    return Alive();
}
