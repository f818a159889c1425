// Painting of the list view.
#include "platform/gui/controls/ListViewPainter.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/SavedDc.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/controls/ListViewControl.h"

#include <algorithm>

namespace {

// Fills with the stock DC brush after setting its colour, so no brush object has to be created and
// deleted for each fill.
void Fill(HDC hdc, const RECT& rect, COLORREF color)
{
    SetDCBrushColor(hdc, color);
    FillRect(hdc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// Rectangles meet only if they overlap by at least a pixel: {0,0,10,10} and {10,0,20,10} share
// only an edge, and 10 < 10 fails, so they do not meet; an empty rectangle meets nothing.
bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Only the justification bits of the column format count; anything that is neither right nor
// centre, LVCFMT_LEFT included, draws left.
UINT AlignmentOf(int format)
{
    switch (format & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
        return DT_RIGHT;
    case LVCFMT_CENTER:
        return DT_CENTER;
    default:
        return DT_LEFT;
    }
}

// One vertically centred line cut off with "...", and DT_NOPREFIX keeps an '&' as a plain
// character instead of an underline mark.
constexpr UINT kOneLine = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
// Centred, word-wrapped text; DT_EDITCONTROL makes DrawText leave out a last line that would show
// only in part.
constexpr UINT kWrapped = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;

// With DT_CALCRECT and a bottom of 0, DrawText draws nothing and only pushes the bottom down to
// the height the wrapped text needs at this width.
int WrappedHeight(HDC hdc, const std::wstring& text, int width)
{
    RECT rect { 0, 0, width, 0 };
    DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &rect, kWrapped | DT_CALCRECT);
    return rect.bottom - rect.top;
}

// An icon's label takes two lines at most; a longer one ends in "..." where
// the second line is full.
std::wstring FitTwoLines(HDC hdc, const std::wstring& text, int width, int lineHeight)
{
    // A label that already fits in two lines is returned unchanged, without the "...".
    if (WrappedHeight(hdc, text, width) <= 2 * lineHeight)
        return text;
    // Binary search for the longest prefix that still fits in two lines with "..." appended; low
    // always holds a length taken as fitting, starting from 0.
    std::size_t low = 0;
    std::size_t high = text.size();
    while (low < high) {
        // Rounding the middle up makes every pass change low or high: with low 3 and high 4 the
        // middle is 4, giving low 4 or high 3, and the loop ends.
        std::size_t middle = (low + high + 1) / 2;
        if (WrappedHeight(hdc, text.substr(0, middle) + L"...", width) <= 2 * lineHeight)
            low = middle;
        else
            high = middle - 1;
    }
    // The cut can fall inside a word, and with low 0 the label becomes "..." alone.
    return text.substr(0, low) + L"...";
}

}

CListViewPainter::Colors CListViewPainter::SelectionColors() const
{
    // The selection is bright while the control (or its label editor) has
    // the focus, and a quiet face colour otherwise.
    if (m_control.HasFocus() || m_control.EditingItem() >= 0)
        return Colors { GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT), true };
    // Without the focus, LVS_SHOWSELALWAYS keeps a face-coloured highlight; otherwise m_fill is
    // false and selected items are painted as unselected.
    if (m_control.Style() & LVS_SHOWSELALWAYS)
        return Colors { GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_BTNFACE), true };
    return Colors { m_control.TextColor(), 0, false };
}

void CListViewPainter::Paint(HWND hwnd)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    {
        // The inner block ends saved before EndPaint releases the device context.
        CSavedDc saved(hdc);
        SelectObject(hdc, m_control.Font());
        // Transparent text mode lets DrawText keep the fills already painted under the text.
        SetBkMode(hdc, TRANSPARENT);
        COLORREF background = m_control.BackgroundColor();
        // With CLR_NONE the background is not filled at all.
        if (background != CLR_NONE)
            Fill(hdc, paint.rcPaint, background);
        RECT area = m_control.ItemsArea();
        // The header is drawn only when there is one and the area to paint reaches above the items
        // area.
        if (m_control.HeaderHeight() > 0 && paint.rcPaint.top < area.top)
            PaintHeader(hdc, paint.rcPaint);
        RECT update {};
        if (IntersectRect(&update, &paint.rcPaint, &area)) {
            // Clipping to the items area keeps items scrolled under the header from drawing over
            // it.
            IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
            // Both corners are turned into content coordinates, because the layout is asked in
            // those.
            POINT topLeft = m_control.ToContent(POINT { update.left, update.top });
            POINT bottomRight = m_control.ToContent(POINT { update.right, update.bottom });
            int first = 0;
            int last = -1;
            // If ItemsIn sets nothing, last stays -1 and no item is painted.
            m_control.Layout()->ItemsIn(RECT { topLeft.x, topLeft.y, bottomRight.x, bottomRight.y }, first, last);
            // Painting an item asks for its text and image, so the loop stops as soon as the
            // control is no longer alive.
            for (int index = first; index <= last && m_control.Alive(); ++index) {
                // The item count is checked again on every pass, because it can shrink while items
                // are being painted.
                if (index >= m_control.Items().Count())
                    break;
                // The layout's range can hold items outside the update, so each item's bounds are
                // tested again.
                if (Meets(m_control.ItemRect(index, LVIR_BOUNDS), update))
                    PaintItem(hdc, index, update);
            }
        }
    }
    EndPaint(hwnd, &paint);
}

void CListViewPainter::PaintHeader(HDC hdc, const RECT& update)
{
    RECT client = m_control.ClientArea();
    int height = m_control.HeaderHeight();
    RECT strip { client.left, client.top, client.right, client.top + height };
    Fill(hdc, strip, GetSysColor(COLOR_BTNFACE));
    const CListColumns& columns = m_control.Columns();
    int gap = CSystemTheme::Scale(2);
    // Starting left of the client by the scroll origin makes the header move with the columns when
    // the view scrolls sideways.
    int x = client.left - m_control.Origin().x;
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    for (int index : columns.Order()) {
        const CListColumns::Column& column = columns.At(index);
        RECT cell { x, strip.top, x + column.m_width, strip.bottom };
        // x moves on before a cell is skipped, so the cells after it keep their places.
        x = cell.right;
        if (!Meets(cell, update))
            continue;
        RECT text { cell.left + 2 * gap, cell.top, cell.right - 2 * gap, cell.bottom };
        DrawText(hdc, column.m_title.c_str(), static_cast<int>(column.m_title.size()), &text,
                 kOneLine | AlignmentOf(column.m_format));
        // A one-pixel divider at the right edge of each drawn cell, inset by the gap at top and
        // bottom.
        RECT divider { cell.right - 1, cell.top + gap, cell.right, cell.bottom - gap };
        Fill(hdc, divider, GetSysColor(COLOR_BTNSHADOW));
    }
    RECT line { strip.left, strip.bottom - 1, strip.right, strip.bottom };
    Fill(hdc, line, GetSysColor(COLOR_BTNSHADOW));
}

void CListViewPainter::PaintItem(HDC hdc, int index, const RECT& update)
{
    const CListItems::Item& item = m_control.Items().At(index);
    Colors selection = SelectionColors();
    // A drop-highlighted item counts as selected too, but only when the current colours fill the
    // selection at all.
    bool selected = (item.m_state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0 && selection.m_fill;
    // A drop target is drawn in the bright highlight colours even when the control has no focus.
    if (item.m_state & LVIS_DROPHILITED)
        selection = Colors { GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT), true };
    if (m_control.ViewStyle() == LVS_REPORT)
        PaintReportRow(hdc, index, update, selection, selected);
    else
        PaintCellItem(hdc, index, selection, selected);
    // Painting the row or cell may have destroyed the control or removed this item, so neither is
    // touched afterwards.
    if (!m_control.Alive() || !m_control.Items().Valid(index))
        return;
    // The focus frame, where the highlight does not already say it.
    const CListItems& items = m_control.Items();
    bool focused = (items.At(index).m_state & LVIS_FOCUSED) != 0;
    // The frame is drawn only while the control has the focus, on an unhighlighted focused item,
    // or on a highlighted one when more than one item is selected, so the frame shows which of
    // them has the focus.
    if (focused && m_control.HasFocus() && (!selected || items.SelectedCount() > 1)) {
        RECT frame = m_control.ItemRect(index, LVIR_SELECTBOUNDS);
        // With full-row select the frame reaches at least the client's right edge, as the
        // highlight does.
        if (m_control.ViewStyle() == LVS_REPORT && (m_control.ExtendedStyle() & LVS_EX_FULLROWSELECT))
            frame.right = std::max(frame.right, m_control.ClientArea().right);
        DrawFocusRect(hdc, &frame);
    }
}

void CListViewPainter::PaintIcon(HDC hdc, int index, const RECT& rect)
{
    // The large images serve only the icon view; every other view draws from the small images.
    HIMAGELIST list = m_control.ViewStyle() == LVS_ICON ? m_control.LargeImages() : m_control.SmallImages();
    if (!list)
        return;
    // Getting the image can change the items, so the index is checked again before the state is
    // read.
    int image = m_control.DisplayImage(index);
    if (image < 0 || !m_control.Items().Valid(index))
        return;
    // Icons keep their colours on the selection, which lies behind them;
    // a cut item fades towards the background.
    UINT style = ILD_TRANSPARENT;
    COLORREF blend = CLR_DEFAULT;
    if (m_control.Items().At(index).m_state & LVIS_CUT) {
        // A cut item is drawn half-blended with the view's background colour.
        style |= ILD_BLEND50;
        blend = m_control.BackgroundColor();
    }
    // Width and height 0 draw the whole image, and CLR_NONE leaves its background transparent.
    ImageList_DrawEx(list, image, hdc, rect.left, rect.top, 0, 0, CLR_NONE, blend, style);
}

void CListViewPainter::PaintReportRow(HDC hdc, int index, const RECT& update, const Colors& selection,
                                      bool selected)
{
    const CListColumns& columns = m_control.Columns();
    RECT row = m_control.ItemRect(index, LVIR_BOUNDS);
    bool fullRow = (m_control.ExtendedStyle() & LVS_EX_FULLROWSELECT) != 0;
    RECT label = m_control.ItemRect(index, LVIR_LABEL);
    // Without full-row select only the label is highlighted; with it the whole row is, up to at
    // least the client's right edge.
    if (selected) {
        RECT fill = label;
        if (fullRow) {
            fill = row;
            fill.right = std::max(fill.right, m_control.ClientArea().right);
        }
        Fill(hdc, fill, selection.m_background);
    }
    // The hot item is drawn in the highlight colour only with one-click activation or track-select
    // on.
    bool hot = index == m_control.HotItem()
               && (m_control.ExtendedStyle() & (LVS_EX_ONECLICKACTIVATE | LVS_EX_TRACKSELECT));
    bool editing = index == m_control.EditingItem();
    int gap = CSystemTheme::Scale(2);
    int x = row.left;
    for (int column : columns.Order()) {
        const CListColumns::Column& info = columns.At(column);
        RECT cell { x, row.top, x + info.m_width, row.bottom };
        x = cell.right;
        // Zero-width columns are skipped after x has moved past them, so they take no space.
        if (!Meets(cell, update) || info.m_width <= 0)
            continue;
        RECT text { cell.left + 2 * gap, cell.top, cell.right - 2 * gap, cell.bottom };
        // Text in the other columns takes the selection colour only with full-row select, because
        // only then does the highlight lie behind it.
        bool inked = selected && (fullRow || column == 0);
        // Column 0 carries the icon, and its text starts at the label instead of at the cell's
        // edge.
        if (column == 0) {
            PaintIcon(hdc, index, m_control.ItemRect(index, LVIR_ICON));
            if (!m_control.Alive() || !m_control.Items().Valid(index))
                return;
            text.left = label.left + gap;
            // While the label editor is open its text is left out, so only the editor shows it.
            if (editing)
                continue;
        }
        std::wstring value = m_control.DisplayText(index, info.m_subItem);
        if (!m_control.Alive() || !m_control.Items().Valid(index))
            return;
        // The selection colour wins over the hot colour, and the hot colour over the normal one.
        SetTextColor(hdc, inked ? selection.m_text : hot ? GetSysColor(COLOR_HIGHLIGHT) : m_control.TextColor());
        DrawText(hdc, value.c_str(), static_cast<int>(value.size()), &text, kOneLine | AlignmentOf(info.m_format));
    }
}

void CListViewPainter::PaintCellItem(HDC hdc, int index, const Colors& selection, bool selected)
{
    bool large = m_control.ViewStyle() == LVS_ICON;
    // An icon's label wraps to a second line unless the style keeps it on one.
    bool wrapped = large && !(m_control.Style() & LVS_NOLABELWRAP);
    PaintIcon(hdc, index, m_control.ItemRect(index, LVIR_ICON));
    // The item being edited keeps its icon, but its label is left to the editor.
    if (!m_control.Alive() || !m_control.Items().Valid(index) || index == m_control.EditingItem())
        return;
    std::wstring value = m_control.DisplayText(index, 0);
    if (!m_control.Alive() || !m_control.Items().Valid(index))
        return;
    RECT label = m_control.ItemRect(index, LVIR_LABEL);
    int gap = CSystemTheme::Scale(2);
    // Wrapped icon labels are centred over several lines, icon labels with LVS_NOLABELWRAP are
    // centred on one line, and the other views draw one left-aligned line.
    UINT format = wrapped ? kWrapped : large ? kOneLine | DT_CENTER : kOneLine;
    if (wrapped)
        value = FitTwoLines(hdc, value, label.right - label.left - 2 * gap, m_control.TextHeight());
    // The highlight covers the text, not the whole cell.
    RECT extent { 0, 0, label.right - label.left - 2 * gap, 0 };
    // The text is measured first, so that the highlight can fit the text and not the whole label.
    DrawText(hdc, value.c_str(), static_cast<int>(value.size()), &extent,
             (format & ~(DT_VCENTER | DT_END_ELLIPSIS)) | DT_CALCRECT);
    // The measured size is capped at the label, so a long line cannot make the highlight wider or
    // taller than the label.
    int textWidth = std::min<int>(extent.right - extent.left, label.right - label.left - 2 * gap);
    int textHeight = std::min<int>(extent.bottom - extent.top, label.bottom - label.top);
    RECT text = label;
    if (large) {
        // The text box is centred in the label: with a label 100 wide, text 40 wide and a gap of
        // 2, it starts 28 right of the label's left edge and is 44 wide.
        text.left = label.left + (label.right - label.left - textWidth) / 2 - gap;
        text.right = text.left + textWidth + 2 * gap;
        text.bottom = text.top + textHeight;
    } else {
        // In the other views the box runs from the label's left edge to the end of the text plus
        // two gaps, but never past the label.
        text.right = std::min<LONG>(label.right, label.left + textWidth + 2 * gap);
    }
    if (selected)
        Fill(hdc, text, selection.m_background);
    else if (m_control.TextBackgroundColor() != CLR_DEFAULT && m_control.TextBackgroundColor() != CLR_NONE)
        Fill(hdc, text, m_control.TextBackgroundColor());
    bool hot = index == m_control.HotItem()
               && (m_control.ExtendedStyle() & (LVS_EX_ONECLICKACTIVATE | LVS_EX_TRACKSELECT));
    SetTextColor(hdc, selected ? selection.m_text : hot ? GetSysColor(COLOR_HIGHLIGHT) : m_control.TextColor());
    // The text is inset by the gap inside its highlight.
    RECT inner { text.left + gap, text.top, text.right - gap, text.bottom };
    DrawText(hdc, value.c_str(), static_cast<int>(value.size()), &inner, format);
}
