// Block transfers: PatBlt, BitBlt and StretchBlt with the three-operand raster
// operations. A raster operation's middle byte is a truth table over pattern
// (bit 2 of the index), source (bit 1) and destination (bit 0); the general
// path evaluates it bitwise, SRCCOPY and PATCOPY take a direct path.
#include "platform/gui/DrawTarget.h"
#include "platform/gui/Rasterizer.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <vector>

namespace {

Pixel ApplyRop(DWORD rop, Pixel pattern, Pixel source, Pixel destination)
{
    unsigned table = (rop >> 16) & 0xFF;
    Pixel result = 0;
    for (unsigned index = 0; index < 8; ++index) {
        if (!(table & (1u << index)))
            continue;
        Pixel term = ((index & 4) ? pattern : ~pattern) & ((index & 2) ? source : ~source)
            & ((index & 1) ? destination : ~destination);
        result |= term;
    }
    return 0xFF000000u | (result & 0x00FFFFFFu);
}

bool UsesSource(DWORD rop)
{
    unsigned table = (rop >> 16) & 0xFF;
    // The result depends on the source when swapping source bits changes it.
    return ((table >> 2) & 0x33) != (table & 0x33);
}

// Walks the destination pixels inside the clip; sample(x, y, &pixel) gives the
// source pixel for a destination pixel (false: no source pixel, leave it).
template<typename Sample>
void Transfer(CDrawTarget& target, const RECT& destination, DWORD rop, Pixel pattern, Sample sample)
{
    CSurface& surface = target.Surface();
    RECT area = IntersectRects(destination, surface.Bounds());
    for (const RECT& clip : target.Clip().Rects()) {
        RECT part = IntersectRects(area, clip);
        for (LONG y = part.top; y < part.bottom; ++y) {
            Pixel* row = surface.Row(y);
            for (LONG x = part.left; x < part.right; ++x) {
                Pixel source = 0;
                if (!sample(x, y, source))
                    continue;
                if (rop == SRCCOPY)
                    row[x] = 0xFF000000u | source;
                else if (rop == PATCOPY)
                    row[x] = pattern;
                else
                    row[x] = ApplyRop(rop, pattern, source, row[x]);
            }
        }
    }
}

}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    CDrawTarget target(hdc);
    if (!target || UsesSource(rop))
        return FALSE;
    Pixel pattern = PixelFromColor(target.Context().BrushColor());
    RECT destination = target.Context().ToSurface(RECT { x, y, x + width, y + height });
    Transfer(target, destination, rop, pattern, [](LONG, LONG, Pixel&) { return true; });
    return TRUE;
}

BOOL StretchBlt(HDC hdc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop)
{
    if (!UsesSource(rop))
        return PatBlt(hdc, x, y, width, height, rop);
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return FALSE;
    CDrawTarget target(hdc, source);
    if (!target)
        return FALSE;
    CDeviceContext& from = target.Source();
    CSurface& sourceSurface = from.Target();
    POINT sourceOrigin = from.ToSurface(sourceX, sourceY);
    RECT destination = target.Context().ToSurface(RECT { x, y, x + width, y + height });
    Pixel pattern = PixelFromColor(target.Context().BrushColor());

    // A copy of the source area, so that overlapping blits within one surface
    // read the pixels as they were.
    std::vector<Pixel> copy(static_cast<std::size_t>(sourceWidth) * static_cast<std::size_t>(sourceHeight), 0);
    std::vector<bool> present(copy.size(), false);
    for (int row = 0; row < sourceHeight; ++row) {
        for (int column = 0; column < sourceWidth; ++column) {
            int sx = sourceOrigin.x + column;
            int sy = sourceOrigin.y + row;
            if (!sourceSurface.Contains(sx, sy))
                continue;
            std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(sourceWidth)
                + static_cast<std::size_t>(column);
            copy[index] = sourceSurface.At(sx, sy) & 0x00FFFFFFu;
            present[index] = true;
        }
    }
    Transfer(target, destination, rop, pattern, [&](LONG dx, LONG dy, Pixel& pixel) {
        // Nearest neighbour: destination pixel centres mapped into the source.
        long column = (static_cast<long>(dx - destination.left) * sourceWidth) / width;
        long row = (static_cast<long>(dy - destination.top) * sourceHeight) / height;
        std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(sourceWidth)
            + static_cast<std::size_t>(column);
        if (!present[index])
            return false;
        pixel = copy[index];
        return true;
    });
    return TRUE;
}

BOOL BitBlt(HDC hdc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    if (!UsesSource(rop))
        return PatBlt(hdc, x, y, width, height, rop);
    return StretchBlt(hdc, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}
