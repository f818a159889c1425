// The compress dialog's value lists: which levels each type offers and which
// it selects, and the dictionary and word-size lists of each method with the
// default each level selects.
#include "operations/CompressOptionList.h"
#include "operations/CompressTypes.h"
#include "resources/StringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<Int64> Values(CCompressOptionList const& list)
{
    std::vector<Int64> values;
    for (auto const& entry : list.Entries())
        values.push_back(entry.value);
    return values;
}

// Returns the text of the entry at `index`, or "(none)" for any index outside 0..Count()-1. So for
// an empty list, the first entry (0), the last entry (Count()-1 = -1) and a Selected() of -1 all
// read "(none)" rather than indexing out of range.
std::wstring Text(CCompressOptionList const& list, int index)
{
    return index >= 0 && index < list.Count() ? std::wstring(list.Entries()[index].text.Ptr()) : L"(none)";
}

// For each offered type, reads its display text through the type table's resource id, finds the
// format record by that text, and checks the level list its levelMask builds and the value of the
// level that list selects.
TEST(CompressTypes, EachOfferedTypeFindsItsFormatRecordByItsText)
{
    // `type` indexes CompressTypeTable(); `levels` is the whole value list in order; `selected` is
    // the value of the selected entry, not its index.
    struct {
        int type;
        std::vector<Int64> levels;
        Int64 selected;
    } const cases[] = {
        { 0, { 0, 1, 3, 5, 7, 9 }, 5 }, // "Zip"
        { 1, { 0, 1, 3, 5, 7, 9 }, 5 }, // "Zip 64"
        { 2, { 0, 1, 3, 5, 7, 9 }, 5 }, // "Zip - BZip2"
        { 3, { 0, 1, 3, 5, 7, 9 }, 5 }, // "7z - LZMA"
        { 5, { 0, 1, 3, 5, 7, 9 }, 5 }, // "7z - BZip2"
        { 6, { 0 }, 0 },                // "Tar": store only
        { 7, { 1, 3, 5, 7, 9 }, 5 },    // "BZip2": no store
        { 8, { 5, 7, 9 }, 5 },          // "GZip"
        { 9, { 0, 1, 3, 5, 7, 9 }, 5 }, // "储存" matches no record: the first one
    };
    for (auto const& entry : cases) {
        // The record is looked up by the loaded text, not by the table index. A text that matches
        // no record therefore still yields a record, with the full six-level list.
        CWideString const text = LoadResString(CompressTypeTable()[static_cast<std::size_t>(entry.type)].textId);
        CCompressOptionList const levels = CCompressOptionList::Levels(FindFormatRecord(text).levelMask);
        EXPECT_EQ(Values(levels), entry.levels) << entry.type;
        // Asserted before Entries() is indexed with it, since a Selected() of -1 would read before
        // the list.
        ASSERT_GE(levels.Selected(), 0) << entry.type;
        EXPECT_EQ(levels.Entries()[levels.Selected()].value, entry.selected) << entry.type;
    }
    // Zip's list is the six levels 0, 1, 3, 5, 7, 9. Index 0 and index 5 therefore check the texts
    // of its lowest and highest level.
    CCompressOptionList const zip = CCompressOptionList::Levels(FindFormatRecord(L"Zip").levelMask);
    EXPECT_EQ(Text(zip, 0), L"复制");
    EXPECT_EQ(Text(zip, 5), L"最小");
}

// Upper- and lower-case names both resolve. An empty name and a name outside the known methods
// both give CompressMethod::None instead of failing.
TEST(CompressTypes, MethodsAreFoundWithoutRegardToCase)
{
    EXPECT_EQ(FindCompressMethod(L"GEMB"), CompressMethod::Gemb);
    EXPECT_EQ(FindCompressMethod(L"GEMB64"), CompressMethod::Gemb64);
    EXPECT_EQ(FindCompressMethod(L"ppmd"), CompressMethod::Ppmd);
    EXPECT_EQ(FindCompressMethod(L""), CompressMethod::None);
    EXPECT_EQ(FindCompressMethod(L"Deflate"), CompressMethod::None);
}

// One row per method and level. `count` is the expected number of entries. `first`, `last` and
// `selected` are compared as Text() renders them, so "(none)" stands for an empty list or no
// selection.
struct CListCase {
    CompressMethod method;
    int level;
    std::size_t count;
    const wchar_t* first;
    const wchar_t* last;
    const wchar_t* selected;
};

// Each method has one fixed dictionary series whose ends do not move with the level; only the
// selected default changes. For example, LZMA selects 1 MB at level 3 and 64 MB at level 9, and
// BZip2 given level -1 selects its first entry.
TEST(CompressOptionList, DictionarySizesAndTheirDefaults)
{
    CListCase const cases[] = {
        { CompressMethod::Lzma, 0, 15, L"64 KB", L"128 MB", L"64 KB" },
        { CompressMethod::Lzma, 3, 15, L"64 KB", L"128 MB", L"1 MB" },
        { CompressMethod::Lzma, 5, 15, L"64 KB", L"128 MB", L"4 MB" },
        { CompressMethod::Lzma, 7, 15, L"64 KB", L"128 MB", L"16 MB" },
        { CompressMethod::Lzma, 9, 15, L"64 KB", L"128 MB", L"64 MB" },
        { CompressMethod::Ppmd, 1, 21, L"1 MB", L"1536 MB", L"4 MB" },
        { CompressMethod::Ppmd, 5, 21, L"1 MB", L"1536 MB", L"16 MB" },
        { CompressMethod::Ppmd, 7, 21, L"1 MB", L"1536 MB", L"64 MB" },
        { CompressMethod::Ppmd, 9, 21, L"1 MB", L"1536 MB", L"192 MB" },
        { CompressMethod::BZip2, 1, 9, L"100 KB", L"900 KB", L"100 KB" },
        { CompressMethod::BZip2, 3, 9, L"100 KB", L"900 KB", L"500 KB" },
        { CompressMethod::BZip2, 5, 9, L"100 KB", L"900 KB", L"900 KB" },
        { CompressMethod::BZip2, -1, 9, L"100 KB", L"900 KB", L"100 KB" }, // no level chosen
        { CompressMethod::Gemb, 1, 1, L"32 KB", L"32 KB", L"32 KB" },
        { CompressMethod::Gemb64, 9, 1, L"64 KB", L"64 KB", L"64 KB" },
        { CompressMethod::Copy, 5, 0, L"(none)", L"(none)", L"(none)" },
        { CompressMethod::None, 5, 0, L"(none)", L"(none)", L"(none)" },
    };
    for (auto const& entry : cases) {
        CCompressOptionList const list = CCompressOptionList::DictionarySizes(entry.method, entry.level);
        // The method is labelled by its enum number plus the level, so a failing row can be told
        // apart in the output.
        std::string const label = std::to_string(static_cast<int>(entry.method)) + " level " + std::to_string(entry.level);
        // ASSERT inside the loop ends the whole test at the first wrong count, so rows after it go
        // unchecked in that run.
        ASSERT_EQ(static_cast<std::size_t>(list.Count()), entry.count) << label;
        EXPECT_EQ(Text(list, 0), entry.first) << label;
        // With a Count() of 0 the index is -1, which Text() renders as "(none)", matching the
        // empty rows.
        EXPECT_EQ(Text(list, list.Count() - 1), entry.last) << label;
        EXPECT_EQ(Text(list, list.Selected()), entry.selected) << label;
    }
    // The LZMA series has 1, 2, 3 MB but no 1.5 MB, and ends where 128 MB is.
    std::vector<Int64> const lzma = Values(CCompressOptionList::DictionarySizes(CompressMethod::Lzma, 5));
    // The first five values pin the start of the series: 64 << 10 = 65536 (64 KB), then whole
    // megabytes from 1 << 20 = 1048576 up to 4 << 20. A 1.5 MB step would have put 1572864 third.
    EXPECT_EQ(std::vector<Int64>(lzma.begin(), lzma.begin() + 5),
              (std::vector<Int64> { 64 << 10, 1 << 20, 2 << 20, 3 << 20, 4 << 20 }));
}

// Same row layout as the dictionary sizes. BZip2 and Copy offer no word sizes, so their lists are
// empty. Gemb and Gemb64 share a first entry of 8 but end at different values.
TEST(CompressOptionList, WordSizesAndTheirDefaults)
{
    CListCase const cases[] = {
        { CompressMethod::Lzma, 5, 12, L"8", L"273", L"32" },
        { CompressMethod::Lzma, 7, 12, L"8", L"273", L"64" },
        { CompressMethod::Ppmd, 3, 15, L"2", L"32", L"4" },
        { CompressMethod::Ppmd, 5, 15, L"2", L"32", L"6" },
        { CompressMethod::Ppmd, 7, 15, L"2", L"32", L"16" },
        { CompressMethod::Ppmd, 9, 15, L"2", L"32", L"32" },
        { CompressMethod::Gemb, 1, 12, L"8", L"258", L"32" }, // Zip fastest
        { CompressMethod::Gemb, 7, 12, L"8", L"258", L"64" },
        { CompressMethod::Gemb, 9, 12, L"8", L"258", L"128" },
        { CompressMethod::Gemb64, 5, 12, L"8", L"257", L"32" },
        { CompressMethod::BZip2, 9, 0, L"(none)", L"(none)", L"(none)" },
        { CompressMethod::Copy, 0, 0, L"(none)", L"(none)", L"(none)" },
    };
    for (auto const& entry : cases) {
        CCompressOptionList const list = CCompressOptionList::WordSizes(entry.method, entry.level);
        std::string const label = std::to_string(static_cast<int>(entry.method)) + " level " + std::to_string(entry.level);
        ASSERT_EQ(static_cast<std::size_t>(list.Count()), entry.count) << label;
        EXPECT_EQ(Text(list, 0), entry.first) << label;
        EXPECT_EQ(Text(list, list.Count() - 1), entry.last) << label;
        EXPECT_EQ(Text(list, list.Selected()), entry.selected) << label;
    }
}

// IndexByValue returns the index of the largest entry not above the requested value. A value below
// every entry (2 against a first entry of 8) falls back to index 0. Only an empty list gives -1.
TEST(CompressOptionList, ChoosingByValueTakesTheLargestEntryNotAbove)
{
    CCompressOptionList const list = CCompressOptionList::WordSizes(CompressMethod::Lzma, 5);
    EXPECT_EQ(CCompressOptionList::IndexByValue(list.Entries(), 100), 7); // 96
    EXPECT_EQ(CCompressOptionList::IndexByValue(list.Entries(), 1000), 11); // 273
    EXPECT_EQ(CCompressOptionList::IndexByValue(list.Entries(), 2), 0) << "none is small enough: the first";
    EXPECT_EQ(CCompressOptionList::IndexByValue(CObjectList<CCompressOption> {}, 5), -1);
}

}
