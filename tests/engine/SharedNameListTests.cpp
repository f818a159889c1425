/*
 * Tests the reader of shared name lists: a named mapping of 16-bit characters that starts with a 0
 * and ends each name with a 0, plus a named event that the reader sets once it has taken the
 * names. CNameListWriter plays the other program: it creates and fills the mapping and only then
 * creates the event. Tests pass the reader a "mapping:bytes:event" argument, either through
 * ParseArchiveCommand with -i# or -ai#, or directly through ReadError. One test writes from a
 * thread. Another starts a child process that reruns ChildWritesNames under an environment role,
 * and the parent polls until the child's event exists before reading.
 */
#include "engine/ArchiveCommandLine.h"
#include "engine/ArchiveCommandLineException.h"
#include "engine/SharedNameList.h"
#include "platform/system/FileMapping.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

namespace {

using EngineTest::Utf8;
using EngineTest::Wide;

// Names unique to this process and call, so parallel runs never meet.
std::string UniqueName(const char* what)
{
    // The pid separates processes, and this atomic counter separates calls within one process,
    // even calls from different threads.
    static std::atomic<int> counter { 0 };
    return std::string("kelbra-engine-test-") + std::to_string(getpid()) + "-" + what + "-"
        + std::to_string(counter++);
}

// The mapping's contents: 16-bit characters, a 0 first, each name followed by 0.
std::vector<UInt16> Encode(std::vector<std::wstring> const& names)
{
    // The leading 0 is the marker the reader checks first; without it the read fails with
    // "Incorrect mapping data".
    std::vector<UInt16> out { 0 };
    for (std::wstring const& name : names) {
        for (wchar_t const c : name) {
            // Characters beyond 16 bits become a surrogate pair. For example, 0x1D11E gives 0xD800
            // + (0xD11E >> 10) = 0xD834, then 0xDC00 + (0xD11E & 0x3FF) = 0xDD1E.
            if (c >= 0x10000) {
                out.push_back(static_cast<UInt16>(0xD800 + ((c - 0x10000) >> 10)));
                out.push_back(static_cast<UInt16>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                out.push_back(static_cast<UInt16>(c));
            }
        }
        out.push_back(0);
    }
    return out;
}

// What another program does: fills a named mapping, then creates the event it
// waits on. Mapping and event live until the writer goes.
class CNameListWriter {
public:
    CNameListWriter(std::string const& mapping, std::string const& event, std::vector<UInt16> const& contents,
                    std::size_t bytes)
    {
        // The mapping has no file behind it and is sized to bytes. On failure both handles stay
        // null, so IsReady reports false.
        m_mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(bytes),
                                      Wide(mapping).Ptr());
        if (m_mapping == nullptr)
            return;
        void* view = MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, bytes);
        if (view == nullptr)
            return;
        // The copy never exceeds the mapping. When bytes is larger than the contents, the tail is
        // left as the mapping's initial zeros.
        std::memcpy(view, contents.data(), std::min(bytes, contents.size() * 2));
        UnmapViewOfFile(view);
        // The event is created only after the names are copied and the view is unmapped, so its
        // existence means the list is complete. It is manual-reset and starts unset, so a signal
        // from the reader stays visible to WaitTaken.
        m_event = CreateEvent(nullptr, TRUE, FALSE, Wide(event).Ptr());
    }
    ~CNameListWriter()
    {
        if (m_event != nullptr)
            CloseHandle(m_event);
        if (m_mapping != nullptr)
            CloseHandle(m_mapping);
    }
    bool IsReady() const { return m_event != nullptr; }
    // Whether the reader signalled within the time.
    bool WaitTaken(DWORD milliseconds) const { return WaitForSingleObject(m_event, milliseconds) == WAIT_OBJECT_0; }

private:
    HANDLE m_mapping { nullptr };
    HANDLE m_event { nullptr };
};

// For example, ("m", 8, "e") gives "m:8:e".
CWideString Argument(std::string const& mapping, std::size_t bytes, std::string const& event)
{
    return Wide(mapping + ":" + std::to_string(bytes) + ":" + event);
}

// The text of the error ReadSharedNameList raises, or "" when it raises none.
std::string ReadError(CWideString const& value, CWideStringList& names)
{
    try {
        ReadSharedNameList(value, names);
    } catch (CArchiveCommandLineException const& error) {
        return Utf8(error.Text());
    }
    return "";
}

TEST(SharedNameListTest, ReadsNamesAnotherThreadWroteAndSignals)
{
    std::string const mapping = UniqueName("map");
    std::string const event = UniqueName("event");
    std::vector<UInt16> const contents = Encode({ L"a.txt", L"dir\\b.txt", L"\U0001D11E clef.txt" });
    // The 64 extra bytes are zeros, and the reader must treat them as padding rather than as empty
    // names.
    std::size_t const bytes = contents.size() * 2 + 64; // zeros after the last name are padding
    std::promise<void> ready;
    std::atomic<bool> taken { false };
    // The writer object lives on the thread until its wait ends, so the mapping stays open while
    // the parse reads it. The promise holds the parse back until the mapping exists.
    std::thread writer([&] {
        CNameListWriter list(mapping, event, contents, bytes);
        ready.set_value();
        taken = list.IsReady() && list.WaitTaken(20000);
    });
    ready.get_future().wait();

    CArchiveJobOptions options;
    EngineTest::CScratchFolder folder;
    ParseArchiveCommand(L"a -tzip \"" + folder.Device("x.zip") + L"\" -i#" + Argument(mapping, bytes, event), options);
    // The join comes after the parse so that taken is final before it is checked.
    writer.join();
    EXPECT_TRUE(taken);
    ASSERT_EQ(options.m_censor.Groups().Count(), 1);
    CCensorNode const& root = options.m_censor.Groups()[0].m_root;
    EXPECT_TRUE(CheckPath(root, L"a.txt", PathKind::File));
    EXPECT_TRUE(CheckPath(root, L"dir\\b.txt", PathKind::File));
    EXPECT_TRUE(CheckPath(root, L"\U0001D11E clef.txt", PathKind::File));
    EXPECT_FALSE(CheckPath(root, L"c.txt", PathKind::File));
}

TEST(SharedNameListTest, ChildWritesNames)
{
    // Only does its work as the writer process of the test below.
    if (ChildRole() != "name-writer")
        GTEST_SKIP() << "runs as a child process only";
    // An unset variable reads as "".
    auto const variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    std::string const mapping = variable("KELBRA_ENGINE_TEST_MAPPING");
    std::string const event = variable("KELBRA_ENGINE_TEST_EVENT");
    std::vector<UInt16> const contents = Encode({ Wide(variable("KELBRA_ENGINE_TEST_NAME")).Ptr() });
    // This mapping holds exactly the contents, with no padding.
    CNameListWriter list(mapping, event, contents, contents.size() * 2);
    ASSERT_TRUE(list.IsReady());
    EXPECT_TRUE(list.WaitTaken(30000));
}

TEST(SharedNameListTest, ReadsArchiveNamesAnotherProcessWrote)
{
    EngineTest::CScratchFolder folder;
    folder.MakeFile("from process.zip");
    std::string const mapping = UniqueName("map");
    std::string const event = UniqueName("event");
    // The size is computed exactly as the child sizes its mapping, so the two match.
    std::size_t const bytes = Encode({ folder.Device("from process.zip").Ptr() }).size() * 2;
    int const child = StartTestInChildProcess(
        "SharedNameListTest.ChildWritesNames",
        { { "KELBRA_TEST_CHILD_ROLE", "name-writer" }, { "KELBRA_ENGINE_TEST_MAPPING", mapping },
          { "KELBRA_ENGINE_TEST_EVENT", event }, { "KELBRA_ENGINE_TEST_NAME", Utf8(folder.Device("from process.zip")) } });
    ASSERT_GE(child, 0);
    // The writer creates its event once the names are in place.
    bool ready = false;
    // The loop polls every 10 ms for up to 3000 tries, roughly 30 seconds, matching the child's
    // 30-second wait.
    for (int i = 0; i < 3000 && !ready; ++i) {
        HANDLE const probe = OpenEvent(SYNCHRONIZE, FALSE, Wide(event).Ptr());
        ready = probe != nullptr;
        if (ready)
            CloseHandle(probe);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ready);

    CArchiveJobOptions options;
    ParseArchiveCommand(L"t -an -ai#" + Argument(mapping, bytes, event), options);
    EXPECT_EQ(WaitForChildProcess(child), 0); // the child saw its event set
    ASSERT_EQ(options.m_archivePathsSorted.Count(), 1);
    EXPECT_EQ(options.m_archivePathsSorted[0], folder.Device("from process.zip"));
}

TEST(SharedNameListTest, RefusesBadListsWithTheirMessages)
{
    // In each row, bytes is the size the reader is told to open, which may differ from the size
    // the writer actually created.
    struct {
        const char* why;
        std::vector<UInt16> contents; // empty: no writer at all
        std::size_t bytes;
        const char* error;
    } const cases[] = {
        { "no 0 first", { 'a', 0 }, 4, "Incorrect mapping data" },
        { "a name without its 0", { 0, 'a', 0, 'b', 'c' }, 10, "data error" },
        { "a size of 0 cannot be created", {}, 0, "Can not open mapping" },
        { "a size beyond what may be shared", {}, 1ull << 40, "Can not open mapping" },
        { "a view past the end of the existing mapping", { 0, 'a', 0 }, 4096, "MapViewOfFile error" },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.why);
        std::string const mapping = UniqueName("map");
        std::string const event = UniqueName("event");
        // The writer's mapping is only as large as its contents.
        CNameListWriter writer(mapping, event, row.contents, row.contents.size() * 2);
        CWideStringList names;
        EXPECT_EQ(ReadError(Argument(mapping, row.bytes, event), names), row.error);
        if (writer.IsReady()) {
            // A wait of 0 only polls the event's state.
            EXPECT_FALSE(writer.WaitTaken(0)); // a failed read does not signal
        }
    }
}

TEST(SharedNameListTest, MalformedArgumentsAreIncorrectCommandLines)
{
    // Each value is rejected as an incorrect command line: a missing part, a non-numeric size, an
    // empty size, a negative size, or a size too large to hold.
    for (const wchar_t* value : { L"abc", L"a:1", L"a:x:e", L"a::e", L"a:-1:e", L"a:99999999999999999999999:e" }) {
        CWideStringList names;
        EXPECT_EQ(ReadError(value, names), "Incorrect command line") << Utf8(value);
    }
}

TEST(SharedNameListTest, ReadsWithoutAnEvent)
{
    std::string const mapping = UniqueName("map");
    std::vector<UInt16> const contents = Encode({ L"one", L"two" });
    // The event passed to the reader is given a name the writer never created, so the reader finds
    // no event to signal, yet the read still succeeds.
    CNameListWriter writer(mapping, UniqueName("unused"), contents, contents.size() * 2);
    ASSERT_TRUE(writer.IsReady());
    CWideStringList names;
    EXPECT_EQ(ReadError(Argument(mapping, contents.size() * 2, UniqueName("nobody")), names), "");
    EXPECT_EQ(EngineTest::ToSet(names), (std::set<std::string> { "one", "two" }));
}

}
