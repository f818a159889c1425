// The Ar handler library (bin/Cores/Ar.so): ar archives and the Debian packages
// built on them, read-only. A package's members (control.tar.*, data.tar.*)
// open as archives of their own.
#include "handlers/formats/images/ImageHandler.h"
#include "handlers/kit/FormatExports.h"

namespace {
constexpr UInt8 kArSignature[] = { '!', '<', 'a', 'r', 'c', 'h', '>', '\n' };

CFormatDescription const kArFormat {
    L"Ar",
    MakeFormatClassId(0x12),
    L"ar deb",
    nullptr,
    false,
    false,
    kArSignature,
    true,
    []() -> IUnknown* { return static_cast<IArchiveReader*>(new CImageHandler(ImageFormat::Ar)); },
};
}

KELBRA_EXPORT_FORMAT(kArFormat)
