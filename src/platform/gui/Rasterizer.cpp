// Clipped pixel operations.
#include "platform/gui/Rasterizer.h"

#include <algorithm>
#include <cstdlib>

Pixel BlendPixels(Pixel a, Pixel b, unsigned weight)
{
    auto channel = [&](int shift) {
        int from = static_cast<int>((a >> shift) & 0xFF);
        int to = static_cast<int>((b >> shift) & 0xFF);
        // Adding ±127 before the truncating division rounds to nearest in either direction. From 0
        // towards 255 at weight 128 this gives 32767 / 255 = 128. From 255 towards 0 it gives 255
        // − 128 = 127.
        int value = from + ((to - from) * static_cast<int>(weight) + (to >= from ? 127 : -127)) / 255;
        return static_cast<Pixel>(std::clamp(value, 0, 255)) << shift;
    };
    // The result is always opaque, whatever alpha either input had.
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

void CRasterizer::FillRect(const RECT& rect, Pixel pixel)
{
    // The rectangle is cut to the surface first, then drawn once for each clip rectangle it meets.
    RECT bounded = IntersectRects(rect, m_surface.Bounds());
    if (IsRectEmptyValue(bounded))
        return;
    for (const RECT& clip : m_clip.Rects()) {
        RECT part = IntersectRects(bounded, clip);
        if (IsRectEmptyValue(part))
            continue;
        for (LONG y = part.top; y < part.bottom; ++y) {
            Pixel* row = m_surface.Row(y);
            std::fill(row + part.left, row + part.right, pixel);
        }
    }
}

void CRasterizer::FillRegion(const CRegion& region, Pixel pixel)
{
    for (const RECT& rect : region.Rects())
        FillRect(rect, pixel);
}

void CRasterizer::InvertRect(const RECT& rect)
{
    RECT bounded = IntersectRects(rect, m_surface.Bounds());
    for (const RECT& clip : m_clip.Rects()) {
        RECT part = IntersectRects(bounded, clip);
        for (LONG y = part.top; y < part.bottom; ++y) {
            Pixel* row = m_surface.Row(y);
            for (LONG x = part.left; x < part.right; ++x)
                row[x] = (row[x] & 0xFF000000u) | (~row[x] & 0x00FFFFFFu);
        }
    }
}

void CRasterizer::SetPixel(int x, int y, Pixel pixel)
{
    if (m_surface.Contains(x, y) && m_clip.Contains(x, y))
        m_surface.Set(x, y, pixel);
}

void CRasterizer::Plot(int x, int y, Pixel pixel, int width)
{
    if (width <= 1) {
        SetPixel(x, y, pixel);
        return;
    }
    // The square is centred on the point. Width 4 at (10,10) fills {8,8,12,12}, so even widths sit
    // one pixel up and left.
    int half = width / 2;
    FillRect(RECT { x - half, y - half, x - half + width, y - half + width }, pixel);
}

void CRasterizer::Line(POINT a, POINT b, Pixel pixel, int width, int style)
{
    // Bresenham; dashes and dots follow the cosmetic pen patterns.
    int dx = std::abs(b.x - a.x);
    int dy = -std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1;
    int sy = a.y < b.y ? 1 : -1;
    int error = dx + dy;
    int x = a.x;
    int y = a.y;
    int step = 0;
    // The loop stops on reaching b before plotting it, so b is never drawn and a line with a equal
    // to b draws nothing.
    while (x != b.x || y != b.y) {
        bool on = true;
        // step counts pixel positions along the line, so the pattern runs per pixel. Wide pens are
        // always drawn solid.
        if (width <= 1 && style == 1) // PS_DASH: 18 on, 6 off
            on = step % 24 < 18;
        else if (width <= 1 && style == 2) // PS_DOT: 3 on, 3 off
            on = step % 6 < 3;
        if (on)
            Plot(x, y, pixel, width);
        ++step;
        // Both tests can pass in one step, which moves the point diagonally.
        int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += sx;
        }
        if (doubled <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void CRasterizer::DottedInvertFrame(const RECT& rect)
{
    auto invert = [&](int x, int y) {
        if (m_surface.Contains(x, y) && m_clip.Contains(x, y)) {
            Pixel p = m_surface.At(x, y);
            m_surface.Set(x, y, (p & 0xFF000000u) | (~p & 0x00FFFFFFu));
        }
    };
    if (IsRectEmptyValue(rect))
        return;
    for (LONG x = rect.left; x < rect.right; ++x) {
        // Parity is measured from the left and top edges, so the top-left corner is always
        // inverted.
        if (((x - rect.left) & 1) == 0) {
            invert(x, rect.top);
            // A one-row rectangle's bottom row is its top row, and inverting it twice would undo
            // the first inversion; the same holds for one-column sides below.
            if (rect.bottom - 1 != rect.top)
                invert(x, rect.bottom - 1);
        }
    }
    // The side loop skips the top and bottom rows, which the first loop has already handled.
    for (LONG y = rect.top + 1; y < rect.bottom - 1; ++y) {
        if (((y - rect.top) & 1) == 0) {
            invert(rect.left, y);
            if (rect.right - 1 != rect.left)
                invert(rect.right - 1, y);
        }
    }
}

void CRasterizer::BlendMask(int x, int y, const std::uint8_t* coverage, int width, int height, int pitch, Pixel pixel)
{
    RECT area = IntersectRects(RECT { x, y, x + width, y + height }, m_surface.Bounds());
    for (const RECT& clip : m_clip.Rects()) {
        RECT part = IntersectRects(area, clip);
        for (LONG row = part.top; row < part.bottom; ++row) {
            Pixel* target = m_surface.Row(row);
            // The mask row is found by the distance from the mask's origin y, and the column below
            // by the distance from x, so only the part inside the clip is read.
            const std::uint8_t* source = coverage + static_cast<std::ptrdiff_t>(row - y) * pitch;
            for (LONG column = part.left; column < part.right; ++column) {
                unsigned weight = source[column - x];
                // Full coverage writes the colour directly, and zero coverage leaves the target
                // untouched.
                if (weight == 255)
                    target[column] = pixel;
                else if (weight)
                    target[column] = BlendPixels(target[column], pixel, weight);
            }
        }
    }
}
