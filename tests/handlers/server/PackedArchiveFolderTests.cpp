// A packed tar (.tar.gz, .tar.bz2) opened as a folder: copying items out reads
// the packed stream on to its end, so that a damaged or cut gzip trailer or a
// damaged bzip2 block after the items asked for fails the copy with a data
// error (as does a tar cut inside a header), and a move out of such an archive
// leaves the archive as it was.
#include "tests/handlers/common/HandlerTestKit.h"
#include "tests/handlers/server/ArchiveFolderTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ServerTest;

namespace {

void FlipAt(std::string& bytes, std::size_t position) { bytes[position] = static_cast<char>(bytes[position] ^ 0x55); }

struct CDamagedCase {
    const char* name;
    std::string archive;
    std::vector<std::vector<std::string>> commands; // run in src/, writing ../<archive>
    std::function<void(std::string& bytes)> damage;
};

// src/d/one.txt is small and comes first; src/d/two.txt is a large text whose
// packed data fills most of the archive, so that damage at 60 % or more of the
// archive lies after everything one.txt needs.
void MakeMembers(CArchiveFixture& f)
{
    f.scratch.MakeFile("src/d/one.txt", "the first member\n");
    HandlerTest::Bytes const text = HandlerTest::MakeText(400000, 7);
    f.scratch.MakeFile("src/d/two.txt", std::string(text.begin(), text.end()));
}

::testing::AssertionResult HasDataError(std::vector<std::string> const& messages)
{
    std::string all;
    for (auto const& message : messages) {
        if (message.find("data error") != std::string::npos)
            return ::testing::AssertionSuccess();
        all += message + "\n";
    }
    return ::testing::AssertionFailure() << "no data error among the messages:\n" << all;
}

std::vector<std::vector<std::string>> const kTarGz = { { "tar", "czf", "../a.tar.gz", "d/one.txt", "d/two.txt" } };

std::vector<CDamagedCase> const kDamagedCases = {
    { "two flipped data bytes", "a.tar.gz", kTarGz,
      [](std::string& bytes) {
          FlipAt(bytes, bytes.size() * 6 / 10);
          FlipAt(bytes, bytes.size() * 6 / 10 + 1);
      } },
    { "wrong gzip CRC", "a.tar.gz", kTarGz, [](std::string& bytes) { FlipAt(bytes, bytes.size() - 8); } },
    { "wrong gzip length", "a.tar.gz", kTarGz, [](std::string& bytes) { FlipAt(bytes, bytes.size() - 2); } },
    { "cut in the gzip trailer", "a.tar.gz", kTarGz, [](std::string& bytes) { bytes.resize(bytes.size() - 3); } },
    // bzip2 -1 packs blocks of 100 kB: the damage lies in a later block than one.txt.
    { "flipped bzip2 byte", "a.tar.bz2",
      { { "tar", "cf", "../a.tar", "d/one.txt", "d/two.txt" }, { "bzip2", "-1", "../a.tar" } },
      [](std::string& bytes) { FlipAt(bytes, bytes.size() * 85 / 100); } },
    // The first header and its one block of data, then a piece of the second header.
    { "tar cut in its second header", "a.tar", { { "tar", "cf", "../a.tar", "d/one.txt", "d/two.txt" } },
      [](std::string& bytes) { bytes.resize(512 + 512 + 100); } },
};

void Reopen(CArchiveFixture& f, std::string const& name)
{
    f.top.Release();
    if (f.module)
        FreeLibrary(f.module);
    f.module = nullptr;
    f.Open(name);
}

}

TEST(PackedArchiveFolder, DamagedPackedStreamFailsTheCopyWithADataError)
{
    for (auto const& c : kDamagedCases) {
        SCOPED_TRACE(c.name);
        CArchiveFixture f;
        MakeMembers(f);
        for (auto const& command : c.commands)
            ASSERT_EQ(HandlerTest::RunTool(command, f.Host("src")).exitCode, 0) << command[0];

        // The sound archive copies out without a message, so the failures below are the damage's.
        f.Open(c.archive);
        ASSERT_TRUE(f.top);
        CComPtr<CRecordingCopyCallback> good(new CRecordingCopyCallback);
        UInt32 const all = f.Index(f.top, "d");
        ASSERT_EQ(Query<IFolderActions>(f.top)->CopyItemsTo(&all, 1, f.FolderPath("good").Ptr(), good), S_OK);
        EXPECT_TRUE(good->messages.empty());
        EXPECT_EQ(ReadHostFile(f.Host("good/d/one.txt")), "the first member\n");

        std::string bytes = ReadHostFile(f.Host(c.archive));
        c.damage(bytes);
        WriteHostFile(f.Host(c.archive), bytes);
        Reopen(f, c.archive);
        ASSERT_TRUE(f.top);
        auto const folder = f.Child(f.top, "d");
        ASSERT_TRUE(folder);
        UInt32 const one = f.Index(folder, "one.txt");

        struct CSelection {
            const char* what;
            IVirtualFolder* folder;
            UInt32 index;
        };
        for (CSelection const& selection : { CSelection { "all", f.top, all }, CSelection { "one", folder, one } }) {
            CComPtr<CRecordingCopyCallback> callback(new CRecordingCopyCallback);
            CWideString const destination = f.FolderPath(std::string("copy-") + selection.what);
            HRESULT const copied = Query<IFolderActions>(selection.folder)->CopyItemsTo(&selection.index, 1,
                                                                                        destination.Ptr(), callback);
            EXPECT_NE(copied, S_OK) << selection.what;
            EXPECT_TRUE(HasDataError(callback->messages)) << selection.what << ", result " << std::hex << copied;
        }

        // A move that failed its check takes nothing out of the archive.
        CComPtr<CRecordingCopyCallback> callback(new CRecordingCopyCallback);
        EXPECT_NE(Query<IFolderActions>(folder)->MoveItemsTo(&one, 1, f.FolderPath("moved").Ptr(), callback), S_OK);
        EXPECT_TRUE(HasDataError(callback->messages));
        EXPECT_TRUE(ReadHostFile(f.Host(c.archive)) == bytes) << "the archive was rewritten";
    }
}
