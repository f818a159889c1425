// Region shapes. The rounded rectangle and the frame are the window system's
// own; the polygon is scanned row by row into rectangles.
#include "shell/Regions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Polygons larger than this on a side are refused: no window is that large.
constexpr int kMaxPolygonSide = 1 << 15;

// One point where an edge crosses a row's centre line, with the edge's direction for the winding
// count.
struct CCrossing {
    double x;
    int direction; // +1 for an edge going down, −1 going up
};

// The horizontal spans [from, to) of pixel row y inside the polygon.
void RowSpans(const POINT* points, int count, int fillMode, int y, std::vector<std::pair<int, int>>& spans)
{
    // Each row is sampled at its pixel centres' height, y + 0.5. An edge counts on [top, bottom),
    // so a vertex shared by two edges yields one crossing, and horizontal edges are skipped.
    double const centre = y + 0.5;
    std::vector<CCrossing> crossings;
    for (int i = 0; i < count; ++i) {
        POINT const a = points[i];
        POINT const b = points[(i + 1) % count];
        if (a.y == b.y)
            continue;
        bool const down = b.y > a.y;
        double const top = down ? a.y : b.y;
        double const bottom = down ? b.y : a.y;
        if (centre < top || centre >= bottom)
            continue;
        // This is linear interpolation along the edge. For the edge (10,0)–(0,10) at row 0, x = 10
        // + 0.5 × (−10) / 10 = 9.5.
        double const x = a.x + (centre - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
        crossings.push_back({ x, down ? 1 : -1 });
    }
    std::sort(crossings.begin(), crossings.end(), [](CCrossing const& l, CCrossing const& r) { return l.x < r.x; });
    int winding = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].direction;
        // Alternate mode takes every other gap, starting with the first. Winding mode takes a gap
        // when the running sum of directions to its left is not zero.
        bool const inside = fillMode == kPolygonAlternate ? (i % 2 == 0) : winding != 0;
        if (!inside)
            continue;
        // Pixels whose centres lie between the two crossings.
        int const from = static_cast<int>(std::ceil(crossings[i].x - 0.5));
        // Both ends use ceil(x − 0.5), so pixel p is covered when its centre p + 0.5 lies in
        // [left, right). Example: crossings at 0 and 9.5 give [0, 9); pixel 9, centred on 9.5, is
        // left out.
        int const to = static_cast<int>(std::ceil(crossings[i + 1].x - 0.5));
        if (to <= from)
            continue;
        // The crossings are sorted, so neighbouring inside gaps that touch or overlap, which
        // winding mode can produce, merge into one span.
        if (!spans.empty() && spans.back().second >= from)
            spans.back().second = std::max(spans.back().second, to);
        else
            spans.emplace_back(from, to);
    }
}

}

HRGN RoundRectRegion(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    return CreateRoundRectRgn(left, top, right, bottom, ellipseWidth, ellipseHeight);
}

HRGN PolygonRegion(const POINT* points, int count, int fillMode)
{
    if (!points || count < 3 || (fillMode != kPolygonAlternate && fillMode != kPolygonWinding))
        return nullptr;
    int top = points[0].y;
    int bottom = points[0].y;
    int left = points[0].x;
    int right = points[0].x;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, static_cast<int>(points[i].y));
        bottom = std::max(bottom, static_cast<int>(points[i].y));
        left = std::min(left, static_cast<int>(points[i].x));
        right = std::max(right, static_cast<int>(points[i].x));
    }
    // The bounding box limits the rows scanned and becomes rcBound. A side over 32768 pixels
    // yields null.
    if (bottom - top > kMaxPolygonSide || right - left > kMaxPolygonSide)
        return nullptr;

    std::vector<RECT> rects;
    std::vector<std::pair<int, int>> spans;
    // Each span becomes a rectangle one pixel high. Rows stop at bottom − 1, because no edge
    // reaches the centre of row bottom.
    for (int y = top; y < bottom; ++y) {
        spans.clear();
        RowSpans(points, count, fillMode, y, spans);
        for (auto const& [from, to] : spans)
            rects.push_back(RECT { from, y, to, y + 1 });
    }
    // The region data is the header followed directly by the rectangles, and nRgnSize counts their
    // bytes. With no rectangles only the header is copied.
    std::vector<BYTE> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATAHEADER header {};
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(rects.size());
    header.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    header.rcBound = RECT { left, top, right, bottom };
    std::memcpy(data.data(), &header, sizeof header);
    if (!rects.empty())
        std::memcpy(data.data() + sizeof header, rects.data(), rects.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
}

BOOL FrameRegion(HDC hdc, HRGN region, HBRUSH brush, int borderWidth, int borderHeight)
{
    return FrameRgn(hdc, region, brush, borderWidth, borderHeight);
}
