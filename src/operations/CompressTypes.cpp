// The compress dialog's type, method and format tables.
#include "operations/CompressTypes.h"

#include <iterator>

namespace {

// The position in this table is the type index the header's constants use. Entries 3 to 5 are the
// 7z types, and from entry 6 on the method name is empty.
const CCompressTypeEntry kTypes[] = {
    { 20049, L"Zip", L"GEMB", L"zip", false },  { 20050, L"Zip", L"GEMB64", L"zip", false },
    { 20051, L"Zip", L"BZip2", L"zip", false }, { 20052, L"7z", L"LZMA", L"7z", true },
    { 20053, L"7z", L"PPMd", L"7z", true },     { 20054, L"7z", L"BZip2", L"7z", true },
    { 20055, L"Tar", L"", L"tar", false },      { 20056, L"BZip2", L"", L"bz2", false },
    { 20057, L"GZip", L"", L"gz", false },      { 20058, L"Zip", L"", L"zip", false },
    { 20059, L"Zip", L"", L"zip", false },
};

// In the order of CompressMethod.
const wchar_t* const kMethodNames[] = { L"Copy", L"LZMA", L"PPMd", L"BZip2", L"Gemb", L"Gemb64" };

constexpr UInt32 kEveryLevel = 0x2AB; // 0, 1, 3, 5, 7, 9

const CCompressFormatRecord kRecords[] = {
    { L"", kEveryLevel },       { L"7z", kEveryLevel }, { L"Zip", kEveryLevel },
    { L"Tar", 0x001 },          { L"BZip2", 0x2AA },    { L"GZip", 0x2A0 },
};

}

std::span<const CCompressTypeEntry> CompressTypeTable() { return kTypes; }

CompressMethod FindCompressMethod(CWideString const& name)
{
    // The index cast to CompressMethod works only because kMethodNames follows the enum's order
    // from Copy = 0.
    for (std::size_t i = 0; i < std::size(kMethodNames); ++i) {
        // An empty name never matches any entry and yields None.
        if (!name.IsEmpty() && name.CompareNoCase(kMethodNames[i]) == 0)
            return static_cast<CompressMethod>(i);
    }
    return CompressMethod::None;
}

CCompressFormatRecord const& FindFormatRecord(CWideString const& typeText)
{
    // Only the first two characters are compared. A type text starting "7z" finds the 7z record,
    // and "GZip" and "Zip" differ already in their first two characters.
    CWideString const start = typeText.Left(2);
    for (auto const& record : kRecords) {
        if (record.name[0] != L'\0' && start == CWideString(record.name).Left(2))
            return record;
    }
    return kRecords[0];
}
