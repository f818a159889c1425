// The tree view control: creation, the message dispatch and in-place label
// editing. Items, the owner's answers, selection and expansion are in
// TreeViewData.cpp; geometry and scrolling in TreeViewGeometry.cpp.
#include "platform/gui/controls/TreeViewControl.h"

#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WindowManager.h"
#include "platform/gui/controls/TreeViewInput.h"
#include "platform/gui/controls/TreeViewPainter.h"

#include <algorithm>

ATOM CTreeViewControl::RegisterWindowClass()
{
    // The function-local static registers the class once; later calls return the same atom.
    static ATOM const atom = RegisterControlClass(WC_TREEVIEW, ObjectWindowProc<CTreeViewControl>);
    return atom;
}

CTreeViewControl::CTreeViewControl(HWND, const CREATESTRUCT& create)
    : CItemViewControl(create)
{
    m_input = std::make_unique<CTreeViewInput>(*this);
}

CTreeViewControl::~CTreeViewControl() = default;

void CTreeViewControl::Paint() { CTreeViewPainter(*this).Paint(Window()); }

void CTreeViewControl::OnResized()
{
    ScrollToRow(m_topRow);
    UpdateScrollBars();
    Invalidate();
}

void CTreeViewControl::OnDestroyed() { DeleteItem(TVI_ROOT); }

std::optional<LRESULT> CTreeViewControl::OnOwnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only messages from TV_FIRST up to TV_FIRST + 0xFF are tree messages; anything else answers
    // nullopt and is left to the shared handling.
    if (message >= TV_FIRST && message < TV_FIRST + 0x100)
        return OnTreeMessage(message, wParam, lParam);
    return std::nullopt;
}

// A font change is treated as a change of shape, as image-list and item-height changes are below.
void CTreeViewControl::OnFontChanged() { ShapeChanged(); }

void CTreeViewControl::OnRedrawResumed()
{
    UpdateScrollBars();
    Invalidate();
}

void CTreeViewControl::OnStyleChanged(DWORD) { Invalidate(); }

// Only the selected item's row is repainted when focus changes.
void CTreeViewControl::OnFocusChanged() { InvalidateNode(Selected()); }

LRESULT CTreeViewControl::OnTreeMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Most tree messages carry the item handle in lParam; TVM_GETITEMSTATE carries it in wParam
    // instead.
    auto handle = reinterpret_cast<HTREEITEM>(lParam);
    switch (message) {
    case TVM_INSERTITEM:
        // A null insert structure answers 0, the null handle; otherwise the answer is the new
        // item's handle.
        return lParam ? reinterpret_cast<LRESULT>(
                   CTreeItems::Handle(InsertItem(*reinterpret_cast<const TVINSERTSTRUCT*>(lParam))))
                      : 0;
    case TVM_DELETEITEM:
        return DeleteItem(handle) ? TRUE : FALSE;
    case TVM_EXPAND:
        return Expand(m_items.Find(handle), static_cast<UINT>(wParam)) ? TRUE : FALSE;
    case TVM_GETITEMRECT:
        return lParam && GetItemRect(*reinterpret_cast<RECT*>(lParam), wParam != 0) ? TRUE : FALSE;
    case TVM_GETCOUNT:
        return m_items.Count();
    case TVM_GETINDENT:
        return Indent();
    case TVM_SETINDENT:
        // A negative indent is stored as 0.
        m_indent = std::max(0, static_cast<int>(wParam));
        Invalidate();
        return 0;
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? m_stateImages : m_images);
    case TVM_SETIMAGELIST: {
        // Only the normal and state lists are supported; any other kind answers 0 and nothing
        // changes.
        HIMAGELIST* slot = wParam == TVSIL_NORMAL ? &m_images : wParam == TVSIL_STATE ? &m_stateImages : nullptr;
        if (!slot)
            return 0;
        HIMAGELIST old = *slot;
        *slot = reinterpret_cast<HIMAGELIST>(lParam);
        ShapeChanged();
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(NextItem(handle, static_cast<UINT>(wParam)));
    case TVM_SELECTITEM: {
        Node* node = m_items.Find(handle);
        switch (wParam) {
        case TVGN_CARET:
            // Null clears the selection; a handle that names nothing fails.
            if (handle && !node)
                return FALSE;
            return Select(node, TVC_UNKNOWN) ? TRUE : FALSE;
        case TVGN_DROPHILITE:
            // The old drop target is repainted before the new one is stored, so both rows update.
            // An unknown handle clears the highlight because Handle(null) is null.
            InvalidateNode(DropTarget());
            m_dropTarget = CTreeItems::Handle(node);
            InvalidateNode(node);
            return TRUE;
        case TVGN_FIRSTVISIBLE:
            if (!node)
                return FALSE;
            // RowOf gives -1 for a node with no visible row, so EnsureVisible runs before the row
            // is looked up.
            EnsureVisible(node);
            ScrollToRow(m_items.RowOf(node));
            return TRUE;
        default:
            return FALSE;
        }
    }
    case TVM_GETITEM:
        return lParam && GetItem(*reinterpret_cast<TVITEM*>(lParam)) ? TRUE : FALSE;
    case TVM_SETITEM:
        return lParam && SetItem(*reinterpret_cast<const TVITEM*>(lParam)) ? TRUE : FALSE;
    case TVM_GETITEMSTATE: {
        Node* node = m_items.Find(reinterpret_cast<HTREEITEM>(wParam));
        // Only the state bits named in lParam are returned; an unknown handle answers 0.
        return node ? static_cast<LRESULT>(node->m_state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_EDITLABEL:
        return reinterpret_cast<LRESULT>(EditLabel(m_items.Find(handle)));
    case TVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(m_editor.Edit());
    case TVM_ENDEDITLABELNOW:
        if (!m_editor.Active())
            return FALSE;
        // A non-zero wParam means cancel, so End is passed true only when the typed text is to be
        // kept.
        m_editor.End(wParam == 0);
        return TRUE;
    case TVM_GETVISIBLECOUNT:
        return VisibleRows();
    case TVM_HITTEST:
        return lParam ? reinterpret_cast<LRESULT>(CTreeItems::Handle(HitTest(*reinterpret_cast<TVHITTESTINFO*>(lParam))))
                      : 0;
    case TVM_ENSUREVISIBLE: {
        Node* node = m_items.Find(handle);
        if (!node)
            return FALSE;
        EnsureVisible(node);
        return TRUE;
    }
    case TVM_SORTCHILDREN: {
        Node* parent = IsTopLevel(handle) ? nullptr : m_items.Find(handle);
        // Null or TVI_ROOT sorts the top level; any other handle must name an existing item.
        if (!parent && !IsTopLevel(handle))
            return FALSE;
        // A non-zero wParam sorts all descendants; the null callback selects the plain sort used
        // without TVSORTCB.
        SortChildren(parent, wParam != 0, nullptr);
        return TRUE;
    }
    case TVM_SORTCHILDRENCB: {
        auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
        if (!sort || !sort->lpfnCompare)
            return FALSE;
        Node* parent = IsTopLevel(sort->hParent) ? nullptr : m_items.Find(sort->hParent);
        if (!parent && !IsTopLevel(sort->hParent))
            return FALSE;
        // Sorting with a callback sorts only the parent's direct children.
        SortChildren(parent, false, sort);
        return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
        int old = ItemHeight();
        // The low word is read as a signed short, so 0xFFFF reads as -1; zero or negative heights
        // store 0. The answer is the height in effect before the change.
        int height = static_cast<short>(LOWORD(wParam));
        m_itemHeight = height > 0 ? height : 0;
        ShapeChanged();
        return old;
    }
    case TVM_GETITEMHEIGHT:
        return ItemHeight();
    case TVM_SETBKCOLOR: {
        COLORREF old = m_background;
        m_background = static_cast<COLORREF>(lParam);
        Invalidate();
        // CLR_DEFAULT is kept internally but reported to the caller as -1, both here and in the
        // getters.
        return static_cast<LRESULT>(old == CLR_DEFAULT ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETBKCOLOR:
        return static_cast<LRESULT>(m_background == CLR_DEFAULT ? static_cast<COLORREF>(-1) : m_background);
    case TVM_SETTEXTCOLOR: {
        COLORREF old = m_text;
        m_text = static_cast<COLORREF>(lParam);
        Invalidate();
        return static_cast<LRESULT>(old == CLR_DEFAULT ? static_cast<COLORREF>(-1) : old);
    }
    case TVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(m_text == CLR_DEFAULT ? static_cast<COLORREF>(-1) : m_text);
    default:
        return 0;
    }
}

// --- Label editing --------------------------------------------------------------------

HWND CTreeViewControl::EditLabel(Node* node)
{
    // Any edit in progress is ended before the checks, so even a refused call closes the old edit
    // box.
    m_editor.End(true);
    if (!Alive() || !node || !(m_style & TVS_EDITLABELS))
        return nullptr;
    HTREEITEM handle = CTreeItems::Handle(node);
    EnsureVisible(node);
    // After each call that may reach the parent, the node is looked up again by handle and Alive
    // is checked, since the item or the window may be gone by then.
    node = m_items.Find(handle);
    if (!Alive() || !node)
        return nullptr;
    std::wstring text = DisplayText(*node);
    node = m_items.Find(handle);
    if (!Alive() || !node)
        return nullptr;
    int row = m_items.RowOf(node);
    RECT label = LabelRect(*node, row);
    RECT client {};
    GetClientRect(Window(), &client);
    // Room to type a longer name: the box reaches the right edge.
    label.right = std::max(label.right, client.right - CSystemTheme::Scale(2));
    HWND edit = m_editor.Create(Window(), label, text, Font());
    if (!edit)
        return nullptr;
    // The handle is recorded before the notice so that FinishLabelEdit can later find the item.
    m_editing = handle;
    NMTVDISPINFO notice {};
    FillItem(*node, notice.item, TVIF_TEXT | TVIF_STATE | TVIF_PARAM);
    // The notice points at a local copy of the text, and cchTextMax counts its terminator.
    notice.item.pszText = text.data();
    notice.item.cchTextMax = static_cast<int>(text.size() + 1);
    // A non-zero answer from the parent refuses the edit, and the edit box already created is
    // discarded.
    bool refused = Notify(TVN_BEGINLABELEDIT, notice.hdr) != 0;
    if (!Alive())
        return nullptr;
    if (refused || !m_items.Find(handle)) {
        m_editor.Discard();
        m_editing = nullptr;
        return nullptr;
    }
    // FinishLabelEdit runs when editing ends; the typed text pointer is null when the edit was
    // cancelled.
    m_editor.Start([this](const std::wstring* typed) { FinishLabelEdit(typed); });
    return m_editor.Edit();
}

void CTreeViewControl::FinishLabelEdit(const std::wstring* typed)
{
    HTREEITEM handle = m_editing;
    // The handle is cleared before the notice, so an edit the parent starts while handling it
    // keeps its own handle.
    m_editing = nullptr;
    Node* node = m_items.Find(handle);
    if (!node)
        return;
    std::wstring text = typed ? *typed : std::wstring();
    NMTVDISPINFO notice {};
    FillItem(*node, notice.item, TVIF_TEXT | TVIF_PARAM);
    // A cancelled edit reports a null text pointer and a zero length.
    notice.item.pszText = typed ? text.data() : nullptr;
    notice.item.cchTextMax = typed ? static_cast<int>(text.size() + 1) : 0;
    bool accepted = Notify(TVN_ENDLABELEDIT, notice.hdr) != 0;
    node = m_items.Find(handle);
    if (!Alive() || !node)
        return;
    // The text is stored only when something was typed, the parent accepted it with a non-zero
    // answer, and the item holds its own text; a callback item's text stays with the parent.
    if (typed && accepted && !node->m_textCallback)
        node->m_text = text;
    InvalidateNode(node);
}
