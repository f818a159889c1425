// Icon and small-icon view geometry.
#include "platform/gui/controls/IconGridLayout.h"

#include "platform/gui/controls/RowCell.h"

#include <algorithm>

CIconGridLayout::CIconGridLayout(Kind kind, const CListMetrics& metrics)
    : CListLayout(metrics)
    , m_kind(kind)
{
    // Large icons take the metrics' icon cell. Small icons take a column width by a row height.
    m_cell = kind == Kind::LargeIcons ? metrics.m_iconCell : SIZE { metrics.m_columnWidth, metrics.m_rowHeight };
    // Cells are at least 1 by 1, so the divisions here and in ItemAt and ItemsIn never divide by
    // zero.
    m_cell.cx = std::max<LONG>(1, m_cell.cx);
    m_cell.cy = std::max<LONG>(1, m_cell.cy);
    // Only whole cells count as columns, with at least one. A view 250 wide with 80-wide cells
    // gives 3 columns.
    m_columns = std::max(1, static_cast<int>(metrics.m_view.cx / m_cell.cx));
}

RECT CIconGridLayout::Bounds(int index) const
{
    // Items fill rows left to right. With 3 columns, index 7 is column 1 of row 2.
    int left = (index % m_columns) * m_cell.cx;
    int top = (index / m_columns) * m_cell.cy;
    return RECT { left, top, left + m_cell.cx, top + m_cell.cy };
}

RECT CIconGridLayout::IconRect(int index) const
{
    RECT cell = Bounds(index);
    if (m_kind == Kind::SmallIcons)
        return RowCellIcon(cell, m_metrics);
    // The large icon is centred across the cell and sits one gap below the cell's top.
    int left = cell.left + (m_cell.cx - m_metrics.m_largeIcon.cx) / 2;
    int top = cell.top + m_metrics.m_gap;
    return RECT { left, top, left + m_metrics.m_largeIcon.cx, top + m_metrics.m_largeIcon.cy };
}

RECT CIconGridLayout::LabelRect(int index) const
{
    RECT cell = Bounds(index);
    if (m_kind == Kind::SmallIcons)
        return RowCellLabel(cell, m_metrics);
    // The label fills the rest of the cell under the icon, inset by the gap on its sides and
    // bottom.
    RECT icon = IconRect(index);
    return RECT { cell.left + m_metrics.m_gap, icon.bottom + m_metrics.m_gap, cell.right - m_metrics.m_gap,
                  cell.bottom - m_metrics.m_gap };
}

int CIconGridLayout::ItemAt(POINT point) const
{
    // Negative points are refused first, because integer division truncates toward zero. Without
    // this, x = -5 would fall in column 0.
    if (point.x < 0 || point.y < 0)
        return -1;
    int column = point.x / m_cell.cx;
    if (column >= m_columns)
        return -1;
    // The index is computed in long long so that a large y cannot overflow before it is compared
    // with Count.
    long long index = static_cast<long long>(point.y / m_cell.cy) * m_columns + column;
    return index < Count() ? static_cast<int>(index) : -1;
}

void CIconGridLayout::ItemsIn(const RECT& area, int& first, int& last) const
{
    first = 0;
    last = -1;
    if (Count() == 0 || area.bottom <= 0)
        return;
    // Area.bottom is exclusive, hence the -1. With cells 50 high, 3 columns and an area from 40 to
    // 120, rows 0 to 2 give items 0 to 8, and last is then cut to Count - 1. An area below the
    // content leaves first at Count, past last, which means no items.
    int firstRow = std::max(0, static_cast<int>(area.top) / m_cell.cy);
    int lastRow = static_cast<int>(area.bottom - 1) / m_cell.cy;
    long long from = static_cast<long long>(firstRow) * m_columns;
    long long to = static_cast<long long>(lastRow + 1) * m_columns - 1;
    first = static_cast<int>(std::min<long long>(from, Count()));
    last = static_cast<int>(std::min<long long>(to, Count() - 1));
}

SIZE CIconGridLayout::ContentSize() const
{
    // Rows are rounded up. The width counts only as many columns as there are items: 7 items in 3
    // columns give 3 by 3 cells, and 0 items give 0 by 0.
    int rows = (Count() + m_columns - 1) / m_columns;
    int columns = std::min(Count(), m_columns);
    return SIZE { columns * m_cell.cx, rows * m_cell.cy };
}

int CIconGridLayout::Neighbour(int index, Direction direction) const
{
    int column = index % m_columns;
    switch (direction) {
    case Direction::Up:
        return index >= m_columns ? index - m_columns : -1;
    case Direction::Down:
        // With 3 columns and 7 items, Down from 4 finds no item 7. The row below starts at 6,
        // which exists, so the answer is 6. From 6, the row below would start at 9, so there is
        // none.
        if (index + m_columns < Count())
            return index + m_columns;
        // The row below is shorter: its last item is the nearest.
        if ((index / m_columns + 1) * m_columns < Count())
            return Count() - 1;
        return -1;
    case Direction::Left:
        // Left and Right stay within the row and never wrap to the next one.
        return column > 0 ? index - 1 : -1;
    case Direction::Right:
        return column + 1 < m_columns && index + 1 < Count() ? index + 1 : -1;
    }
    return -1;
}

// A scroll line is one cell in each direction.
SIZE CIconGridLayout::LineStep() const { return m_cell; }
