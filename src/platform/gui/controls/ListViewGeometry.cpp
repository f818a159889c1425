// Where the list view's items lie on the screen, what is under a point, and
// scrolling: the layout of the current view style placed at the scroll
// origin below the column header.
#include "platform/gui/controls/ListViewControl.h"

#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"

#include <algorithm>

namespace {

// Maps list view items between content coordinates and the screen. A cached CListLayout is built
// from the current style, image sizes, columns and items area, and it places every item in content
// space. The scroll origin m_origin and the items area below the column header then shift those
// positions into client coordinates. Layout() rebuilds only when Relayout has dropped the cache or
// the item count has changed, so anything else that alters sizes, styles or columns must call
// Relayout first. Scrolling clamps the origin to MaxOrigin, which snaps report rows and list
// columns to whole line steps, and UpdateScrollBars copies the origin and range onto the window's
// bars.
SIZE ImageSize(HIMAGELIST list)
{
    int width = 0;
    int height = 0;
    if (list && ImageList_GetIconSize(list, &width, &height))
        return SIZE { width, height };
    return SIZE { 0, 0 };
}

// With a step of 10, a value of 25 rounds up to 30 and down to 20. A step of zero or less returns
// the value unchanged, so a layout without line steps never divides by zero.
int RoundUp(int value, int step) { return step > 0 ? (value + step - 1) / step * step : value; }
int RoundDown(int value, int step) { return step > 0 ? value / step * step : value; }

}

COLORREF CListViewControl::BackgroundColor() const
{
    // CLR_DEFAULT means the system window colour, which is looked up on every call rather than
    // stored.
    return m_background == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : m_background;
}

COLORREF CListViewControl::TextColor() const { return m_text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : m_text; }

int CListViewControl::HeaderHeight()
{
    // Only the report view shows a header, and LVS_NOCOLUMNHEADER hides even that one. The height
    // is one text line plus a scaled 6 pixels.
    if (ViewStyle() != LVS_REPORT || (m_style & LVS_NOCOLUMNHEADER))
        return 0;
    return TextHeight() + CSystemTheme::Scale(6);
}

RECT CListViewControl::ClientArea() const
{
    RECT client {};
    GetClientRect(Window(), &client);
    return client;
}

RECT CListViewControl::ItemsArea()
{
    RECT area = ClientArea();
    // The min stops top from passing bottom when the window is shorter than the header, so the
    // area becomes empty rather than inverted.
    area.top = std::min(area.bottom, area.top + static_cast<LONG>(HeaderHeight()));
    return area;
}

// Subtracts the items area's corner, then adds the scroll origin. With a header 20 high and an
// origin y of 100, client y 30 maps to content y 110.
POINT CListViewControl::ToContent(POINT client)
{
    RECT area = ItemsArea();
    return POINT { client.x - area.left + m_origin.x, client.y - area.top + m_origin.y };
}

std::shared_ptr<const CListLayout> CListViewControl::Layout()
{
    // Only a change in item count is noticed here. Any other change (size, columns, images, style)
    // must drop the cache through Relayout. Callers holding the shared pointer keep the old layout
    // alive after it is replaced.
    if (m_layout && m_layout->Metrics().m_count == m_items.Count())
        return m_layout;
    CListMetrics metrics;
    metrics.m_count = m_items.Count();
    metrics.m_gap = CSystemTheme::Scale(2);
    metrics.m_textHeight = TextHeight();
    metrics.m_smallIcon = ImageSize(m_smallImages);
    metrics.m_largeIcon = ImageSize(m_largeImages);
    // A row is as high as the taller of the text and the small icon, plus one gap above and one
    // below: text 16, icon 16 and gap 2 give 20.
    metrics.m_rowHeight = std::max<int>(metrics.m_textHeight, metrics.m_smallIcon.cy) + 2 * metrics.m_gap;
    // An explicit list column width wins. Otherwise the width is the small icon, three gaps and a
    // scaled 90 pixels.
    metrics.m_columnWidth = m_listColumnWidth > 0 ? m_listColumnWidth
                                                  : metrics.m_smallIcon.cx + 3 * metrics.m_gap + CSystemTheme::Scale(90);
    metrics.m_iconCell.cx = std::max<int>(metrics.m_largeIcon.cx + CSystemTheme::Scale(16), CSystemTheme::Scale(72));
    // Leaves room for the large icon and two lines of label below it.
    metrics.m_iconCell.cy = metrics.m_largeIcon.cy + 2 * metrics.m_textHeight + 6 * metrics.m_gap;
    if (m_columns.Valid(0)) {
        metrics.m_firstColumnLeft = m_columns.Left(0);
        metrics.m_firstColumnWidth = m_columns.At(0).m_width;
    }
    metrics.m_reportWidth = m_columns.TotalWidth();
    RECT area = ItemsArea();
    // The view is the items area only, so the header is already left out of the page size used for
    // scrolling.
    metrics.m_view = SIZE { area.right - area.left, area.bottom - area.top };
    m_layout = CListLayout::Create(m_style, metrics);
    return m_layout;
}

void CListViewControl::Relayout()
{
    // The next Layout() call rebuilds from current metrics. With redraw off, the bars are left as
    // they are.
    m_layout.reset();
    if (m_redraw)
        UpdateScrollBars();
}

// The layout gives the part in content space, and the offset at the end moves it to client
// coordinates, the inverse of ToContent.
RECT CListViewControl::ItemRect(int index, int part)
{
    std::shared_ptr<const CListLayout> layout = Layout();
    RECT rect {};
    switch (part) {
    case LVIR_ICON:
        rect = layout->IconRect(index);
        break;
    case LVIR_LABEL:
        rect = layout->LabelRect(index);
        break;
    // The icon and label together, or the whole row in report view with full-row select.
    case LVIR_SELECTBOUNDS: {
        RECT icon = layout->IconRect(index);
        RECT label = layout->LabelRect(index);
        UnionRect(&rect, &icon, &label);
        if (ViewStyle() == LVS_REPORT && (m_extendedStyle & LVS_EX_FULLROWSELECT))
            rect = layout->Bounds(index);
        break;
    }
    // LVIR_BOUNDS and any unknown part give the whole item.
    default:
        rect = layout->Bounds(index);
        break;
    }
    RECT area = ItemsArea();
    OffsetRect(&rect, area.left - m_origin.x, area.top - m_origin.y);
    return rect;
}

// Points left or right of the client area, above the items area (the header counts as LVHT_ABOVE)
// or below the client area get only position flags, no item, and -1.
int CListViewControl::HitTest(LVHITTESTINFO& info, bool subItems)
{
    info.flags = 0;
    info.iItem = -1;
    info.iSubItem = 0;
    RECT client = ClientArea();
    RECT area = ItemsArea();
    if (info.pt.x < client.left)
        info.flags |= LVHT_TOLEFT;
    else if (info.pt.x >= client.right)
        info.flags |= LVHT_TORIGHT;
    if (info.pt.y < area.top)
        info.flags |= LVHT_ABOVE;
    else if (info.pt.y >= client.bottom)
        info.flags |= LVHT_BELOW;
    // Any outside flag ends the test before the layout is built.
    if (info.flags)
        return -1;
    std::shared_ptr<const CListLayout> layout = Layout();
    POINT content = ToContent(info.pt);
    int index = layout->ItemAt(content);
    // A point inside an item but on neither its icon nor its label counts only in report view,
    // with full-row select or when sub-items are asked for. Otherwise it ends as LVHT_NOWHERE.
    if (index >= 0) {
        RECT icon = layout->IconRect(index);
        RECT label = layout->LabelRect(index);
        if (PtInRect(&icon, content))
            info.flags = LVHT_ONITEMICON;
        else if (PtInRect(&label, content))
            info.flags = LVHT_ONITEMLABEL;
        else if (ViewStyle() == LVS_REPORT && (m_extendedStyle & LVS_EX_FULLROWSELECT))
            info.flags = LVHT_ONITEMLABEL;
        else if (ViewStyle() == LVS_REPORT && subItems)
            info.flags = LVHT_ONITEMLABEL;
    }
    if (!info.flags) {
        info.flags = LVHT_NOWHERE;
        return -1;
    }
    info.iItem = index;
    if (subItems && ViewStyle() == LVS_REPORT)
        info.iSubItem = std::max(0, m_columns.ColumnAt(content.x));
    return index;
}

void CListViewControl::Invalidate()
{
    if (m_redraw && Window())
        InvalidateRect(Window(), nullptr, FALSE);
}

void CListViewControl::InvalidateItem(int index)
{
    // Invalid indices, such as -1 for no hot item, are ignored, so SetHotItem can pass either
    // value freely.
    if (!m_redraw || !m_items.Valid(index))
        return;
    RECT bounds = ItemRect(index, LVIR_BOUNDS);
    if (ViewStyle() == LVS_REPORT) {
        // Selection colours reach the row's right edge in full-row select.
        RECT client = ClientArea();
        bounds.right = std::max(bounds.right, client.right);
    }
    InvalidateRect(Window(), &bounds, FALSE);
}

void CListViewControl::InvalidateFrom(int index)
{
    if (!m_redraw)
        return;
    // Outside report view, or for an invalid index, the whole control is repainted.
    if (ViewStyle() != LVS_REPORT || !m_items.Valid(index)) {
        Invalidate();
        return;
    }
    RECT area = ItemsArea();
    RECT bounds = ItemRect(index, LVIR_BOUNDS);
    // The band runs from the row's top to the bottom of the items area. A row above the view is
    // clipped to the area's top, and a row below it leaves an empty band that is not invalidated.
    area.top = std::max(area.top, bounds.top);
    if (area.top < area.bottom)
        InvalidateRect(Window(), &area, FALSE);
}

void CListViewControl::RedrawItems(int first, int last)
{
    if (first < 0 || last < first)
        return;
    // Past 1000 items, one full repaint replaces the separate rectangles.
    if (last - first > 1000) {
        Invalidate();
        return;
    }
    // last may exceed the item count; the loop stops at the last existing item.
    for (int index = first; index <= last && index < m_items.Count(); ++index)
        InvalidateItem(index);
}

void CListViewControl::SetHotItem(int index)
{
    // An invalid index becomes -1, meaning no hot item. Both the old and the new item are
    // repainted.
    if (!m_items.Valid(index))
        index = -1;
    if (index == m_hotItem)
        return;
    int old = m_hotItem;
    m_hotItem = index;
    InvalidateItem(old);
    InvalidateItem(index);
}

POINT CListViewControl::MaxOrigin()
{
    std::shared_ptr<const CListLayout> layout = Layout();
    SIZE content = layout->ContentSize();
    SIZE view = layout->Metrics().m_view;
    SIZE step = layout->LineStep();
    // A content height of 1000 in a view 230 high gives 770. With report rows 20 high, that rounds
    // up to 780, so the last page can show blank space below the final row.
    POINT most { std::max<LONG>(0, content.cx - view.cx), std::max<LONG>(0, content.cy - view.cy) };
    // Rows and list columns scroll whole: the last page starts on a whole one.
    if (ViewStyle() == LVS_REPORT)
        most.y = RoundUp(most.y, step.cy);
    else if (ViewStyle() == LVS_LIST)
        most.x = RoundUp(most.x, step.cx);
    return most;
}

void CListViewControl::ClampOrigin()
{
    // Snaps first, then clamps: an origin of 95 with rows of 20 becomes 80. MaxOrigin is itself a
    // whole multiple, so the clamp keeps the origin aligned.
    SIZE step = Layout()->LineStep();
    if (ViewStyle() == LVS_REPORT)
        m_origin.y = RoundDown(m_origin.y, step.cy);
    else if (ViewStyle() == LVS_LIST)
        m_origin.x = RoundDown(m_origin.x, step.cx);
    POINT most = MaxOrigin();
    m_origin.x = std::clamp<LONG>(m_origin.x, 0, most.x);
    m_origin.y = std::clamp<LONG>(m_origin.y, 0, most.y);
}

void CListViewControl::ScrollTo(POINT origin)
{
    POINT old = m_origin;
    m_origin = origin;
    ClampOrigin();
    // An origin that ends up unchanged after clamping returns before the editor or the window is
    // touched.
    if (m_origin == old)
        return;
    // A label editor open at the old position is ended before the move. The Alive check stops work
    // on a control that did not survive this.
    m_editor.End(true);
    if (!Alive())
        return;
    if (m_redraw) {
        UpdateScrollBars();
        // Only the items move, unless the header moves sideways with them.
        if (m_origin.x != old.x)
            Invalidate();
        else {
            RECT area = ItemsArea();
            InvalidateRect(Window(), &area, FALSE);
        }
    }
}

void CListViewControl::ScrollBy(int dx, int dy) { ScrollTo(POINT { m_origin.x + dx, m_origin.y + dy }); }

void CListViewControl::EnsureVisible(int index, bool partialOk)
{
    if (!m_items.Valid(index))
        return;
    std::shared_ptr<const CListLayout> layout = Layout();
    RECT item = layout->Bounds(index);
    SIZE view = layout->Metrics().m_view;
    SIZE step = layout->LineStep();
    POINT origin = m_origin;
    // Moves start along one axis by the least amount that shows low to high within size. For
    // example, with start 0, size 100, an item at 110 to 130 and whole steps of 20, the overshoot
    // of 30 rounds up to 40. A partly shown item stays put when partialOk is set.
    auto fit = [&](LONG& start, LONG low, LONG high, LONG size, LONG unit, bool whole) {
        bool partlyShown = high > start && low < start + size;
        if (partialOk && partlyShown)
            return;
        if (low < start)
            start = low;
        else if (high > start + size)
            start = whole ? RoundUp(high - size, unit) : high - size;
    };
    // Only the axis the layout scrolls along is adjusted, and ScrollTo then clamps the result.
    if (layout->ScrollsHorizontally())
        fit(origin.x, item.left, item.right, view.cx, step.cx, true);
    else
        fit(origin.y, item.top, item.bottom, view.cy, step.cy, ViewStyle() == LVS_REPORT);
    ScrollTo(origin);
}

int CListViewControl::PageItemCount()
{
    std::shared_ptr<const CListLayout> layout = Layout();
    const CListMetrics& metrics = layout->Metrics();
    SIZE step = layout->LineStep();
    // A layout without steps counts as one item per page.
    if (step.cx <= 0 || step.cy <= 0)
        return 1;
    // A view 240 by 200 with steps of 80 by 20 gives 3 across and 10 down: 10 items in report
    // view, 30 in the others. Each count is at least 1.
    int across = std::max(1, static_cast<int>(metrics.m_view.cx / step.cx));
    int down = std::max(1, static_cast<int>(metrics.m_view.cy / step.cy));
    switch (ViewStyle()) {
    case LVS_REPORT:
        return down;
    default:
        return across * down;
    }
}

void CListViewControl::UpdateScrollBars()
{
    HWND hwnd = Window();
    // A bar that appears or goes resizes the client area, which lays the
    // items out again and comes back here: the nested call is skipped, and
    // the bars are set once more for the new size instead (twice at most:
    // a bar only comes when the content outgrows the view).
    if (!hwnd || (m_style & LVS_NOSCROLL) || m_updatingScrollBars)
        return;
    m_updatingScrollBars = true;
    // Each round compares the client area before and after setting both bars. If it is unchanged,
    // the loop stops; otherwise the layout is dropped and the origin re-clamped, so the second
    // round uses the new view size.
    for (int round = 0; round < 2 && Alive(); ++round) {
        RECT before = ClientArea();
        std::shared_ptr<const CListLayout> layout = Layout();
        SIZE view = layout->Metrics().m_view;
        // The list view scrolls sideways only; the others down, and the report
        // view also sideways when its columns are wider than the view.
        bool down = !layout->ScrollsHorizontally();
        bool sideways = layout->ScrollsHorizontally() || ViewStyle() == LVS_REPORT;
        // The range reaches the page of the furthest scroll position.
        POINT most = MaxOrigin();
        // With most.y at 780 and a view 230 high, the range is 0 to 1009 with a page of 230, so
        // the thumb's top can reach 780.
        SCROLLINFO vertical { sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0,
                              std::max(0, static_cast<int>(most.y + view.cy) - 1),
                              static_cast<UINT>(std::max<LONG>(0, view.cy)), static_cast<int>(m_origin.y), 0 };
        SCROLLINFO horizontal { sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0,
                                std::max(0, static_cast<int>(most.x + view.cx) - 1),
                                static_cast<UINT>(std::max<LONG>(0, view.cx)), static_cast<int>(m_origin.x), 0 };
        // A bar the view does not scroll along gets a range that fits its
        // page, which hides it.
        SCROLLINFO none { sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 1, 0, 0 };
        SetScrollInfo(hwnd, SB_VERT, down ? &vertical : &none, TRUE);
        // The Alive check skips the horizontal bar if the control did not survive setting the
        // vertical one.
        if (Alive())
            SetScrollInfo(hwnd, SB_HORZ, sideways ? &horizontal : &none, TRUE);
        RECT after = ClientArea();
        if (EqualRect(&before, &after) || !Alive())
            break;
        m_layout.reset();
        ClampOrigin();
    }
    m_updatingScrollBars = false;
}

void CListViewControl::OnStyleChanged(DWORD old)
{
    // A new view type starts again at origin 0,0 and then scrolls the focused item into view.
    if ((old & LVS_TYPEMASK) != (m_style & LVS_TYPEMASK)) {
        m_editor.End(true);
        if (!Alive())
            return;
        m_origin = POINT {};
        Relayout();
        EnsureVisible(m_items.Focused(), false);
        Invalidate();
        return;
    }
    // Other bits (a scroll bar coming or going among them) keep the view where it is.
    Relayout();
    Invalidate();
}

void CListViewControl::OnSize()
{
    // The layout is dropped before clamping, so the origin is checked against the new view size.
    Relayout();
    ClampOrigin();
    if (m_redraw)
        UpdateScrollBars();
    // An open label editor is moved onto the item's label at its new position.
    if (m_editor.Active() && m_items.Valid(m_editItem)) {
        RECT label = ItemRect(m_editItem, LVIR_LABEL);
        SetWindowPos(m_editor.Edit(), nullptr, label.left, label.top, label.right - label.left,
                     label.bottom - label.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Invalidate();
}
