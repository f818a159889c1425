// CRasterizer: pixel operations on a surface, each clipped to a region (both in
// surface coordinates). The GDI functions translate their arguments and call
// these; nothing here knows about device contexts.
#pragma once

#include "platform/gui/Region.h"
#include "platform/gui/Surface.h"

#include <cstdint>

class CRasterizer {
public:
    CRasterizer(CSurface& surface, const CRegion& clip)
        : m_surface(surface)
        , m_clip(clip)
    {
    }

    void FillRect(const RECT& rect, Pixel pixel);
    void FillRegion(const CRegion& region, Pixel pixel);
    void InvertRect(const RECT& rect);
    void SetPixel(int x, int y, Pixel pixel);
    bool IsInside(int x, int y) const { return m_clip.Contains(x, y); }
    // A line from a towards b, b itself excluded (LineTo draws that way).
    // width > 1 draws a square brush of that size centred on the line; style
    // is a PS_* value (dashes and dots for one-pixel pens).
    void Line(POINT a, POINT b, Pixel pixel, int width, int style);
    // Inverts every other pixel along the rectangle's border (focus rectangles).
    void DottedInvertFrame(const RECT& rect);
    // Blends a colour through an 8-bit coverage mask (anti-aliased glyphs):
    // each channel moves from the surface value towards the colour by
    // coverage/255.
    void BlendMask(int x, int y, const std::uint8_t* coverage, int width, int height, int pitch, Pixel pixel);

private:
    void Plot(int x, int y, Pixel pixel, int width);

    CSurface& m_surface;
    const CRegion& m_clip;
};

// The blend used for text and image lists: a + (b − a) × weight / 255 per
// channel, rounded to nearest.
Pixel BlendPixels(Pixel a, Pixel b, unsigned weight);
