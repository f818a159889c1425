// Report view geometry.
#include "platform/gui/controls/ReportLayout.h"

#include <algorithm>

RECT CReportLayout::Bounds(int index) const
{
    // Rows stack from y = 0 with no header offset, and each spans the full report width; with
    // 20-pixel rows, item 3 covers y 60 to 80.
    int top = index * m_metrics.m_rowHeight;
    return RECT { 0, top, m_metrics.m_reportWidth, top + m_metrics.m_rowHeight };
}

RECT CReportLayout::IconRect(int index) const
{
    RECT row = Bounds(index);
    int left = m_metrics.m_firstColumnLeft + m_metrics.m_gap;
    // The icon width is cut to the first column's width less one gap, and never goes below zero; a
    // 16-pixel icon in a 10-pixel column with a 2-pixel gap gets width 8.
    int width = std::min(m_metrics.m_smallIcon.cx, std::max(0, m_metrics.m_firstColumnWidth - m_metrics.m_gap));
    // Centred in height: a 16-pixel icon in a 20-pixel row starts 2 below the row top, and an icon
    // taller than the row gets a negative offset.
    int top = row.top + (m_metrics.m_rowHeight - m_metrics.m_smallIcon.cy) / 2;
    return RECT { left, top, left + width, top + m_metrics.m_smallIcon.cy };
}

RECT CReportLayout::LabelRect(int index) const
{
    RECT row = Bounds(index);
    RECT icon = IconRect(index);
    int left = m_metrics.m_smallIcon.cx > 0 ? icon.right + m_metrics.m_gap : m_metrics.m_firstColumnLeft + m_metrics.m_gap;
    int right = m_metrics.m_firstColumnLeft + m_metrics.m_firstColumnWidth;
    // The label's left edge is clamped to its right edge, so a narrow column gives an empty
    // rectangle rather than an inverted one.
    return RECT { std::min(left, right), row.top, right, row.bottom };
}

int CReportLayout::ItemAt(POINT point) const
{
    // A zero row height is refused here because the division below would fail.
    if (point.y < 0 || point.x < 0 || point.x >= m_metrics.m_reportWidth || m_metrics.m_rowHeight <= 0)
        return -1;
    int index = point.y / m_metrics.m_rowHeight;
    return index < Count() ? index : -1;
}

void CReportLayout::ItemsIn(const RECT& area, int& first, int& last) const
{
    first = 0;
    last = -1;
    if (m_metrics.m_rowHeight <= 0 || Count() == 0 || area.bottom <= 0)
        return;
    first = std::max(0, static_cast<int>(area.top) / m_metrics.m_rowHeight);
    // The area's bottom is exclusive, hence the minus one: an area ending at y 40 with 20-pixel
    // rows reaches row 1, not row 2. An area lying below the last row leaves first greater than
    // last, so the range is empty.
    last = std::min(Count() - 1, static_cast<int>(area.bottom - 1) / m_metrics.m_rowHeight);
}

SIZE CReportLayout::ContentSize() const
{
    return SIZE { m_metrics.m_reportWidth, Count() * m_metrics.m_rowHeight };
}

int CReportLayout::Neighbour(int index, Direction direction) const
{
    switch (direction) {
    case Direction::Up:
        return index > 0 ? index - 1 : -1;
    case Direction::Down:
        return index + 1 < Count() ? index + 1 : -1;
    // Report rows form a single column, so a sideways move finds no neighbour.
    case Direction::Left:
    case Direction::Right:
        break;
    }
    return -1;
}

SIZE CReportLayout::LineStep() const { return SIZE { m_metrics.m_gap * 4, m_metrics.m_rowHeight }; }
