// Where the small icon and the label go in a one-line cell (list and
// small-icon views): the icon at the left, centred in height, the label after it.
#pragma once

#include "platform/gui/controls/ListLayout.h"

#include <algorithm>

inline RECT RowCellIcon(const RECT& cell, const CListMetrics& metrics)
{
    int left = cell.left + metrics.m_gap;
    int top = cell.top + (cell.bottom - cell.top - metrics.m_smallIcon.cy) / 2;
    return RECT { left, top, left + metrics.m_smallIcon.cx, top + metrics.m_smallIcon.cy };
}

inline RECT RowCellLabel(const RECT& cell, const CListMetrics& metrics)
{
    RECT icon = RowCellIcon(cell, metrics);
    int left = metrics.m_smallIcon.cx > 0 ? icon.right + metrics.m_gap : cell.left + metrics.m_gap;
    return RECT { std::min<LONG>(left, cell.right), cell.top, cell.right, cell.bottom };
}
