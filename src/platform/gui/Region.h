// CRegion: an area of the plane as a canonical list of rectangles. It backs the
// HRGN objects, every clipping region, the update regions of windows and the
// visible regions the window manager computes.
//
// Canonical form (the "banded" form of X11 and Windows): rectangles are sorted
// by top and then by left; rectangles of one band share top and bottom; bands
// do not overlap; within a band the rectangles neither overlap nor touch; two
// bands that touch vertically never hold the same horizontal intervals (they
// would have been merged). Two regions covering the same pixels therefore hold
// the same list, and equality is list equality.
#pragma once

#include "platform/gui/WinDefs.h"

#include <span>
#include <vector>

class CRegion {
public:
    enum class Operation { And, Or, Xor, Diff };

    CRegion() = default;
    explicit CRegion(const RECT& rect);
    // The union of any rectangles, overlapping or not; empty ones are ignored.
    static CRegion FromRects(std::span<const RECT> rects);
    // Regions with rounded or elliptic outlines; each scan line covers the
    // pixels whose centres lie inside the shape.
    static CRegion RoundRect(const RECT& bounds, int ellipseWidth, int ellipseHeight);
    static CRegion Ellipse(const RECT& bounds);

    bool IsEmpty() const { return m_rects.empty(); }
    const std::vector<RECT>& Rects() const { return m_rects; }
    RECT Bounds() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Complexity() const;
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& rect) const;

    void Offset(int dx, int dy);
    CRegion Combined(const CRegion& other, Operation operation) const;
    CRegion Intersected(const RECT& rect) const { return Combined(CRegion(rect), Operation::And); }
    CRegion Subtracted(const RECT& rect) const { return Combined(CRegion(rect), Operation::Diff); }
    CRegion United(const RECT& rect) const { return Combined(CRegion(rect), Operation::Or); }
    // The pixels of the region that lie at least (width, height) inside its
    // outline; the difference to the region is the frame FrameRgn paints.
    CRegion Eroded(int width, int height) const;

    bool operator==(const CRegion& other) const { return m_rects == other.m_rects; }

private:
    struct Interval {
        LONG left;
        LONG right;
        bool operator==(const Interval&) const = default;
    };

    static CRegion FromRows(const std::vector<std::pair<LONG, LONG>>& rows, const RECT& bounds);
    void AppendBand(LONG top, LONG bottom, const std::vector<Interval>& intervals);
    static void CombineIntervals(const std::vector<Interval>& a, const std::vector<Interval>& b,
                                 Operation operation, std::vector<Interval>& out);

    std::vector<RECT> m_rects;
};

bool IsRectEmptyValue(const RECT& rect);
RECT IntersectRects(const RECT& a, const RECT& b);
RECT UnionRects(const RECT& a, const RECT& b);
RECT OffsetRectValue(const RECT& rect, int dx, int dy);
