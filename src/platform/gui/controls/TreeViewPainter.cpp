// Painting of the tree view.
#include "platform/gui/controls/TreeViewPainter.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/SavedDc.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/controls/TreeViewControl.h"

#include <algorithm>

namespace {

using Node = CTreeViewControl::Node;

// Paints through the stock DC brush after setting its colour, so no brush is created or deleted.
// The DC brush colour stays changed in hdc afterwards.
void Fill(HDC hdc, const RECT& rect, COLORREF color)
{
    SetDCBrushColor(hdc, color);
    FillRect(hdc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// Dotted lines, every other pixel, as the system's trees draw them; the dots
// line up across rows because they follow absolute coordinates.
void DottedVertical(HDC hdc, int x, int top, int bottom, COLORREF color)
{
    // Starts at top when top + x is even and one pixel lower when it is odd, so every dot has x +
    // y even. For example, x = 10 and top = 5 give a first dot at y = 6, then 8 and 10. Separately
    // painted rows therefore meet without a break in the pattern.
    for (int y = top + ((top + x) & 1); y < bottom; y += 2)
        SetPixel(hdc, x, y, color);
}

void DottedHorizontal(HDC hdc, int left, int right, int y, COLORREF color)
{
    // Uses the same parity rule as the vertical line, so the two line kinds share one
    // checkerboard. For example, left = 7 and y = 20 give a first dot at x = 8.
    for (int x = left + ((left + y) & 1); x < right; x += 2)
        SetPixel(hdc, x, y, color);
}

}

void CTreeViewPainter::Paint(HWND hwnd)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    // The bold font is made at most once per paint, on the first visible bold row. It is deleted
    // only after the block holding the saved DC has closed.
    HFONT bold = nullptr;
    {
        CSavedDc saved(hdc);
        Fill(hdc, paint.rcPaint, m_control.BackgroundColor());
        SelectObject(hdc, m_control.Font());
        SetBkMode(hdc, TRANSPARENT);
        // Clamped to 1 so the row arithmetic below never divides by zero.
        int height = std::max(1, m_control.ItemHeight());
        int rows = static_cast<int>(m_control.Items().Rows().size());
        // Only rows that meet the invalid area are painted. For example, with height 16, TopRow 3
        // and rcPaint rows 20..50, first is 3 + 20/16 = 4 and last is 3 + 49/16 = 6, capped at the
        // last row.
        int first = m_control.TopRow() + std::max(0, static_cast<int>(paint.rcPaint.top)) / height;
        int last = std::min(rows - 1, m_control.TopRow() + static_cast<int>(paint.rcPaint.bottom - 1) / height);
        for (int row = first; row <= last && m_control.Alive(); ++row) {
            // The row count is read again on each pass, so a list that shrank while earlier rows
            // painted ends the loop instead of indexing past its end.
            if (row >= static_cast<int>(m_control.Items().Rows().size()))
                break;
            Node* node = m_control.Items().Rows()[static_cast<std::size_t>(row)];
            if ((node->m_state & TVIS_BOLD) && !bold) {
                LOGFONT font {};
                GetObject(m_control.Font(), sizeof(font), &font);
                // Copies the control's font and changes only the weight, so bold labels keep the
                // same face and size.
                font.lfWeight = FW_BOLD;
                bold = CreateFontIndirect(&font);
            }
            PaintRow(hdc, row, bold);
        }
    }
    if (bold)
        DeleteObject(bold);
    EndPaint(hwnd, &paint);
}

// Draws, at mid-row, an elbow from half an indent left of the node's level offset. It also draws
// pass-through lines for ancestors. Top-level nodes get lines only with TVS_LINESATROOT.
void CTreeViewPainter::PaintLines(HDC hdc, int row)
{
    DWORD style = m_control.Style();
    Node* node = m_control.Items().Rows()[static_cast<std::size_t>(row)];
    RECT line = m_control.RowRect(row);
    int indent = m_control.Indent();
    int middle = (line.top + line.bottom) / 2;
    COLORREF color = GetSysColor(COLOR_GRAYTEXT);
    bool rootLines = (style & TVS_LINESATROOT) != 0;
    if (node->m_level > 0 || rootLines) {
        // For example, LevelOffset 40 and Indent 19 put the connector at x = 31.
        int x = m_control.LevelOffset(*node) - indent / 2;
        // Up to the sibling or parent above, unless this is the very first item.
        bool above = node->m_previous || node->m_parent;
        // The line stops at the elbow when there is no next sibling. The bottom is middle + 1
        // because the end is exclusive. For example, top 32 and bottom 48 give middle 40, so dots
        // run from 32 up to and including 40.
        DottedVertical(hdc, x, above ? line.top : middle, node->m_next ? line.bottom : middle + 1, color);
        DottedHorizontal(hdc, x, m_control.LevelOffset(*node), middle, color);
    }
    // The lines of ancestors that have more siblings below pass through.
    for (Node* up = node->m_parent; up; up = up->m_parent) {
        // Skips root ancestors without TVS_LINESATROOT, matching the test for the node's own line
        // above.
        if (!up->m_next || (up->m_level == 0 && !rootLines))
            continue;
        int x = m_control.LevelOffset(*up) - indent / 2;
        DottedVertical(hdc, x, line.top, line.bottom, color);
    }
}

void CTreeViewPainter::PaintButton(HDC hdc, const RECT& box, bool expanded)
{
    Fill(hdc, box, GetSysColor(COLOR_WINDOW));
    SetDCBrushColor(hdc, GetSysColor(COLOR_BTNSHADOW));
    FrameRect(hdc, &box, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    // The minus bar is inset by a quarter of the box width, at least 2. For a 9-pixel box the
    // inset is 2.
    int inset = std::max(2, static_cast<int>(box.right - box.left) / 4);
    int thickness = std::max(1, CSystemTheme::Scale(1));
    int centreX = (box.left + box.right) / 2;
    int centreY = (box.top + box.bottom) / 2;
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    // The bar spans [centre - thickness/2, centre - thickness/2 + thickness). A thickness of 1
    // covers just the centre pixel; a thickness of 2 covers centre - 1 and centre.
    Fill(hdc, RECT { box.left + inset, centreY - thickness / 2, box.right - inset, centreY - thickness / 2 + thickness },
         ink);
    // A collapsed node also gets the vertical bar, turning the minus into a plus.
    if (!expanded)
        Fill(hdc,
             RECT { centreX - thickness / 2, box.top + inset, centreX - thickness / 2 + thickness, box.bottom - inset },
             ink);
}

// Paints lines, button, icon, background, text and focus in that order. Node pointers are not kept
// across the control's calls. After each call the node is found again by its handle, and the row
// stops painting if it is gone or the control is no longer alive.
void CTreeViewPainter::PaintRow(HDC hdc, int row, HFONT boldFont)
{
    CTreeItems& items = m_control.Items();
    Node* node = items.Rows()[static_cast<std::size_t>(row)];
    HTREEITEM handle = CTreeItems::Handle(node);
    DWORD style = m_control.Style();
    bool fullRow = (style & TVS_FULLROWSELECT) != 0;
    // Full-row selection suppresses the connector lines.
    if ((style & TVS_HASLINES) && !fullRow)
        PaintLines(hdc, row);
    if (m_control.HasButton(*node)) {
        node = items.Find(handle);
        if (!node)
            return;
        PaintButton(hdc, m_control.ButtonRect(*node, row), (node->m_state & TVIS_EXPANDED) != 0);
    }
    node = items.Find(handle);
    if (!node)
        return;
    bool selected = node == m_control.Selected();
    // Editing a label counts as having focus, so the selection stays fully highlighted during a
    // label edit.
    bool focusWithin = m_control.HasFocus() || m_control.EditingNode();
    bool highlighted = node == m_control.DropTarget() || (selected && focusWithin);
    // A selection without focus is shown in the button-face colour only when the style asks to
    // show it always; otherwise it is not shown.
    bool quiet = selected && !highlighted && (style & TVS_SHOWSELALWAYS);
    if (m_control.Images()) {
        int image = m_control.DisplayImage(*node, selected);
        node = items.Find(handle);
        if (!node || !m_control.Alive())
            return;
        // A negative image index means the node has no icon.
        if (image >= 0) {
            RECT icon = m_control.IconRect(*node, row);
            UINT flags = ILD_TRANSPARENT;
            COLORREF blend = CLR_DEFAULT;
            // Cut items are drawn half-blended with the background colour.
            if (node->m_state & TVIS_CUT) {
                flags |= ILD_BLEND50;
                blend = m_control.BackgroundColor();
            }
            ImageList_DrawEx(m_control.Images(), image, hdc, icon.left, icon.top, 0, 0, CLR_NONE, blend, flags);
        }
    }
    // The node being edited keeps its button and icon, but gets no fill, label or focus rectangle.
    if (node == m_control.EditingNode())
        return;
    if ((node->m_state & TVIS_BOLD) && boldFont)
        SelectObject(hdc, boldFont);
    else
        SelectObject(hdc, m_control.Font());
    RECT label = m_control.LabelRect(*node, row);
    node = items.Find(handle);
    if (!node || !m_control.Alive())
        return;
    // With full-row selection, the highlight spans the whole row; otherwise it spans only the
    // label.
    RECT fill = fullRow ? m_control.RowRect(row) : label;
    if (highlighted)
        Fill(hdc, fill, GetSysColor(COLOR_HIGHLIGHT));
    else if (quiet)
        Fill(hdc, fill, GetSysColor(COLOR_BTNFACE));
    std::wstring text = m_control.DisplayText(*node);
    if (!m_control.Alive())
        return;
    SetTextColor(hdc, highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : m_control.TextColor());
    int gap = CSystemTheme::Scale(2);
    // The text starts two gaps right of the label's left edge: 4 pixels when Scale(2) is 2.
    RECT inner { label.left + 2 * gap, label.top, label.right, label.bottom };
    // DT_NOPREFIX shows an ampersand literally. DT_NOCLIP lets a long name run past the label's
    // right edge.
    DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &inner,
             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
    if (selected && m_control.HasFocus() && !highlighted)
        DrawFocusRect(hdc, &label);
}
