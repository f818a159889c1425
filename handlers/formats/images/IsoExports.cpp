// The Iso handler library (bin/Cores/Iso.so): iso9660 disc images, read-only.
#include "handlers/formats/images/ImageHandler.h"
#include "handlers/kit/FormatExports.h"

namespace {
CFormatDescription const kIsoFormat {
    L"Iso",
    MakeFormatClassId(0x10),
    L"iso",
    nullptr,
    false,
    false,
    {}, // the volume descriptor "CD001" lies 32 KiB into the image; the reader checks it
    true,
    []() -> IUnknown* { return static_cast<IArchiveReader*>(new CImageHandler(ImageFormat::Iso9660)); },
};
}

KELBRA_EXPORT_FORMAT(kIsoFormat)
