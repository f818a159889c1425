// The read-ahead of zip extraction: the ring its items' memory comes from, and
// whole runs in which items decoded by the calling thread, items decoded on
// workers and items streamed past the in-memory limit follow each other, with
// one refused output among them. Each item must reach the callback in order,
// with its own bytes, whichever thread decoded it.
#include "ZipTestSupport.h"

#include "handlers/formats/zip/ZipRing.h"

#include <gtest/gtest.h>

using namespace ZipTest;

namespace {

// One step of a ring scenario: take `size` bytes (expecting the region at
// `offset`, or none at all), or give back the oldest region.
struct CRingStep {
    enum class Kind { Take, Release } kind;
    std::size_t size;
    std::optional<std::size_t> offset; // none: the region must not fit
};

struct CRingCase {
    const char* name;
    std::size_t capacity;
    std::vector<CRingStep> steps;
};

CRingStep Take(std::size_t size, std::optional<std::size_t> offset) { return { CRingStep::Kind::Take, size, offset }; }
CRingStep Release() { return { CRingStep::Kind::Release, 0, std::nullopt }; }

std::vector<CRingCase> const kRingCases = {
    { "FillsInOrderThenRefuses", 100, { Take(40, 0), Take(40, 40), Take(30, std::nullopt), Take(20, 80) } },
    { "TooLargeForTheRing", 100, { Take(101, std::nullopt), Take(100, 0) } },
    // Freed space at the front is used once the end is too short...
    { "WrapsToTheFront", 100, { Take(40, 0), Take(40, 40), Release(), Take(30, 0), Take(10, 30), Take(1, std::nullopt) } },
    // ...but never past the oldest region still held.
    { "WrappedStopsAtTheOldest", 100, { Take(50, 0), Take(30, 50), Release(), Take(40, 0), Take(11, std::nullopt), Take(10, 40) } },
    { "EmptyRingStartsAtTheFront", 100, { Take(60, 0), Take(30, 60), Release(), Release(), Take(70, 0) } },
    // Empty items still take a byte, so that regions never coincide.
    { "ZeroSizeTakesOneByte", 3, { Take(0, 0), Take(0, 1), Take(0, 2), Take(0, std::nullopt) } },
    // The end region is free again only once everything before it is.
    { "ReleaseFollowsTakeOrder", 100, { Take(30, 0), Take(30, 30), Take(30, 60), Release(), Take(40, std::nullopt),
                                        Take(30, 0), Release(), Release(), Take(40, 30) } },
};

class ZipRingScenario : public testing::TestWithParam<CRingCase> { };

TEST_P(ZipRingScenario, HandsOutRegionsFirstInFirstOut)
{
    CRingCase const& scenario = GetParam();
    CZipRing ring(scenario.capacity);
    UInt8* base = nullptr;
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
        CRingStep const& step = scenario.steps[i];
        if (step.kind == CRingStep::Kind::Release) {
            ring.ReleaseOldest();
            continue;
        }
        std::span<UInt8> const region = ring.Take(step.size);
        if (!step.offset) {
            EXPECT_TRUE(region.empty()) << "step " << i;
            continue;
        }
        ASSERT_FALSE(region.empty()) << "step " << i;
        if (!base)
            base = region.data() - *step.offset;
        EXPECT_EQ(static_cast<std::size_t>(region.data() - base), *step.offset) << "step " << i;
        EXPECT_EQ(region.size(), std::max<std::size_t>(step.size, 1)) << "step " << i;
        std::fill(region.begin(), region.end(), static_cast<UInt8>(i)); // the memory is really there
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipRingScenario, testing::ValuesIn(kRingCases),
                         [](testing::TestParamInfo<CRingCase> const& test) { return std::string(test.param.name); });

// Sizes on both sides of the worker threshold (64 KiB) and of the in-memory
// limit (16 MiB), an empty item, and incompressible data stored as it is.
CCorpus MixedCorpus()
{
    CCorpus corpus;
    for (unsigned i = 0; i < 24; ++i)
        corpus.files["a/small" + std::to_string(i) + ".txt"] = MakeText(500 + i * 700, i);
    for (unsigned i = 0; i < 6; ++i)
        corpus.files["b/medium" + std::to_string(i) + ".txt"] = MakeText((64u << 10) + i * 90000, 30 + i);
    corpus.files["c/empty.txt"] = {};
    corpus.files["c/noise.bin"] = MakeNoise(300000, 7);
    corpus.files["d/huge.txt"] = MakeText((16u << 20) + 3000, 41);
    for (unsigned i = 0; i < 20; ++i)
        corpus.files["e/after" + std::to_string(i) + ".txt"] = MakeText(i % 2 ? 100000 + i * 1000 : 900 + i, 60 + i);
    return corpus;
}

TEST(ZipReadAhead, EveryItemArrivesInOrderWithItsOwnBytes)
{
    CTestFolder temp;
    CCorpus const corpus = MixedCorpus();
    CComPtr<CMemoryUpdateCallback> writer(new CMemoryUpdateCallback);
    for (auto const& [path, data] : corpus.files)
        writer->items.push_back(CUpdateItem::File(ProgramPath(path), data));
    auto const archive = temp / "mixed.zip";
    ASSERT_EQ(WriteZip(archive, *writer, { { L"x", PropNumber(1) } }), S_OK);
    ExpectHoldsCorpus(archive, corpus);
    if (HaveTool("unzip")) {
        auto const run = RunTool({ "unzip", "-tq", archive.string() });
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }

    // One refused output among the items decoded ahead: that item is skipped,
    // the ones after it still get their bytes.
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenReader(ZipLibrary(), OpenFileStream(archive), reader), S_OK);
    UInt32 count = 0;
    ASSERT_EQ(reader->GetItemCount(&count), S_OK);
    auto const refused = FindItem(reader, ProgramPath("b/medium2.txt"));
    ASSERT_TRUE(refused);
    CComPtr<CMemoryExtractCallback> callback(new CMemoryExtractCallback);
    callback->refuse = { *refused };
    ASSERT_EQ(ExtractAll(reader, false, *callback), S_OK);
    // Each item's calls come together and in index order.
    ASSERT_EQ(callback->calls.size(), 3u * count);
    for (UInt32 i = 0; i < count; ++i) {
        EXPECT_EQ(callback->calls[3 * i], "GetStream " + std::to_string(i));
        EXPECT_EQ(callback->calls[3 * i + 1].rfind("Prepare ", 0), 0u) << callback->calls[3 * i + 1];
        EXPECT_EQ(callback->calls[3 * i + 2], "Result 0") << "item " << i;
    }
    EXPECT_EQ(callback->items[*refused].askMode, static_cast<Int32>(AskMode::Skip));
    EXPECT_TRUE(callback->items[*refused].data.empty());
    for (auto const& [path, data] : corpus.files) {
        auto const index = FindItem(reader, ProgramPath(path));
        ASSERT_TRUE(index) << path;
        if (*index != *refused) {
            EXPECT_TRUE(callback->items[*index].data == data) << path;
        }
    }
}

}
