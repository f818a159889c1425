// CTreeViewPainter: draws a tree view for one WM_PAINT — for each visible row
// that meets the area to paint, the dotted lines to its parent and siblings,
// the expand button, the icon and the label, the selection as a plain
// highlight behind the label (the whole row with TVS_FULLROWSELECT).
#pragma once

#include "platform/gui/WinDefs.h"

class CTreeViewControl;

class CTreeViewPainter {
public:
    explicit CTreeViewPainter(CTreeViewControl& control)
        : m_control(control)
    {
    }

    void Paint(HWND hwnd);

private:
    void PaintRow(HDC hdc, int row, HFONT boldFont);
    void PaintLines(HDC hdc, int row);
    void PaintButton(HDC hdc, const RECT& box, bool expanded);

    CTreeViewControl& m_control;
};
