// The Cpio handler library (bin/Cores/Cpio.so): cpio archives, read-only.
#include "handlers/formats/images/ImageHandler.h"
#include "handlers/kit/FormatExports.h"

namespace {
// "0707" begins the newc, crc and odc headers; the older binary form has no text
// magic, and the reader recognises it by its own test.
constexpr UInt8 kCpioSignature[] = { '0', '7', '0', '7' };

CFormatDescription const kCpioFormat {
    L"Cpio",
    MakeFormatClassId(0x11),
    L"cpio",
    nullptr,
    false,
    false,
    kCpioSignature,
    true,
    []() -> IUnknown* { return static_cast<IArchiveReader*>(new CImageHandler(ImageFormat::Cpio)); },
};
}

KELBRA_EXPORT_FORMAT(kCpioFormat)
