// CReportLayout: the report view — one row per item, the columns side by side;
// the icon and label sit in column 0, wherever it is displayed.
#pragma once

#include "platform/gui/controls/ListLayout.h"

class CReportLayout final : public CListLayout {
public:
    explicit CReportLayout(const CListMetrics& metrics)
        : CListLayout(metrics)
    {
    }

    RECT Bounds(int index) const override;
    RECT IconRect(int index) const override;
    RECT LabelRect(int index) const override;
    int ItemAt(POINT point) const override;
    void ItemsIn(const RECT& area, int& first, int& last) const override;
    SIZE ContentSize() const override;
    int Neighbour(int index, Direction direction) const override;
    SIZE LineStep() const override;
};
