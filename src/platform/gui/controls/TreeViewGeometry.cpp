// Where the tree view's rows, buttons, icons and labels lie, what is under a
// point, and scrolling by whole rows.
#include "platform/gui/controls/TreeViewControl.h"

#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"

#include <algorithm>
#include <cstring>

// Works out where each visible row and its button, icon and label lie from the item height, indent
// and scroll position, and maps points back to items. Rows are whole item heights counted from
// m_topRow, which ScrollToRow and ShapeChanged clamp so that the last page stays full when there
// are enough rows. Heights and indents fall back to the image list and theme scale when none is
// set, and repaints and scroll-bar updates are skipped while m_redraw is off. EnsureVisible opens
// collapsed ancestors from the top down, then scrolls just enough to bring the row on screen.
void CTreeViewControl::EnsureVisible(Node* node)
{
    if (!node)
        return;
    HTREEITEM handle = CTreeItems::Handle(node);
    // Open the ancestors from the top down.
    std::vector<HTREEITEM> ancestors;
    for (Node* up = node->m_parent; up; up = up->m_parent)
        ancestors.push_back(CTreeItems::Handle(up));
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        Node* ancestor = m_items.Find(*it);
        if (ancestor && !(ancestor->m_state & TVIS_EXPANDED))
            Expand(ancestor, TVE_EXPAND);
        if (!Alive())
            return;
    }
    node = m_items.Find(handle);
    int row = node ? m_items.RowOf(node) : -1;
    if (row < 0)
        return;
    int visible = std::max(1, VisibleRows());
    if (row < m_topRow)
        ScrollToRow(row);
    else if (row >= m_topRow + visible)
        ScrollToRow(row - visible + 1);
}

// Example: with 30 rows and 8 visible, a request for row 25 becomes 22. An unchanged top does
// nothing; any change ends the label editor with true first.
void CTreeViewControl::ScrollToRow(int row)
{
    int rows = static_cast<int>(m_items.Rows().size());
    int top = std::clamp(row, 0, std::max(0, rows - std::max(1, VisibleRows())));
    if (top == m_topRow)
        return;
    m_editor.End(true);
    m_topRow = top;
    UpdateScrollBars();
    Invalidate();
}

COLORREF CTreeViewControl::BackgroundColor() const
{
    // CLR_DEFAULT and -1 both select the system window colour.
    return m_background == CLR_DEFAULT || m_background == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_WINDOW)
                                                                                    : m_background;
}

COLORREF CTreeViewControl::TextColor() const
{
    return m_text == CLR_DEFAULT || m_text == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_WINDOWTEXT) : m_text;
}

// An explicit height wins; otherwise the taller of text and icon plus a scaled margin. Example: if
// Scale(4) is 4, 16-pixel text and a 16-pixel icon give 20.
int CTreeViewControl::ItemHeight()
{
    if (m_itemHeight > 0)
        return m_itemHeight;
    int imageWidth = 0;
    int imageHeight = 0;
    if (m_images)
        ImageList_GetIconSize(m_images, &imageWidth, &imageHeight);
    return std::max(TextHeight(), imageHeight) + CSystemTheme::Scale(4);
}

int CTreeViewControl::Indent() const
{
    if (m_indent > 0)
        return m_indent;
    int imageWidth = 0;
    int imageHeight = 0;
    if (m_images)
        ImageList_GetIconSize(m_images, &imageWidth, &imageHeight);
    return std::max(CSystemTheme::Scale(19), imageWidth + CSystemTheme::Scale(3));
}

// Counts only whole rows: a 110-pixel client with 20-pixel rows gives 5.
int CTreeViewControl::VisibleRows()
{
    RECT client {};
    GetClientRect(Window(), &client);
    return (client.bottom - client.top) / std::max(1, ItemHeight());
}

// Rows above m_topRow get negative tops.
RECT CTreeViewControl::RowRect(int row)
{
    RECT client {};
    GetClientRect(Window(), &client);
    int height = ItemHeight();
    int top = (row - m_topRow) * height;
    return RECT { client.left, top, client.right, top + height };
}

int CTreeViewControl::LevelOffset(Node& node) const
{
    // With lines at root plus lines or buttons, top-level items shift one indent right to make
    // room for their button.
    bool rootLines = (m_style & TVS_LINESATROOT) && (m_style & (TVS_HASLINES | TVS_HASBUTTONS));
    return (node.m_level + (rootLines ? 1 : 0)) * Indent();
}

// Top-level items show a button only with TVS_LINESATROOT; the child test may ask the owner.
bool CTreeViewControl::HasButton(Node& node)
{
    if (!(m_style & TVS_HASBUTTONS))
        return false;
    if (node.m_level == 0 && !(m_style & TVS_LINESATROOT))
        return false;
    return MayHaveChildren(node);
}

RECT CTreeViewControl::ButtonRect(Node& node, int row)
{
    RECT line = RowRect(row);
    int indent = Indent();
    // Or-ing 1 makes the size odd so the box has a centre pixel; 18 becomes 19.
    int size = CSystemTheme::Scale(9) | 1;
    int centreX = LevelOffset(node) - indent / 2;
    int centreY = (line.top + line.bottom) / 2;
    return RECT { centreX - size / 2, centreY - size / 2, centreX + size / 2 + 1, centreY + size / 2 + 1 };
}

RECT CTreeViewControl::IconRect(Node& node, int row)
{
    RECT line = RowRect(row);
    int width = 0;
    int height = 0;
    if (m_images)
        ImageList_GetIconSize(m_images, &width, &height);
    int left = LevelOffset(node) + CSystemTheme::Scale(2);
    int top = line.top + (line.bottom - line.top - height) / 2;
    return RECT { left, top, left + width, top + height };
}

RECT CTreeViewControl::LabelRect(Node& node, int row)
{
    RECT line = RowRect(row);
    RECT icon = IconRect(node, row);
    int gap = CSystemTheme::Scale(2);
    // The gap after the icon applies only with an image list; without one the icon rect has zero
    // width.
    int left = icon.right + (m_images ? gap : 0);
    int width = TextWidth(DisplayText(node));
    return RECT { left, line.top, left + width + 4 * gap, line.bottom };
}

// Points outside the client area get only direction flags and no item. Inside, the row comes from
// y, and a point past the last row gives TVHT_NOWHERE. Parts are tried in order: the button column
// with a scaled margin each side over the full row height, the icon, the label, the indent, then
// the rest of the row.
CTreeViewControl::Node* CTreeViewControl::HitTest(TVHITTESTINFO& info)
{
    info.flags = 0;
    info.hItem = nullptr;
    RECT client {};
    GetClientRect(Window(), &client);
    if (info.pt.x < client.left)
        info.flags |= TVHT_TOLEFT;
    else if (info.pt.x >= client.right)
        info.flags |= TVHT_TORIGHT;
    if (info.pt.y < client.top)
        info.flags |= TVHT_ABOVE;
    else if (info.pt.y >= client.bottom)
        info.flags |= TVHT_BELOW;
    if (info.flags)
        return nullptr;
    int row = m_topRow + info.pt.y / std::max(1, ItemHeight());
    const std::vector<Node*>& rows = m_items.Rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) {
        info.flags = TVHT_NOWHERE;
        return nullptr;
    }
    Node* node = rows[static_cast<std::size_t>(row)];
    RECT button = ButtonRect(*node, row);
    RECT icon = IconRect(*node, row);
    RECT label = LabelRect(*node, row);
    if (HasButton(*node) && info.pt.x >= button.left - CSystemTheme::Scale(2)
        && info.pt.x < button.right + CSystemTheme::Scale(2))
        info.flags = TVHT_ONITEMBUTTON;
    else if (m_images && PtInRect(&icon, info.pt))
        info.flags = TVHT_ONITEMICON;
    else if (PtInRect(&label, info.pt))
        info.flags = TVHT_ONITEMLABEL;
    else if (info.pt.x < icon.left)
        info.flags = TVHT_ONITEMINDENT;
    else
        info.flags = (m_style & TVS_FULLROWSELECT) ? TVHT_ONITEMLABEL : TVHT_ONITEMRIGHT;
    info.hItem = CTreeItems::Handle(node);
    return node;
}

bool CTreeViewControl::GetItemRect(RECT& rect, bool textOnly)
{
    HTREEITEM handle = nullptr;
    // The caller passes the item handle in the rect's first bytes, as with TVM_GETITEMRECT, and
    // rect is overwritten with the answer.
    std::memcpy(&handle, &rect, sizeof(handle));
    Node* node = m_items.Find(handle);
    int row = node ? m_items.RowOf(node) : -1;
    if (row < 0)
        return false;
    rect = textOnly ? LabelRect(*node, row) : RowRect(row);
    return true;
}

void CTreeViewControl::ShapeChanged()
{
    m_items.ShapeChanged();
    int rows = static_cast<int>(m_items.Rows().size());
    // Same clamp as ScrollToRow but without ending the editor, so a shrinking tree pulls the top
    // back.
    m_topRow = std::clamp(m_topRow, 0, std::max(0, rows - std::max(1, VisibleRows())));
    UpdateScrollBars();
    Invalidate();
}

void CTreeViewControl::Invalidate()
{
    if (m_redraw && Window())
        InvalidateRect(Window(), nullptr, FALSE);
}

void CTreeViewControl::InvalidateNode(const Node* node)
{
    if (!node || !m_redraw)
        return;
    // Items hidden under a collapsed parent have no row and nothing to repaint.
    int row = m_items.RowOf(node);
    if (row < 0)
        return;
    RECT line = RowRect(row);
    InvalidateRect(Window(), &line, FALSE);
}

void CTreeViewControl::UpdateScrollBars()
{
    if (!m_redraw || !Window())
        return;
    SCROLLINFO info {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // Range 0 to rows minus 1 with a page of whole visible rows puts the highest position at rows
    // minus page, the same limit as the top clamp.
    info.nMax = std::max(0, static_cast<int>(m_items.Rows().size()) - 1);
    info.nPage = static_cast<UINT>(std::max(1, VisibleRows()));
    info.nPos = m_topRow;
    SetScrollInfo(Window(), SB_VERT, &info, TRUE);
}
