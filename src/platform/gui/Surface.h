// CSurface: a 32-bit pixel buffer, the memory behind the screen, every bitmap
// and every image-list image. Pixels are 0xAARRGGBB words (B, G, R, A bytes in
// memory, the layout of a Windows 32-bit DIB). Drawing writes opaque pixels;
// the alpha byte is read only from surfaces flagged HasAlpha (images loaded
// with transparency).
//
// Rows are top-down unless the surface was made bottom-up for a DIB section
// with a positive height; Row() hides the difference.
#pragma once

#include "platform/gui/WinDefs.h"

#include <cstdint>
#include <vector>

using Pixel = std::uint32_t;

constexpr Pixel PixelFromColor(COLORREF color)
{
    return 0xFF000000u | ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

constexpr COLORREF ColorFromPixel(Pixel pixel)
{
    return ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16);
}

class CSurface {
public:
    enum class Orientation { TopDown, BottomUp };

    CSurface(int width, int height, Orientation orientation = Orientation::TopDown);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    RECT Bounds() const { return RECT { 0, 0, m_width, m_height }; }
    bool HasAlpha() const { return m_hasAlpha; }
    void SetHasAlpha(bool hasAlpha) { m_hasAlpha = hasAlpha; }
    Orientation GetOrientation() const { return m_orientation; }

    Pixel* Row(int y) { return m_pixels.data() + static_cast<std::size_t>(RowIndex(y)) * static_cast<std::size_t>(m_width); }
    const Pixel* Row(int y) const
    {
        return m_pixels.data() + static_cast<std::size_t>(RowIndex(y)) * static_cast<std::size_t>(m_width);
    }
    Pixel At(int x, int y) const { return Row(y)[x]; }
    void Set(int x, int y, Pixel pixel) { Row(y)[x] = pixel; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // The buffer in memory order (what a DIB section exposes).
    Pixel* Bits() { return m_pixels.data(); }
    void Fill(Pixel pixel);
    // Reallocates to a new size; the content is cleared to black.
    void Resize(int width, int height);

private:
    int RowIndex(int y) const { return m_orientation == Orientation::TopDown ? y : m_height - 1 - y; }

    int m_width;
    int m_height;
    Orientation m_orientation;
    bool m_hasAlpha = false;
    std::vector<Pixel> m_pixels;
};
