// List view geometry.
#include "platform/gui/controls/ListFlowLayout.h"

#include "platform/gui/controls/RowCell.h"

#include <algorithm>

CListFlowLayout::CListFlowLayout(const CListMetrics& metrics)
    : CListLayout(metrics)
{
    // Rows per column are the whole rows that fit in the view height, at least 1. For example, 100
    // pixels with 18-pixel rows gives 5. A zero row height keeps 1.
    if (metrics.m_rowHeight > 0)
        m_rows = std::max(1, static_cast<int>(metrics.m_view.cy) / metrics.m_rowHeight);
}

RECT CListFlowLayout::Bounds(int index) const
{
    // Items fill columns top to bottom. For example, with 5 rows, item 7 is column 1, row 2.
    int column = index / m_rows;
    int row = index % m_rows;
    int left = column * m_metrics.m_columnWidth;
    int top = row * m_metrics.m_rowHeight;
    return RECT { left, top, left + m_metrics.m_columnWidth, top + m_metrics.m_rowHeight };
}

RECT CListFlowLayout::IconRect(int index) const { return RowCellIcon(Bounds(index), m_metrics); }

RECT CListFlowLayout::LabelRect(int index) const { return RowCellLabel(Bounds(index), m_metrics); }

int CListFlowLayout::ItemAt(POINT point) const
{
    if (point.x < 0 || point.y < 0 || m_metrics.m_columnWidth <= 0 || m_metrics.m_rowHeight <= 0)
        return -1;
    int row = point.y / m_metrics.m_rowHeight;
    // Points below the last row of a column hit nothing. The index is computed in long long so a
    // wide x cannot overflow before it is checked against the count.
    if (row >= m_rows)
        return -1;
    long long index = static_cast<long long>(point.x / m_metrics.m_columnWidth) * m_rows + row;
    return index < Count() ? static_cast<int>(index) : -1;
}

void CListFlowLayout::ItemsIn(const RECT& area, int& first, int& last) const
{
    first = 0;
    last = -1;
    // Nothing to draw leaves the empty range first 0, last -1.
    if (m_metrics.m_columnWidth <= 0 || Count() == 0 || area.right <= 0)
        return;
    // Takes every column the area touches. For example, with area 150..250, 100-pixel columns and
    // 5 rows, columns 1 and 2 give items 5 to 14, cut to the last item.
    int firstColumn = std::max(0, static_cast<int>(area.left) / m_metrics.m_columnWidth);
    int lastColumn = static_cast<int>(area.right - 1) / m_metrics.m_columnWidth;
    long long from = static_cast<long long>(firstColumn) * m_rows;
    long long to = static_cast<long long>(lastColumn + 1) * m_rows - 1;
    first = static_cast<int>(std::min<long long>(from, Count()));
    last = static_cast<int>(std::min<long long>(to, Count() - 1));
}

SIZE CListFlowLayout::ContentSize() const
{
    // Columns are rounded up. When all items fit in one column, the height is only as many rows as
    // there are items.
    int columns = (Count() + m_rows - 1) / m_rows;
    int rows = std::min(Count(), m_rows);
    return SIZE { columns * m_metrics.m_columnWidth, rows * m_metrics.m_rowHeight };
}

int CListFlowLayout::Neighbour(int index, Direction direction) const
{
    // Up and Down stay inside the column, and Left keeps the row in the previous column.
    int row = index % m_rows;
    switch (direction) {
    case Direction::Up:
        return row > 0 ? index - 1 : -1;
    case Direction::Down:
        return row + 1 < m_rows && index + 1 < Count() ? index + 1 : -1;
    case Direction::Left:
        return index >= m_rows ? index - m_rows : -1;
    case Direction::Right:
        // With 5 rows and 12 items, item 9 (column 1, row 4) has no item 14 to its right, but
        // column 2 starts at 10, so Right goes to 11.
        if (index + m_rows < Count())
            return index + m_rows;
        // The next column is shorter: its last item is the nearest.
        if ((index / m_rows + 1) * m_rows < Count())
            return Count() - 1;
        return -1;
    }
    return -1;
}

// One scroll line is one column sideways or one row down.
SIZE CListFlowLayout::LineStep() const { return SIZE { m_metrics.m_columnWidth, m_metrics.m_rowHeight }; }
