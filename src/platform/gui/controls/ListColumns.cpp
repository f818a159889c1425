// List view columns and their display order.
#include "platform/gui/controls/ListColumns.h"

#include <algorithm>

int CListColumns::Insert(int index, Column column, int order)
{
    // First shifts order entries at or after index, so they still name the same columns, then puts
    // the new index at its display position. For example, order [1,0] with an insert at index 1
    // and order -1 becomes [2,0], then [2,1,0].
    index = std::clamp(index, 0, Count());
    if (order < 0)
        order = index;
    order = std::clamp(order, 0, Count());
    for (int& entry : m_order) {
        if (entry >= index)
            ++entry;
    }
    m_columns.insert(m_columns.begin() + index, std::move(column));
    m_order.insert(m_order.begin() + order, index);
    return index;
}

bool CListColumns::Erase(int index)
{
    if (!Valid(index))
        return false;
    m_columns.erase(m_columns.begin() + index);
    // After the column's entry leaves the display order, higher indexes move down one to match the
    // shorter column list.
    m_order.erase(std::find(m_order.begin(), m_order.end(), index));
    for (int& entry : m_order) {
        if (entry > index)
            --entry;
    }
    return true;
}

void CListColumns::Clear()
{
    m_columns.clear();
    m_order.clear();
}

bool CListColumns::SetOrder(const std::vector<int>& order)
{
    // Accepted only as a permutation: the right length, each index valid and none repeated.
    if (static_cast<int>(order.size()) != Count())
        return false;
    std::vector<bool> seen(order.size(), false);
    for (int index : order) {
        if (!Valid(index) || seen[static_cast<std::size_t>(index)])
            return false;
        seen[static_cast<std::size_t>(index)] = true;
    }
    m_order = order;
    return true;
}

int CListColumns::DisplayPosition(int index) const
{
    auto it = std::find(m_order.begin(), m_order.end(), index);
    return it == m_order.end() ? -1 : static_cast<int>(it - m_order.begin());
}

int CListColumns::Left(int index) const
{
    // Sums the widths of the columns shown before this one; an index not in the order gets the
    // total width.
    int x = 0;
    for (int entry : m_order) {
        if (entry == index)
            return x;
        x += At(entry).m_width;
    }
    return x;
}

int CListColumns::TotalWidth() const
{
    int total = 0;
    // The sum does not depend on the display order.
    for (const Column& column : m_columns)
        total += column.m_width;
    return total;
}

int CListColumns::ColumnAt(int x) const
{
    if (x < 0)
        return -1;
    int left = 0;
    // Walks the columns in display order; an x past the right edge of the last column gives -1.
    for (int entry : m_order) {
        int right = left + At(entry).m_width;
        if (x < right)
            return entry;
        left = right;
    }
    return -1;
}
