// The Zstd handler library: Zstandard files (and .tzst, a tar inside) as one
// item, read frame by frame (skippable frames passed over, every content
// checksum verified) and written as one frame with a checksum. The level "x"
// goes from 1 to 9 over zstd's levels 1 to 19 (3, zstd's default, without
// one); "mt" is the number of libzstd's workers.
#include "handlers/formats/wholefile/WholeFileHandler.h"
#include "handlers/kit/FormatExports.h"

#include <algorithm>

namespace {

constexpr UInt8 kZstdSignature[] = { 0x28, 0xB5, 0x2F, 0xFD };

// A frame, or a skippable frame (magic 0x184D2A50 to 0x184D2A5F, little-endian).
bool IsZstdStart(const UInt8* bytes)
{
    bool const skippable = (bytes[0] & 0xF0) == 0x50 && bytes[1] == 0x2A && bytes[2] == 0x4D && bytes[3] == 0x18;
    return skippable || std::equal(std::begin(kZstdSignature), std::end(kZstdSignature), bytes);
}

CWholeFileFormat const kZstdStream { Codec::EMethod::Zstd, L"Zstd", L"zstd", sizeof(kZstdSignature), IsZstdStart, 3,
                                     nullptr };

CFormatDescription const kZstdFormat {
    L"Zstd",
    MakeFormatClassId(0x08),
    L"zst tzst",
    L"* .tar",
    true,
    true,
    kZstdSignature,
    true,
    []() -> IUnknown* { return static_cast<IArchiveReader*>(new CWholeFileHandler(kZstdStream)); },
};

}

KELBRA_EXPORT_FORMAT(kZstdFormat)
