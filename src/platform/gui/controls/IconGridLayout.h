// CIconGridLayout: the icon and small-icon views — cells of one size in rows
// from left to right, the rows from top to bottom. In the icon view a cell
// holds a large icon above a label of up to two lines; in the small-icon view
// a small icon beside a one-line label.
#pragma once

#include "platform/gui/controls/ListLayout.h"

class CIconGridLayout final : public CListLayout {
public:
    enum class Kind { LargeIcons, SmallIcons };

    CIconGridLayout(Kind kind, const CListMetrics& metrics);

    RECT Bounds(int index) const override;
    RECT IconRect(int index) const override;
    RECT LabelRect(int index) const override;
    int ItemAt(POINT point) const override;
    void ItemsIn(const RECT& area, int& first, int& last) const override;
    SIZE ContentSize() const override;
    int Neighbour(int index, Direction direction) const override;
    SIZE LineStep() const override;

    int Columns() const { return m_columns; }

private:
    Kind m_kind;
    SIZE m_cell {};
    int m_columns = 1;
};
