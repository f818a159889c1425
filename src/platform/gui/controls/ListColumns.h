// CListColumns: the columns of a list view in report view — title, width,
// alignment, the sub-item each shows — and their display order, which may
// differ from the order they were inserted in.
#pragma once

#include "platform/gui/CommCtrl.h"

#include <string>
#include <vector>

class CListColumns {
public:
    struct Column {
        std::wstring m_title;
        int m_format = LVCFMT_LEFT;
        int m_width = 0;
        int m_image = -1;
        // The sub-item whose text the column shows (0: the item's own text).
        int m_subItem = 0;
    };

    int Count() const { return static_cast<int>(m_columns.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    const Column& At(int index) const { return m_columns[static_cast<std::size_t>(index)]; }
    Column& At(int index) { return m_columns[static_cast<std::size_t>(index)]; }

    // Inserts at index (cut to the end) and shows it at display position
    // order (cut likewise; -1: at its index). Returns the column's index.
    int Insert(int index, Column column, int order);
    bool Erase(int index);
    void Clear();

    // Column indexes in display order, left to right.
    const std::vector<int>& Order() const { return m_order; }
    // Refused unless every column appears exactly once.
    bool SetOrder(const std::vector<int>& order);
    int DisplayPosition(int index) const;
    // Left edge of a column and the width of all columns, in display order.
    int Left(int index) const;
    int TotalWidth() const;
    // The column under x (from the left edge of the first column), or -1.
    int ColumnAt(int x) const;

private:
    std::vector<Column> m_columns;
    std::vector<int> m_order;
};
