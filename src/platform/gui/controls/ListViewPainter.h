// CListViewPainter: draws a list view for one WM_PAINT — the background, the
// column header of the report view, and the items that meet the area to be
// painted, each asked for its text and image only then. Flat Pocket PC look:
// the selection is a plain highlight (across the row with full-row select),
// the focus a dotted frame when it is not obvious from the selection.
#pragma once

#include "platform/gui/WinDefs.h"

class CListViewControl;

class CListViewPainter {
public:
    explicit CListViewPainter(CListViewControl& control)
        : m_control(control)
    {
    }

    void Paint(HWND hwnd);

private:
    struct Colors {
        COLORREF m_text;
        COLORREF m_background;
        bool m_fill;
    };

    void PaintHeader(HDC hdc, const RECT& update);
    void PaintItem(HDC hdc, int index, const RECT& update);
    void PaintReportRow(HDC hdc, int index, const RECT& update, const Colors& selection, bool selected);
    void PaintCellItem(HDC hdc, int index, const Colors& selection, bool selected);
    void PaintIcon(HDC hdc, int index, const RECT& rect);
    Colors SelectionColors() const;

    CListViewControl& m_control;
};
