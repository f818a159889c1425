// The item properties a zip reader answers (path, folder, sizes, attributes,
// times, encryption, CRC, method text, host system, comment) and the mapping of
// stored attributes onto the program's: the Windows bits (0x10 folder, 0x1
// read-only, 0x80 normal when nothing else is set) in the low half, and for
// items made on POSIX systems the st_mode in the high 16 bits.
#pragma once

#include "handlers/formats/zip/ZipItem.h"
#include "platform/base/PropVariant.h"

#include <string>

namespace Zip {

HRESULT GetItemProperty(CZipItem const& item, PROPID id, UINT codePage, PROPVARIANT* value);

UInt32 ItemAttributes(CZipItem const& item);
// "Deflate", "AES-256 Deflate", "ZipCrypto Store", ...
std::wstring MethodText(CZipItem const& item);

}
