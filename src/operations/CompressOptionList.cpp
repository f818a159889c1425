// The rules that fill the compress dialog's level, dictionary and word-size
// lists.
#include "operations/CompressOptionList.h"

#include "resources/StringTable.h"

#include <cwchar>
#include <iterator>

namespace {

constexpr Int64 kKilobyte = 1024;
constexpr Int64 kMegabyte = 1024 * kKilobyte;

// A level and the string id of its text in the level list.
struct CLevelText {
    int level;
    UINT textId;
};
// Levels 2, 4, 6 and 8 have no entry.
const CLevelText kLevelTexts[] = { { 0, 50052 }, { 1, 50053 }, { 3, 50054 }, { 5, 50055 }, { 7, 50056 }, { 9, 50057 } };

// These tables are in ascending order, which IndexByValue relies on to find the largest entry not
// above a wanted value.
const int kLzmaWordSizes[] = { 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256, 273 };
const int kPpmdOrders[] = { 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32 };
const int kGembWordSizes[] = { 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256, 258 };
const int kGemb64WordSizes[] = { 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256, 257 };

CWideString Decimal(Int64 value)
{
    // 24 wide characters hold any 64-bit value, including its sign.
    wchar_t buffer[24];
    std::swprintf(buffer, std::size(buffer), L"%lld", static_cast<long long>(value));
    return CWideString(buffer);
}

// The sizes 2^e and 1.5 × 2^e for e = 20 .. 30 (without 1.5 MB), up to `limit`.
template<typename Add>
void AddSizeSeries(Int64 limit, Add add)
{
    // Sizes come out ascending, because 1.5 × 2^e is always below 2^(e+1). Example with a limit of
    // 128 MB: e=20 adds 1 MB, e=21 adds 2 MB and 3 MB, and so on up to e=27, which adds 128 MB but
    // skips 192 MB; e=28 to 30 add nothing.
    for (int e = 20; e <= 30; ++e) {
        Int64 const size = Int64 { 1 } << e;
        if (size <= limit)
            add(size);
        // The e > 20 test is what leaves out 1.5 MB.
        if (e > 20 && size + size / 2 <= limit)
            add(size + size / 2);
    }
}

// Level -1 (no level chosen) falls through to the smallest size, 64 KB. The other default
// functions likewise give their lowest value for -1.
Int64 LzmaDictionaryDefault(int level)
{
    if (level >= 9)
        return 64 * kMegabyte;
    if (level >= 7)
        return 16 * kMegabyte;
    if (level >= 5)
        return 4 * kMegabyte;
    if (level >= 3)
        return kMegabyte;
    return 64 * kKilobyte;
}

Int64 PpmdMemoryDefault(int level)
{
    if (level >= 9)
        return 192 * kMegabyte;
    if (level >= 7)
        return 64 * kMegabyte;
    if (level >= 5)
        return 16 * kMegabyte;
    return 4 * kMegabyte;
}

// The comparisons run upward here. Levels below 3 give 100 KB, levels 3 and 4 give 500 KB, and
// level 5 or more gives 900 KB.
Int64 BZip2BlockDefault(int level)
{
    if (level < 3)
        return 100 * kKilobyte;
    if (level < 5)
        return 500 * kKilobyte;
    return 900 * kKilobyte;
}

int PpmdOrderDefault(int level)
{
    if (level >= 9)
        return 32;
    if (level >= 7)
        return 16;
    if (level >= 5)
        return 6;
    return 4;
}

}

CWideString DictionarySizeText(Int64 size)
{
    // The zero test keeps 0 from printing as "0 MB"; it prints "0 B" instead. Example: 102400 is
    // not a multiple of 1 MB but is 100 × 1024, so it prints "100 KB".
    if (size != 0 && size % kMegabyte == 0)
        return Decimal(size / kMegabyte) + L" MB";
    if (size != 0 && size % kKilobyte == 0)
        return Decimal(size / kKilobyte) + L" KB";
    return Decimal(size) + L" B";
}

void CCompressOptionList::Add(CWideString const& text, Int64 value) { m_entries.Add(CCompressOption { text, value }); }

int CCompressOptionList::IndexByValue(CObjectList<CCompressOption> const& entries, Int64 wanted)
{
    // Scanning backward returns the last entry whose value is not above `wanted`; with ascending
    // values, that is the largest such entry. Example: word sizes with wanted = 40 give the entry
    // 32.
    for (int i = entries.Count() - 1; i >= 0; --i) {
        if (entries[i].value <= wanted)
            return i;
    }
    // When `wanted` is below every entry, the first entry is selected.
    return entries.IsEmpty() ? -1 : 0;
}

CCompressOptionList CCompressOptionList::Levels(UInt32 levelMask)
{
    CCompressOptionList list;
    int selected = -1;
    for (auto const& entry : kLevelTexts) {
        // Bit n of the mask offers level n. Levels come in ascending order, so the last offered
        // level up to 5 ends up selected.
        if ((levelMask >> entry.level) & 1) {
            list.Add(LoadResString(entry.textId), entry.level);
            if (entry.level <= 5)
                selected = list.Count() - 1;
        }
    }
    // If the mask offers only levels above 5 (say 7 and 9), `selected` is still -1 here and entry
    // 0 (level 7) is chosen. -1 survives only for an empty list.
    list.m_selected = selected >= 0 || list.m_entries.IsEmpty() ? selected : 0;
    return list;
}

CCompressOptionList CCompressOptionList::DictionarySizes(CompressMethod method, int level)
{
    CCompressOptionList list;
    auto const addSize = [&list](Int64 size) { list.Add(DictionarySizeText(size), size); };
    switch (method) {
    case CompressMethod::Lzma:
        addSize(64 * kKilobyte);
        // LZMA offers 64 KB, then the series from 1 MB to 128 MB.
        AddSizeSeries(128 * kMegabyte, addSize);
        list.SelectByValue(LzmaDictionaryDefault(level));
        break;
    case CompressMethod::Ppmd:
        // The limit of 2048 MB − 1 excludes 2 GB but keeps e=30's 1 GB and 1536 MB.
        AddSizeSeries(2048 * kMegabyte - 1, addSize);
        list.SelectByValue(PpmdMemoryDefault(level));
        break;
    case CompressMethod::BZip2:
        // BZip2 offers 100 KB to 900 KB in steps of 100 KB, which covers every BZip2BlockDefault
        // value exactly.
        for (int hundreds = 1; hundreds <= 9; ++hundreds)
            addSize(hundreds * 100 * kKilobyte);
        list.SelectByValue(BZip2BlockDefault(level));
        break;
    case CompressMethod::Gemb:
    case CompressMethod::Gemb64:
        // A single fixed size that is selected directly; the level plays no part.
        addSize((method == CompressMethod::Gemb ? 32 : 64) * kKilobyte);
        list.m_selected = 0;
        break;
    case CompressMethod::Copy:
    // Copy and None leave the list empty, so Selected() stays -1.
    case CompressMethod::None: break;
    }
    return list;
}

CCompressOptionList CCompressOptionList::WordSizes(CompressMethod method, int level)
{
    CCompressOptionList list;
    auto const addAll = [&list](auto const& sizes) {
        for (int size : sizes)
            list.Add(Decimal(size), size);
    };
    // 32 below level 7, 64 from level 7 up; level -1 gets 32.
    int const usual = level < 7 ? 32 : 64;
    switch (method) {
    case CompressMethod::Lzma:
        addAll(kLzmaWordSizes);
        list.SelectByValue(usual);
        break;
    case CompressMethod::Ppmd:
        addAll(kPpmdOrders);
        list.SelectByValue(PpmdOrderDefault(level));
        break;
    case CompressMethod::Gemb:
    case CompressMethod::Gemb64:
        if (method == CompressMethod::Gemb)
            addAll(kGembWordSizes);
        else
            addAll(kGemb64WordSizes);
        // Only level 9 and above moves these methods to 128.
        list.SelectByValue(level >= 9 ? 128 : usual);
        break;
    case CompressMethod::Copy:
    case CompressMethod::BZip2:
    // BZip2 has no word-size list.
    case CompressMethod::None: break;
    }
    return list;
}
