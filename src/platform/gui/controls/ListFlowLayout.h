// CListFlowLayout: the list view — small icons with their labels filling a
// column from top to bottom, then the next column to the right; the content
// scrolls sideways a column at a time.
#pragma once

#include "platform/gui/controls/ListLayout.h"

class CListFlowLayout final : public CListLayout {
public:
    explicit CListFlowLayout(const CListMetrics& metrics);

    RECT Bounds(int index) const override;
    RECT IconRect(int index) const override;
    RECT LabelRect(int index) const override;
    int ItemAt(POINT point) const override;
    void ItemsIn(const RECT& area, int& first, int& last) const override;
    SIZE ContentSize() const override;
    int Neighbour(int index, Direction direction) const override;
    bool ScrollsHorizontally() const override { return true; }
    SIZE LineStep() const override;

    int RowsPerColumn() const { return m_rows; }

private:
    int m_rows = 1;
};
