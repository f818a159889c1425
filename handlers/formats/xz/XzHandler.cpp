// The Xz handler library: .xz files (and .txz, a tar inside) as one item, read
// whole with every check verified and written with xz's presets, the level
// "x" being the preset (6 without one, as xz) and "mt" the number of blocks
// compressed at once.
#include "handlers/codecs/xz/XzIndexReader.h"
#include "handlers/formats/wholefile/WholeFileHandler.h"
#include "handlers/kit/FormatExports.h"

#include <algorithm>

namespace {

constexpr UInt8 kXzSignature[] = { 0xFD, '7', 'z', 'X', 'Z', 0x00 };

bool IsXzStart(const UInt8* bytes)
{
    return std::equal(std::begin(kXzSignature), std::end(kXzSignature), bytes);
}

// The indexes at the end of the file tell the size of the data.
CWholeFileFormat const kXzStream { Codec::EMethod::Xz, L"LZMA2", L"xz", sizeof(kXzSignature), IsXzStart, 6,
                                   Codec::ReadXzDecodedSize };

CFormatDescription const kXzFormat {
    L"Xz",
    MakeFormatClassId(0x07),
    L"xz txz",
    L"* .tar",
    true,
    true,
    kXzSignature,
    true,
    []() -> IUnknown* { return static_cast<IArchiveReader*>(new CWholeFileHandler(kXzStream)); },
};

}

KELBRA_EXPORT_FORMAT(kXzFormat)
