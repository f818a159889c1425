// PNG images to and from surfaces (libpng's simplified interface).
#pragma once

#include "platform/gui/Surface.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// Decodes a PNG held in memory; null when the data is not a readable PNG or
// too large. The surface keeps the image's transparency when it has any.
std::shared_ptr<CSurface> DecodePng(std::span<const std::uint8_t> data);
// Writes the surface as an opaque RGB PNG file.
bool WritePng(const CSurface& surface, const std::string& path);
