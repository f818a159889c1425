// Region arithmetic over canonical band lists. Every operation walks the
// union of both operands' band edges from top to bottom and combines the two
// interval lists of each band; the result is built band by band, merging a
// band into the one above when they touch and hold the same intervals.
#include "platform/gui/Region.h"

#include "platform/gui/GdiConstants.h"

#include <algorithm>
#include <cmath>

// A rectangle with zero or negative width or height is empty; reversed edges are not swapped here.
bool IsRectEmptyValue(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

RECT IntersectRects(const RECT& a, const RECT& b)
{
    RECT r { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom) };
    // Any empty overlap is returned as the all-zero rectangle, so empty results compare equal
    // whatever the inputs were.
    if (IsRectEmptyValue(r))
        return RECT {};
    return r;
}

// The result is the bounding box, which may cover pixels in neither operand, e.g. {0,0,2,2} and
// {5,5,7,7} give {0,0,7,7}.
RECT UnionRects(const RECT& a, const RECT& b)
{
    if (IsRectEmptyValue(a))
        return IsRectEmptyValue(b) ? RECT {} : b;
    if (IsRectEmptyValue(b))
        return a;
    return RECT { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom) };
}

RECT OffsetRectValue(const RECT& rect, int dx, int dy)
{
    return RECT { rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy };
}

CRegion::CRegion(const RECT& rect)
{
    // Keeping empty rectangles out of the list keeps the canonical form, so an empty rectangle
    // gives an empty region.
    if (!IsRectEmptyValue(rect))
        m_rects.push_back(rect);
}

// Each rectangle is ORed into the result built so far, so overlapping, unsorted or duplicate input
// still comes out canonical; {0,0,10,10} and {5,0,15,10} give the single rectangle {0,0,15,10}.
CRegion CRegion::FromRects(std::span<const RECT> rects)
{
    CRegion result;
    for (const RECT& rect : rects) {
        if (!IsRectEmptyValue(rect))
            result = result.Combined(CRegion(rect), Operation::Or);
    }
    return result;
}

RECT CRegion::Bounds() const
{
    // The bounds start all-zero, and UnionRects ignores empty operands, so the first rectangle
    // seeds the box and an empty region gives {0,0,0,0}.
    RECT bounds {};
    for (const RECT& rect : m_rects)
        bounds = UnionRects(bounds, rect);
    return bounds;
}

int CRegion::Complexity() const
{
    if (m_rects.empty())
        return NULLREGION;
    // In canonical form a single rectangle means the area is exactly a rectangle.
    return m_rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool CRegion::Contains(int x, int y) const
{
    // Bands are sorted by top; find the first rectangle whose bottom lies below y.
    auto it = std::lower_bound(m_rects.begin(), m_rects.end(), y,
                               [](const RECT& rect, int value) { return rect.bottom <= value; });
    // The binary search relies on bottoms never decreasing along the list, which holds because
    // bands are sorted and never overlap; the scan then stays within the one band that starts at
    // or above y.
    for (; it != m_rects.end() && it->top <= y; ++it) {
        if (y < it->bottom && x >= it->left && x < it->right)
            return true;
    }
    return false;
}

bool CRegion::Intersects(const RECT& rect) const
{
    // A linear scan that stops at the first rectangle overlapping the given one; an empty rect
    // never intersects.
    for (const RECT& own : m_rects) {
        if (!IsRectEmptyValue(IntersectRects(own, rect)))
            return true;
    }
    return false;
}

void CRegion::Offset(int dx, int dy)
{
    // Shifting every rectangle by the same amount keeps their order, bands and merges, so the list
    // stays canonical without a rebuild.
    for (RECT& rect : m_rects)
        rect = OffsetRectValue(rect, dx, dy);
}

// Bands must arrive from top to bottom with sorted intervals that neither overlap nor touch, as
// CombineIntervals produces them.
void CRegion::AppendBand(LONG top, LONG bottom, const std::vector<Interval>& intervals)
{
    // An empty band is dropped and leaves a gap; the next band then cannot merge upward, since the
    // previous bottom differs from its top.
    if (intervals.empty() || bottom <= top)
        return;
    // Merge into the previous band when it ends where this one starts and has
    // exactly the same intervals.
    if (!m_rects.empty() && m_rects.back().bottom == top) {
        // Walk back over the rectangles that share the last top to find where the previous band
        // begins.
        LONG previousTop = m_rects.back().top;
        std::size_t first = m_rects.size();
        while (first > 0 && m_rects[first - 1].top == previousTop)
            --first;
        // The same count and the same left and right edges mean identical intervals; e.g. band
        // [0,2) and then band [2,5), both holding [0,10), end up as the single rectangle
        // {0,0,10,5}.
        if (m_rects.size() - first == intervals.size()) {
            bool same = true;
            for (std::size_t i = 0; i < intervals.size() && same; ++i)
                same = m_rects[first + i].left == intervals[i].left && m_rects[first + i].right == intervals[i].right;
            if (same) {
                for (std::size_t i = first; i < m_rects.size(); ++i)
                    m_rects[i].bottom = bottom;
                return;
            }
        }
    }
    // Otherwise the band starts anew, with one rectangle per interval.
    for (const Interval& interval : intervals)
        m_rects.push_back(RECT { interval.left, top, interval.right, bottom });
}

// Both inputs must be sorted and disjoint. Between two consecutive distinct edges no interval
// starts or ends, so each elementary span lies wholly inside or wholly outside each operand and
// one test per span is enough.
void CRegion::CombineIntervals(const std::vector<Interval>& a, const std::vector<Interval>& b, Operation operation,
                               std::vector<Interval>& out)
{
    out.clear();
    std::vector<LONG> edges;
    edges.reserve(2 * (a.size() + b.size()));
    for (const Interval& interval : a) {
        edges.push_back(interval.left);
        edges.push_back(interval.right);
    }
    for (const Interval& interval : b) {
        edges.push_back(interval.left);
        edges.push_back(interval.right);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::size_t ia = 0;
    std::size_t ib = 0;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        LONG x0 = edges[i];
        LONG x1 = edges[i + 1];
        // The spans ascend, so each cursor only moves forward past intervals ending at or before
        // x0, and one pass over each list suffices.
        while (ia < a.size() && a[ia].right <= x0)
            ++ia;
        while (ib < b.size() && b[ib].right <= x0)
            ++ib;
        // After the skip, the interval at the cursor ends after x0, so starting at or before x0
        // means it covers the whole span.
        bool inA = ia < a.size() && a[ia].left <= x0;
        bool inB = ib < b.size() && b[ib].left <= x0;
        bool in = false;
        switch (operation) {
        case Operation::And:
            in = inA && inB;
            break;
        case Operation::Or:
            in = inA || inB;
            break;
        case Operation::Xor:
            in = inA != inB;
            break;
        case Operation::Diff:
            in = inA && !inB;
            break;
        }
        if (!in)
            continue;
        // A span that continues the last output interval extends it, so the output never holds
        // touching intervals: a = [0,4) and b = [2,6) give [0,6) for Or, and [0,2) and [4,6) for
        // Xor.
        if (!out.empty() && out.back().right == x0)
            out.back().right = x1;
        else
            out.push_back(Interval { x0, x1 });
    }
}

CRegion CRegion::Combined(const CRegion& other, Operation operation) const
{
    // Fast paths that keep the common cases cheap.
    if (operation == Operation::And && (IsEmpty() || other.IsEmpty()))
        return CRegion();
    if (operation == Operation::Diff && (IsEmpty() || other.IsEmpty()))
        return *this;
    if ((operation == Operation::Or || operation == Operation::Xor) && other.IsEmpty())
        return *this;
    if ((operation == Operation::Or || operation == Operation::Xor) && IsEmpty())
        return other;

    // Every top and bottom of both operands becomes a band edge; between two consecutive edges
    // neither operand changes, so its intervals are constant across the band.
    std::vector<LONG> edges;
    edges.reserve(2 * (m_rects.size() + other.m_rects.size()));
    for (const RECT& rect : m_rects) {
        edges.push_back(rect.top);
        edges.push_back(rect.bottom);
    }
    for (const RECT& rect : other.m_rects) {
        edges.push_back(rect.top);
        edges.push_back(rect.bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    // Collect the intervals of a canonical list that cover the band starting at y.
    auto bandIntervals = [](const std::vector<RECT>& rects, std::size_t& cursor, LONG y, std::vector<Interval>& out) {
        out.clear();
        while (cursor < rects.size() && rects[cursor].bottom <= y)
            ++cursor;
        for (std::size_t i = cursor; i < rects.size() && rects[i].top <= y; ++i) {
            if (rects[i].bottom > y)
                out.push_back(Interval { rects[i].left, rects[i].right });
        }
    };

    CRegion result;
    std::size_t cursorA = 0;
    std::size_t cursorB = 0;
    std::vector<Interval> a;
    std::vector<Interval> b;
    std::vector<Interval> combined;
    // n edges give n - 1 bands; bands where the combination is empty are dropped by AppendBand,
    // and equal neighbours are merged there.
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        bandIntervals(m_rects, cursorA, edges[i], a);
        bandIntervals(other.m_rects, cursorB, edges[i], b);
        CombineIntervals(a, b, operation, combined);
        result.AppendBand(edges[i], edges[i + 1], combined);
    }
    return result;
}

// A pixel survives only if the pixels width to its left and right and height above and below are
// also in the region: {0,0,10,10} with (2,2) becomes {2,0,10,10}, then {2,0,8,10}, and finally
// {2,2,8,8}. A zero or negative amount skips its axis.
CRegion CRegion::Eroded(int width, int height) const
{
    CRegion result = *this;
    // The shifts always copy the unchanged region; ANDing in any order gives the same result.
    auto shifted = [this](int dx, int dy) {
        CRegion copy = *this;
        copy.Offset(dx, dy);
        return copy;
    };
    if (width > 0) {
        result = result.Combined(shifted(width, 0), Operation::And);
        result = result.Combined(shifted(-width, 0), Operation::And);
    }
    if (height > 0) {
        result = result.Combined(shifted(0, height), Operation::And);
        result = result.Combined(shifted(0, -height), Operation::And);
    }
    return result;
}

CRegion CRegion::FromRows(const std::vector<std::pair<LONG, LONG>>& rows, const RECT& bounds)
{
    CRegion result;
    // Row i covers the single scan line bounds.top + i; a row whose end does not exceed its start
    // adds no band, and equal neighbouring rows merge, so straight sides collapse into tall
    // rectangles.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        LONG y = bounds.top + static_cast<LONG>(i);
        std::vector<Interval> intervals;
        if (rows[i].second > rows[i].first)
            intervals.push_back(Interval { rows[i].first, rows[i].second });
        result.AppendBand(y, y + 1, intervals);
    }
    return result;
}

CRegion CRegion::RoundRect(const RECT& bounds, int ellipseWidth, int ellipseHeight)
{
    if (IsRectEmptyValue(bounds))
        return CRegion();
    LONG width = bounds.right - bounds.left;
    LONG height = bounds.bottom - bounds.top;
    // Negative ellipse sizes count by their absolute value, and the radii are clamped to half the
    // bounds' width and height.
    double rx = std::min<double>(std::abs(ellipseWidth), width) / 2.0;
    double ry = std::min<double>(std::abs(ellipseHeight), height) / 2.0;
    // A radius under half a pixel rounds no pixel away, so the plain rectangle is returned.
    if (rx < 0.5 || ry < 0.5)
        return CRegion(bounds);
    // For each row, the corner ellipse (centre rx, ry inside the corner) decides
    // how far the row is inset: a pixel belongs when its centre lies inside.
    std::vector<std::pair<LONG, LONG>> rows(static_cast<std::size_t>(height));
    for (LONG row = 0; row < height; ++row) {
        // dy is how far the row's centre lies above the upper corner centres or below the lower
        // ones; rows between the two arcs keep dy = 0 and no inset.
        double centreY = row + 0.5;
        double dy = 0.0;
        if (centreY < ry)
            dy = ry - centreY;
        else if (centreY > height - ry)
            dy = centreY - (height - ry);
        double inset = 0.0;
        if (dy > 0.0) {
            // The ellipse's half-width at this height, taken from the side, gives the inset: with
            // rx = ry = 5, row 0 has dy = 4.5, t = 0.9, dx ≈ 2.18, inset ≈ 2.82 and skips
            // ceil(2.32) = 3 pixels on each side.
            double t = dy / ry;
            double dx = t >= 1.0 ? 0.0 : rx * std::sqrt(1.0 - t * t);
            inset = rx - dx;
        }
        // Pixel column c is inside when c + 0.5 >= inset, i.e. c >= ceil(inset - 0.5).
        LONG skip = static_cast<LONG>(std::ceil(inset - 0.5));
        skip = std::max<LONG>(0, skip);
        rows[static_cast<std::size_t>(row)] = { bounds.left + skip, bounds.right - skip };
    }
    return FromRows(rows, bounds);
}

CRegion CRegion::Ellipse(const RECT& bounds)
{
    // With radii of half the bounds the four corner arcs meet, so the rounded rectangle becomes a
    // full ellipse.
    return RoundRect(bounds, bounds.right - bounds.left, bounds.bottom - bounds.top);
}
