// The entry points of Zip.so.
#include "handlers/formats/zip/ZipHandler.h"
#include "handlers/kit/FormatExports.h"

namespace {

constexpr UInt8 kSignature[] = { 'P', 'K', 0x03, 0x04 };

// Files that are zip archives under another name are listed so that they open
// by extension; the program associates itself only with what it was asked to.
CFormatDescription const kZipFormat {
    L"Zip",
    MakeFormatClassId(0x01),
    L"zip jar xpi apk odt ods odp docx xlsx pptx epub",
    nullptr,
    true,
    false,
    kSignature,
    true,
    []() -> IUnknown* { return static_cast<IArchiveReader*>(new CZipHandler); },
};

}

KELBRA_EXPORT_FORMAT(kZipFormat)
