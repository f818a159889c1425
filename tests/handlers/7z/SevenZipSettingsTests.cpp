// Every 7z choice the compress dialog offers gives an archive the peers read,
// settings nothing can honour are refused, and the decoder memory limit.
#include "handlers/7z/SevenZipTestSupport.h"

#include "handlers/kit/ItemErrors.h"

#include <gtest/gtest.h>

using namespace SevenZipTest;
using HandlerTest::CHandlerLibrary;
using HandlerTest::CUpdateItem;

namespace {

using CProperties = std::vector<std::pair<std::wstring, std::wstring>>;

// A dictionary or word size that is nullopt is not sent at all. A non-empty password is what turns
// on AES256 in DialogProperties.
struct CDialogChoice {
    std::wstring method; // "LZMA", "PPMd", "BZip2"
    int level;
    std::optional<UInt64> dictionary;
    std::optional<UInt32> wordSize;
    bool solid;
    std::wstring password;
    bool encryptHeader;
};

// The pairs the compress driver builds for a 7z choice, in its order.
CProperties DialogProperties(CDialogChoice const& c)
{
    // PPMd takes its two sizes under other names: model memory as "0mem" and order as "0o", where
    // LZMA uses "0d" and "0fb". For example, an LZMA dictionary of 4 MiB becomes {"0d",
    // "4194304B"}.
    bool const ppmd = c.method == L"PPMd";
    CProperties properties { { L"x", std::to_wstring(c.level) }, { L"0", c.method } };
    if (c.dictionary)
        properties.push_back({ ppmd ? L"0mem" : L"0d", std::to_wstring(*c.dictionary) + L"B" });
    if (c.wordSize)
        properties.push_back({ ppmd ? L"0o" : L"0fb", std::to_wstring(*c.wordSize) });
    if (!c.password.empty())
        properties.push_back({ L"em", L"AES256" });
    // "he" and "s" are always sent, even when off, so each choice sets every switch explicitly.
    properties.push_back({ L"he", c.encryptHeader ? L"on" : L"off" });
    properties.push_back({ L"s", c.solid ? L"on" : L"off" });
    return properties;
}

// Each pair becomes "name=value " with a trailing space, so labels concatenate straight into
// failure messages.
std::string Label(CProperties const& properties)
{
    std::string label;
    for (auto const& [name, value] : properties)
        label += WideToUtf8(name) + "=" + WideToUtf8(value) + " ";
    return label;
}

// The dialog's lists: first, default (at level 5) and last entries.
struct CMethodLists {
    std::wstring method;
    std::vector<UInt64> dictionaries;
    // BZip2 has two dictionary entries and no word sizes, so it gets no "0fb" or "0o" pair.
    std::vector<UInt32> wordSizes; // empty: the dialog sends none
};

std::vector<CMethodLists> const& MethodLists()
{
    // Built once on first call and returned by reference, so DialogChoices can iterate it without
    // copies.
    static std::vector<CMethodLists> const lists {
        { L"LZMA", { 64u << 10, 4u << 20, 128u << 20 }, { 8, 32, 273 } },
        { L"PPMd", { 1u << 20, 16u << 20, 1536u << 20 }, { 2, 6, 32 } },
        { L"BZip2", { 100u << 10, 900u << 10 }, {} },
    };
    return lists;
}

std::vector<CDialogChoice> DialogChoices()
{
    std::vector<CDialogChoice> choices;
    for (auto const& lists : MethodLists()) {
        // The word size at index 1 is the default: 32 for LZMA, 6 for PPMd, and none for BZip2.
        std::optional<UInt32> const defaultWord = lists.wordSizes.empty() ? std::nullopt
                                                                            : std::optional<UInt32>(lists.wordSizes[1]);
        UInt64 const defaultDictionary = lists.dictionaries[lists.dictionaries.size() > 2 ? 1 : 1];
        // For each method the choices are: six levels at the default sizes, solid; each
        // dictionary; each word size, non-solid; plain non-solid; encrypted with the header and a
        // non-ASCII password; encrypted with the header plain. That makes 15 for LZMA, 15 for PPMd
        // and 11 for BZip2.
        for (int level : { 0, 1, 3, 5, 7, 9 })
            choices.push_back({ lists.method, level, defaultDictionary, defaultWord, true, L"", false });
        for (UInt64 dictionary : lists.dictionaries)
            choices.push_back({ lists.method, 5, dictionary, defaultWord, true, L"", false });
        for (UInt32 word : lists.wordSizes)
            choices.push_back({ lists.method, 5, defaultDictionary, word, false, L"", false });
        choices.push_back({ lists.method, 5, defaultDictionary, defaultWord, false, L"", false });
        choices.push_back({ lists.method, 5, defaultDictionary, defaultWord, true, L"pass 密码", true });
        choices.push_back({ lists.method, 5, defaultDictionary, defaultWord, false, L"pass", false });
    }
    return choices;
}

// A few items are enough here: what is checked is that every choice is taken
// and gives an archive the peers read.
std::vector<CTreeEntry> SmallTree()
{
    // One folder with a non-ASCII name holds a child, so folder order and names are still
    // exercised.
    return {
        { "text.txt", false, HandlerTest::MakeText(30000, 3), 0644 },
        { "文件夹", true, {}, 0755 },
        { "文件夹/noise.bin", false, HandlerTest::MakeNoise(4000, 4), 0600 },
    };
}

class SevenZipSettings : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_7z.IsLoaded()) << m_7z.Error(); }
    CHandlerLibrary m_7z { "7z" };
};

}

TEST_F(SevenZipSettings, EveryCompressDialogChoiceGivesAnArchiveThePeersRead)
{
    if (!HandlerTest::HaveTool("bsdtar") || !HavePy7zr())
        GTEST_SKIP() << "bsdtar or python3-py7zr missing";
    auto const tree = SmallTree();
    for (auto const& choice : DialogChoices()) {
        CProperties const properties = DialogProperties(choice);
        std::string const label = Label(properties);
        std::optional<std::wstring> const password = choice.password.empty()
            ? std::nullopt
            : std::optional<std::wstring>(choice.password);
        CWritten const written = Write7z(m_7z, UpdateItems(tree), properties, password);
        ASSERT_EQ(written.result, S_OK) << label;
        CTestFolder folder;
        HandlerTest::WriteFileBytes(folder / "ours.7z", written.archive);
        // Unencrypted archives go to bsdtar with -p, so modes are checked. Encrypted ones go to
        // py7zr with modes unchecked, because it keeps only the owner bits.
        if (!password) {
            fs::create_directories(folder / "out");
            CToolResult const result = RunTool({ "bsdtar", "-xpf", "../ours.7z" }, folder / "out");
            ASSERT_EQ(result.exitCode, 0) << label << ": " << result.errors;
            ExpectFolderHoldsTree(folder / "out", tree, label);
        } else if (choice.method != L"PPMd") {
            // bsdtar reads no encrypted 7z; py7zr reads no PPMd.
            auto const extracted = Py7zrExtract(folder / "ours.7z", folder / "out", WideToUtf8(*password));
            ASSERT_EQ(extracted.exitCode, 0) << label << ": " << extracted.output;
            ExpectFolderHoldsTree(folder / "out", tree, label, false);
        }
        CComPtr<IArchiveReader> reader;
        // Every choice is also read back by our own reader, including encrypted PPMd, which
        // neither peer reads.
        ASSERT_EQ(Open7z(m_7z, written.archive, reader, choice.encryptHeader ? password : std::nullopt), S_OK) << label;
        ExpectReaderHoldsTree(reader, tree, label, password);
    }
}

TEST_F(SevenZipSettings, RefusesWhatCannotBeHonoured)
{
    struct Case {
        const char* why;
        CProperties properties;
    } const cases[] = {
        { "ZipCrypto exists only in zip archives", { { L"em", L"ZIPCRYPTO" } } },
        { "a method no 7z writer has", { { L"0", L"Zstd" } } },
        { "level 10", { { L"x", L"10" } } },
        { "a dictionary below 4 KiB", { { L"0", L"LZMA" }, { L"0d", L"1024B" } } },
        { "a dictionary above 1.5 GiB", { { L"0", L"LZMA2" }, { L"0d", L"2048m" } } },
        { "PPMd order 1", { { L"0", L"PPMd" }, { L"0o", L"1" } } },
        { "PPMd order 33", { { L"0", L"PPMd" }, { L"0o", L"33" } } },
        { "PPMd memory below 1 MiB", { { L"0", L"PPMd" }, { L"0mem", L"524288B" } } },
        { "PPMd memory above 1.5 GiB", { { L"0", L"PPMd" }, { L"0mem", L"2048m" } } },
        { "a word size of 1", { { L"0", L"LZMA" }, { L"0fb", L"1" } } },
        { "BZip2 blocks above 900 KB", { { L"0", L"BZip2" }, { L"0d", L"4m" } } },
        { "solid neither on, off nor a size", { { L"s", L"often" } } },
        { "more threads than the writer runs", { { L"mt", L"65" } } },
        { "an unknown name", { { L"qq", L"1" } } },
    };
    // A fresh writer per case keeps one case's properties from carrying into the next. Each set
    // must be refused as a whole with E_INVALIDARG.
    for (auto const& c : cases) {
        CComPtr<IArchiveWriter> writer;
        ASSERT_EQ(m_7z.CreateWriter(writer), S_OK);
        EXPECT_EQ(SetWriterProperties(writer, c.properties), E_INVALIDARG) << c.why;
    }
}

// An archive whose PPMd model is above the decoder memory setting is refused
// item by item as an unsupported method, before anything is allocated. (An
// LZMA dictionary larger than the item needs no more memory than the item.)
TEST_F(SevenZipSettings, DecoderMemoryLimitRefusesLargerModels)
{
    Bytes const data = HandlerTest::MakeText(5000, 1);
    // The model is written with 64 MiB of PPMd memory, so the 16m limit is below it and the 64m
    // limit is equal to it.
    CWritten const written = Write7z(m_7z, { CUpdateItem::File(L"a.txt", data) },
                                     { { L"0", L"PPMd" }, { L"0mem", L"64m" } });
    ASSERT_EQ(written.result, S_OK);
    // Result 1 is expected under 16m and 0 (Ok) under 64m; the data must match exactly when the
    // result is 0.
    for (auto const& [limit, expected] : { std::pair<std::wstring, Int32> { L"16m", 1 }, { L"64m", 0 } }) {
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(m_7z.CreateReader(reader), S_OK);
        // "memuse" has to reach the reader before Open. That is why the reader is created and
        // opened here by hand rather than through Open7z, which makes its own reader.
        ASSERT_EQ(SetWriterProperties(reader, { { L"memuse", limit } }), S_OK);
        UInt64 const maxStart = kMaxStartOffset;
        ASSERT_EQ(reader->Open(HandlerTest::MemoryStream(written.archive), &maxStart, nullptr), S_OK);
        CComPtr<HandlerTest::CMemoryExtractCallback> callback = new HandlerTest::CMemoryExtractCallback;
        ASSERT_EQ(HandlerTest::ExtractAll(reader, false, *callback), S_OK);
        EXPECT_EQ(callback->items[0].result, expected) << WideToUtf8(limit);
        EXPECT_EQ(callback->items[0].data == data, expected == 0) << WideToUtf8(limit);
    }
}
