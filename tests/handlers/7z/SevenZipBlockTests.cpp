// How the writer shares files out into solid blocks as it streams them into
// the coders: programs and other files never share a block; with one thread a
// tree that mixes them makes one block of each kind, not a block at every
// change of kind; with more threads the files are spread over blocks coded
// side by side, and the packed streams held aside meanwhile (in memory, then
// on disk) all reach the archive whole.
#include "handlers/7z/SevenZipTestSupport.h"

#include "core/PropValue.h"
#include "engine/contract/ItemProperty.h"
#include "handlers/kit/PropertyValues.h"

#include <gtest/gtest.h>

#include <set>

using namespace SevenZipTest;
using HandlerTest::CHandlerLibrary;

namespace {

// Programs and texts taking turns, then noise: packed, each noise file is
// larger than what a folder held aside keeps in memory.
std::vector<CTreeEntry> MixedTree()
{
    std::vector<CTreeEntry> tree;
    for (unsigned i = 0; i < 12; ++i) {
        tree.push_back({ "mix/tool" + std::to_string(i), false, X86Program(200000 + i * 1000), 0755 });
        tree.push_back({ "mix/text" + std::to_string(i) + ".txt", false, HandlerTest::MakeText(200000 + i * 100, i), 0644 });
    }
    for (unsigned i = 0; i < 4; ++i)
        tree.push_back({ "noise/n" + std::to_string(i) + ".bin", false, HandlerTest::MakeNoise(1500000, i), 0644 });
    return tree;
}

std::vector<CTreeEntry> TextTree()
{
    std::vector<CTreeEntry> tree;
    for (unsigned i = 0; i < 6; ++i)
        tree.push_back({ "doc" + std::to_string(i) + ".txt", false, HandlerTest::MakeText(200000, 50 + i), 0644 });
    return tree;
}

}

TEST(SevenZipBlocks, StreamedFilesComeBackWhateverTheThreadsAndTheMixOfKinds)
{
    CHandlerLibrary const library { "7z" };
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    auto const mixed = MixedTree();
    auto const texts = TextTree();
    struct CCase {
        const char* why;
        std::vector<CTreeEntry> const& tree;
        std::wstring threads;
        std::wstring solid;
        std::optional<std::size_t> folders; // how many folders the files must make
    } const cases[] = {
        { "one thread: one block of programs, one of the rest", mixed, L"1", L"on", 2 },
        { "two threads: programs and the rest side by side", mixed, L"2", L"on", 2 },
        { "three threads, blocks closed at 1 MiB", mixed, L"3", L"1m", std::nullopt },
        { "one thread codes texts in one block", texts, L"1", L"on", 1 },
        { "three threads share the texts out", texts, L"3", L"on", 3 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.why);
        CWritten const written = Write7z(library, UpdateItems(c.tree),
                                         { { L"0", L"LZMA2" }, { L"x", L"1" }, { L"mt", c.threads }, { L"s", c.solid } });
        ASSERT_EQ(written.result, S_OK);
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(Open7z(library, written.archive, reader), S_OK);
        auto const items = ListItems(reader);
        std::set<UInt64> programBlocks;
        std::set<UInt64> otherBlocks;
        for (std::size_t i = 0; i < items.size(); ++i) {
            CPropValue value;
            ASSERT_EQ(reader->GetItemProperty(static_cast<UInt32>(i), kpidBlock, &value), S_OK);
            auto const block = PropGetNumber(value);
            ASSERT_TRUE(block) << WideToUtf8(items[i].path);
            bool const program = items[i].path.find(L"tool") != std::wstring::npos;
            (program ? programBlocks : otherBlocks).insert(*block);
        }
        for (UInt64 block : programBlocks)
            EXPECT_EQ(otherBlocks.count(block), 0u) << "block " << block << " mixes programs and other files";
        if (c.folders) {
            EXPECT_EQ(programBlocks.size() + otherBlocks.size(), *c.folders);
        }
        ExpectReaderHoldsTree(reader, c.tree, c.why);

        if (&c.tree == &mixed && HandlerTest::HaveTool("bsdtar")) {
            CTestFolder folder;
            HandlerTest::WriteFileBytes(folder / "ours.7z", written.archive);
            fs::create_directories(folder / "bsdtar");
            CToolResult const result = RunTool({ "bsdtar", "-xpf", "../ours.7z" }, folder / "bsdtar");
            ASSERT_EQ(result.exitCode, 0) << result.errors;
            ExpectFolderHoldsTree(folder / "bsdtar", c.tree, std::string("bsdtar ") + c.why);
        }
    }
}
