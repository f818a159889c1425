// PNG decoding and encoding.
#include "platform/gui/Png.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace {

// Images larger than this on a side are refused: embedded images are icons and
// bitmaps of a few hundred pixels; the bound keeps a broken file from asking
// for gigabytes.
constexpr png_uint_32 kMaxImageSide = 8192;

}

std::shared_ptr<CSurface> DecodePng(std::span<const std::uint8_t> data)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    // This call reads only the header, so a non-PNG or damaged header fails before any pixels are
    // allocated.
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return nullptr;
    // The size is checked before the surface is allocated, and the zero-size case is refused too.
    if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide || image.height > kMaxImageSide) {
        png_image_free(&image);
        return nullptr;
    }
    bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // The alpha flag is saved first, because setting the format asks libpng to convert every input
    // to 8-bit BGRA, which always includes alpha.
    image.format = PNG_FORMAT_BGRA;
    auto surface = std::make_shared<CSurface>(static_cast<int>(image.width), static_cast<int>(image.height));
    // Rows are written width × 4 bytes apart into the surface's pixel memory.
    if (!png_image_finish_read(&image, nullptr, surface->Bits(), static_cast<png_int_32>(image.width * 4), nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    surface->SetHasAlpha(hasAlpha);
    return surface;
}

bool WritePng(const CSurface& surface, const std::string& path)
{
    if (surface.Width() <= 0 || surface.Height() <= 0)
        return false;
    // Three bytes per pixel: red, green and blue are taken from bits 16, 8 and 0, and alpha is
    // dropped.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(surface.Width()) * static_cast<std::size_t>(surface.Height()) * 3);
    std::size_t at = 0;
    for (int y = 0; y < surface.Height(); ++y) {
        const Pixel* row = surface.Row(y);
        for (int x = 0; x < surface.Width(); ++x) {
            rows[at++] = static_cast<std::uint8_t>((row[x] >> 16) & 0xFF);
            rows[at++] = static_cast<std::uint8_t>((row[x] >> 8) & 0xFF);
            rows[at++] = static_cast<std::uint8_t>(row[x] & 0xFF);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface.Width());
    image.height = static_cast<png_uint_32>(surface.Height());
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 lets libpng derive the stride from the width and the RGB format.
    return png_image_write_to_file(&image, path.c_str(), 0, rows.data(), 0, nullptr) != 0;
}
