// CListLayout: where a list view's items lie in one view style. Positions are
// in content coordinates (the top-left of the first item's area is 0, 0; the
// control subtracts its scroll origin). Every answer is arithmetic on the
// item's index, so nothing depends on how many items there are: a list of
// 10 000 items lays out as fast as one of ten.
//
// One subclass per arrangement: rows (report), columns flowing left to right
// (list), and a grid of cells (icon and small icon).
#pragma once

#include "platform/gui/WinDefs.h"

#include <memory>

struct CListMetrics {
    int m_count = 0;
    // The area items show in: the client area below any column header.
    SIZE m_view {};
    SIZE m_smallIcon {};
    SIZE m_largeIcon {};
    int m_textHeight = 0;
    // Height of a row in report, list and small-icon views.
    int m_rowHeight = 0;
    // Width of a column of the list view and of a cell of the small-icon view.
    int m_columnWidth = 0;
    // The icon view's cell.
    SIZE m_iconCell {};
    // Report view: where column 0 (icon and label) lies, and all columns' width.
    int m_firstColumnLeft = 0;
    int m_firstColumnWidth = 0;
    int m_reportWidth = 0;
    // Gap between an icon and its label, and around them.
    int m_gap = 0;
};

class CListLayout {
public:
    enum class Direction { Up, Down, Left, Right };

    static std::unique_ptr<CListLayout> Create(DWORD viewStyle, const CListMetrics& metrics);
    virtual ~CListLayout() = default;

    const CListMetrics& Metrics() const { return m_metrics; }

    // The whole item (report: the row across all columns), its icon, its label.
    virtual RECT Bounds(int index) const = 0;
    virtual RECT IconRect(int index) const = 0;
    virtual RECT LabelRect(int index) const = 0;
    // The item whose cell holds the point, or -1.
    virtual int ItemAt(POINT point) const = 0;
    // The first and last item whose cell meets the rectangle (first > last
    // for none); items in between may lie outside it.
    virtual void ItemsIn(const RECT& area, int& first, int& last) const = 0;
    virtual SIZE ContentSize() const = 0;
    // The item next to index in a direction, or -1 at an edge.
    virtual int Neighbour(int index, Direction direction) const = 0;
    // Whether the content scrolls sideways (the list view) rather than down.
    virtual bool ScrollsHorizontally() const { return false; }
    // One step of scrolling along each axis.
    virtual SIZE LineStep() const = 0;

protected:
    explicit CListLayout(const CListMetrics& metrics)
        : m_metrics(metrics)
    {
    }
    int Count() const { return m_metrics.m_count; }

    CListMetrics m_metrics;
};
