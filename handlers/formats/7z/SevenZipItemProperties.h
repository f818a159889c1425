// The item properties of a 7z archive's files as the program reads them.
#pragma once

#include "handlers/formats/7z/SevenZipDatabase.h"
#include "platform/base/PropVariant.h"

#include <string>

namespace SevenZip {

// The program's path of a stored name: '\' separators, no trailing one.
std::wstring ItemPath(std::wstring const& stored);
// The attributes in the program's form (Windows bits, POSIX mode in the high half).
UInt32 ItemAttributes(CFileItem const& file);
bool IsSymbolicLink(CFileItem const& file);
// "LZMA2", "PPMD", "LZMA2 7zAES", "BCJ LZMA2": the coders of a folder from
// the one that gives its output towards the packed streams.
std::wstring MethodText(CFolder const& folder);
// The dictionary (LZMA, LZMA2) or model memory (PPMd) of a folder's main coder.
std::optional<UInt64> DictionarySize(CFolder const& folder);

HRESULT FileProperty(CDatabase const& database, std::size_t index, PROPID id, PROPVARIANT* value);

}
