// Pixel buffer storage.
#include "platform/gui/Surface.h"

#include <algorithm>

// Negative sizes clamp to 0, giving an empty buffer. New pixels are all zero.
CSurface::CSurface(int width, int height, Orientation orientation)
    : m_width(std::max(0, width))
    , m_height(std::max(0, height))
    , m_orientation(orientation)
    , m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0)
{
}

void CSurface::Fill(Pixel pixel) { std::fill(m_pixels.begin(), m_pixels.end(), pixel); }

// Old content is dropped. Resize(-5, 10) gives a 0×10 surface with no pixels.
void CSurface::Resize(int width, int height)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_pixels.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0);
}
