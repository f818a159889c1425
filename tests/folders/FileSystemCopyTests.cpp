// Copy and move out of a file-system folder: targets, progress, questions,
// cancel, and every message of a refused or failed step.
#include "folders/FileSystemCopy.h"
#include "folders/FileSystemFolder.h"
#include "platform/system/SystemErrors.h"
#include "tests/folders/FolderTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace FolderTest;

namespace {

// Bundles a scratch folder, the file-system folder opened on it and a recording callback that
// keeps the totals, amounts, current files, asked targets and messages reported during a copy or
// move, and that can be told how to answer or when to cancel.
struct CCopyFixture {
    EngineTest::CScratchFolder scratch;
    CComPtr<IVirtualFolder> folder;
    CComPtr<CRecordingCopyCallback> callback { new CRecordingCopyCallback };

    // Opens the folder "src" of the scratch folder (made when missing).
    void Open(std::string const& relative = "src")
    {
        scratch.MakeFolder(relative);
        CWideString path = scratch.Device(relative);
        // The folder is opened from its device path with a trailing backslash, the same form as
        // the folder destinations used below.
        path += L'\\';
        ASSERT_EQ(CreateFileSystemFolder(path, nullptr, folder.Out()), S_OK);
        // Reloading fills the item list so that names can be turned into indices.
        ASSERT_EQ(folder->ReloadItems(), S_OK);
    }
    std::string Dev(std::string const& relative) const { return Utf8(scratch.Device(relative)); }
    // Turns names into item indices of the opened folder; a name that is not found fails the test.
    std::vector<UInt32> Indices(std::vector<std::string> const& names) const
    {
        std::vector<UInt32> indices;
        for (auto const& name : names) {
            int const index = FindItem(folder, name);
            EXPECT_GE(index, 0) << name;
            indices.push_back(static_cast<UInt32>(index));
        }
        return indices;
    }
    // Copy and Move pass the indices and the destination in device form to the folder's actions,
    // reporting to the shared callback.
    HRESULT Copy(std::vector<std::string> const& names, std::string const& destination)
    {
        auto const indices = Indices(names);
        return Query<IFolderActions>(folder)->CopyItemsTo(indices.data(), static_cast<UInt32>(indices.size()),
                                                          Wide(destination).Ptr(), callback);
    }
    HRESULT Move(std::vector<std::string> const& names, std::string const& destination)
    {
        auto const indices = Indices(names);
        return Query<IFolderActions>(folder)->MoveItemsTo(indices.data(), static_cast<UInt32>(indices.size()),
                                                          Wide(destination).Ptr(), callback);
    }
    std::string Read(std::string const& relative) const { return ReadHostFile(scratch.HostOf(relative)); }
    bool Exists(std::string const& relative) const { return HostExists(scratch.HostOf(relative)); }
};

}

// Progress covers 5 + 10 + 3 = 18 bytes: one total of 18, amounts rising from 0 to 18, one current
// file per copied file, and the first question names the target of a.txt.
TEST(FileSystemCopy, CopiesFilesAndFoldersWithProgress)
{
    CCopyFixture f;
    f.scratch.MakeFile("src/a.txt", "hello");
    f.scratch.MakeFile("src/tree/b.txt", "0123456789");
    f.scratch.MakeFile("src/tree/deep/c.txt", "xyz");
    f.scratch.MakeFolder("dst");
    f.Open();
    EXPECT_EQ(f.Copy({ "a.txt", "tree" }, f.Dev("dst") + "\\"), S_OK);
    EXPECT_EQ(f.Read("dst/a.txt"), "hello");
    EXPECT_EQ(f.Read("dst/tree/b.txt"), "0123456789");
    EXPECT_EQ(f.Read("dst/tree/deep/c.txt"), "xyz");
    EXPECT_EQ(f.Read("src/a.txt"), "hello");
    EXPECT_EQ(f.callback->totals, std::vector<UInt64> { 18 });
    ASSERT_FALSE(f.callback->amounts.empty());
    EXPECT_EQ(f.callback->amounts.front(), 0u);
    EXPECT_EQ(f.callback->amounts.back(), 18u);
    EXPECT_TRUE(std::is_sorted(f.callback->amounts.begin(), f.callback->amounts.end()));
    EXPECT_TRUE(f.callback->messages.empty());
    EXPECT_EQ(f.callback->currentFiles.size(), 3u);
    EXPECT_EQ(f.callback->currentFiles.front(), f.Dev("src/a.txt"));
    EXPECT_EQ(f.callback->asked.front(), f.Dev("dst/a.txt"));
}

TEST(FileSystemCopy, DestinationForms)
{
    CCopyFixture f;
    f.scratch.MakeFile("src/a.txt", "A");
    f.scratch.MakeFile("src/b.txt", "B");
    f.Open();
    // One item and no final backslash: the destination is the new name.
    EXPECT_EQ(f.Copy({ "a.txt" }, f.Dev("renamed.txt")), S_OK);
    EXPECT_EQ(f.Read("renamed.txt"), "A");
    // Two items need a folder.
    EXPECT_EQ(f.Copy({ "a.txt", "b.txt" }, f.Dev("both")), E_INVALIDARG);
    EXPECT_FALSE(f.Exists("both"));
    // An empty destination is refused as well.
    EXPECT_EQ(f.Copy({ "a.txt" }, ""), E_INVALIDARG);
    // No items: nothing to do.
    EXPECT_EQ(Query<IFolderActions>(f.folder)->CopyItemsTo(nullptr, 0, L"", f.callback), S_OK);
}

// Each row gets a fresh fixture and expects one result and exactly one message; blocker is a plain
// file, so any folder under it cannot be made.
TEST(FileSystemCopy, RefusedAndFailedSteps)
{
    struct Case {
        const char* why;
        bool move;
        std::vector<std::string> items;
        std::string destination;  // relative to the scratch folder; "\" kept
        HRESULT result;
        std::string message;      // with {S} for the scratch folder's device path
    };
    Case const cases[] = {
        { "file copied onto itself", false, { "a.txt" }, "src\\a.txt", E_ABORT,
          "can not move file '{S}\\src\\a.txt' onto itself" },
        { "file moved onto itself", true, { "a.txt" }, "src\\", E_ABORT,
          "can not move file '{S}\\src\\a.txt' onto itself" },
        { "folder copied into itself", false, { "dir" }, "src\\dir\\inner\\", E_ABORT,
          "can not copy folder '{S}\\src\\dir\\inner\\dir' onto itself" },
        { "folder copied onto itself", false, { "dir" }, "src\\", E_ABORT,
          "can not copy folder '{S}\\src\\dir' onto itself" },
        { "folder moved into itself", true, { "dir" }, "src\\dir\\inner\\", E_ABORT,
          "can not move folder '{S}\\src\\dir\\inner\\dir' onto itself" },
        { "target folder cannot be created", false, { "dir" }, "blocker\\", E_ABORT,
          "can not create folder {S}\\blocker\\dir" },
        { "move destination cannot be created", true, { "a.txt" }, "blocker\\", E_ABORT,
          "can not create folder {S}\\blocker\\" },
    };
    for (auto const& c : cases) {
        CCopyFixture f;
        f.scratch.MakeFile("src/a.txt", "A");
        f.scratch.MakeFile("src/dir/inner/x.txt", "X");
        f.scratch.MakeFile("blocker", "a file where a folder should be");
        f.Open();
        // The destination is the scratch folder's device path, a backslash and the row's relative
        // destination.
        std::string destination = Utf8(f.scratch.Device()) + "\\" + c.destination;
        HRESULT const result = c.move ? f.Move(c.items, destination) : f.Copy(c.items, destination);
        EXPECT_EQ(result, c.result) << c.why;
        std::string message = c.message;
        // Only the first {S} is replaced; every expected message holds exactly one.
        message.replace(message.find("{S}"), 3, Utf8(f.scratch.Device()));
        EXPECT_EQ(f.callback->messages, std::vector<std::string> { message }) << c.why;
        // Nothing was lost on the way.
        EXPECT_EQ(f.Read("src/a.txt"), "A") << c.why;
        EXPECT_EQ(f.Read("src/dir/inner/x.txt"), "X") << c.why;
        // No copy or move into a folder's own inside left a nested dir behind.
        EXPECT_FALSE(f.Exists("src/dir/inner/dir")) << c.why;
    }
}

TEST(FileSystemCopy, ReportMessageAnswerReplacesTheResult)
{
    CCopyFixture f;
    f.scratch.MakeFile("src/a.txt", "A");
    f.Open();
    f.callback->reportAnswer = E_NOTIMPL;
    // Copying a.txt onto itself reports a message; the callback's answer E_NOTIMPL becomes the
    // result in place of the E_ABORT such a step gives otherwise.
    EXPECT_EQ(f.Copy({ "a.txt" }, f.Dev("src/a.txt")), E_NOTIMPL);
}

TEST(FileSystemCopy, FailedFileCopyNamesTheSystemError)
{
    CCopyFixture f;
    f.scratch.MakeFile("src/a.txt", "A");
    f.Open();
    // The target lies in a folder that does not exist, so the file copy fails with path not found.
    std::string const target = f.Dev("missing/a.txt");
    EXPECT_EQ(f.Copy({ "a.txt" }, target), E_ABORT);
    // The message is the system's text for ERROR_PATH_NOT_FOUND followed by the target in single
    // quotes.
    std::string const expected = Utf8(CWideString(SystemErrorText(ERROR_PATH_NOT_FOUND).c_str())) + " '" + target + "'";
    EXPECT_EQ(f.callback->messages, std::vector<std::string> { expected });
}

TEST(FileSystemCopy, SiblingWithTheSameStartIsNotInside)
{
    CCopyFixture f;
    f.scratch.MakeFile("src/dir/x.txt", "X");
    f.Open();
    // src/dirextra begins with the same letters as src/dir but is a sibling, so the copy is
    // allowed and reports nothing.
    EXPECT_EQ(f.Copy({ "dir" }, f.Dev("src/dirextra")), S_OK);
    EXPECT_EQ(f.Read("src/dirextra/x.txt"), "X");
    EXPECT_TRUE(f.callback->messages.empty());
    EXPECT_TRUE(IsSameOrInside(L"\\a\\dir", L"\\a\\dir\\x"));
    // The comparison is case-sensitive, so a different spelling names another folder.
    EXPECT_FALSE(IsSameOrInside(L"\\a\\dir", L"\\A\\DIR\\x")); // another folder on this host
    // A match must end at a separator; \a\dirx is not inside \a\dir.
    EXPECT_FALSE(IsSameOrInside(L"\\a\\dir", L"\\a\\dirx"));
}

TEST(FileSystemCopy, SkippedFilesStillCountTowardsProgress)
{
    CCopyFixture f;
    f.scratch.MakeFile("src/a.txt", "12345");
    f.scratch.MakeFile("src/b.txt", "123");
    f.scratch.MakeFolder("dst");
    f.Open();
    // Every overwrite question is answered with Skip.
    f.callback->answer = WriteAnswer::Skip;
    EXPECT_EQ(f.Copy({ "a.txt", "b.txt" }, f.Dev("dst") + "\\"), S_OK);
    EXPECT_FALSE(f.Exists("dst/a.txt"));
    EXPECT_EQ(f.callback->asked.size(), 2u);
    EXPECT_TRUE(f.callback->currentFiles.empty());
    // Skipped files still add their sizes, 5 + 3 = 8 bytes, although none was copied and no
    // current file was reported.
    EXPECT_EQ(f.callback->amounts.back(), 8u);
}

TEST(FileSystemCopy, WritesToTheNameTheCallbackChooses)
{
    CCopyFixture f;
    f.scratch.MakeFile("src/a.txt", "new");
    f.scratch.MakeFile("dst/a.txt", "old");
    f.Open();
    // With Rename the recording callback chooses a.txt_renamed, and the old dst/a.txt is kept.
    f.callback->answer = WriteAnswer::Rename;
    EXPECT_EQ(f.Copy({ "a.txt" }, f.Dev("dst") + "\\"), S_OK);
    EXPECT_EQ(f.Read("dst/a.txt"), "old");
    EXPECT_EQ(f.Read("dst/a.txt_renamed"), "new");

    f.callback->answer = WriteAnswer::Overwrite;
    EXPECT_EQ(f.Copy({ "a.txt" }, f.Dev("dst") + "\\"), S_OK);
    EXPECT_EQ(f.Read("dst/a.txt"), "new");

    // A failing question stops everything with its result.
    f.callback->answer = WriteAnswer::Fail;
    // With Fail the result of the question, E_FAIL, ends the copy and nothing is written to other.
    EXPECT_EQ(f.Copy({ "a.txt" }, f.Dev("other") + "\\"), E_FAIL);
    EXPECT_FALSE(f.Exists("other/a.txt"));
}

TEST(FileSystemCopy, NamesDifferingInCaseAreTwoFiles)
{
    CCopyFixture f;
    f.scratch.MakeFile("src/a.txt", "lower");
    f.scratch.MakeFile("src/A.TXT", "UPPER");
    f.scratch.MakeFile("src/Dir/f.txt", "capital");
    f.scratch.MakeFile("src/dir/f.txt", "small");
    f.scratch.MakeFile("dst/A.txt", "third spelling, untouched");
    f.Open();
    // Four names that differ only in case are copied to four separate targets, and dst/A.txt, a
    // fifth spelling, is neither asked about nor overwritten.
    EXPECT_EQ(f.Copy({ "a.txt", "A.TXT", "Dir", "dir" }, f.Dev("dst") + "\\"), S_OK);
    EXPECT_EQ(f.Read("dst/a.txt"), "lower");
    EXPECT_EQ(f.Read("dst/A.TXT"), "UPPER");
    EXPECT_EQ(f.Read("dst/A.txt"), "third spelling, untouched");
    EXPECT_EQ(f.Read("dst/Dir/f.txt"), "capital");
    EXPECT_EQ(f.Read("dst/dir/f.txt"), "small");
    EXPECT_EQ(f.callback->messages, std::vector<std::string> {});
    // A move to the other spelling in the same folder is no move onto itself.
    EXPECT_EQ(f.Move({ "a.txt" }, f.Dev("src/A.txt")), S_OK);
    EXPECT_EQ(f.Read("src/A.txt"), "lower");
    EXPECT_EQ(f.Read("src/A.TXT"), "UPPER");
    EXPECT_FALSE(f.Exists("src/a.txt"));
}

TEST(FileSystemCopy, CancelThroughProgressStopsTheCopy)
{
    CCopyFixture f;
    f.scratch.MakeFile("src/big.bin", std::string(3 * 1024 * 1024, 'b'));
    f.scratch.MakeFile("src/z.txt", "after");
    f.scratch.MakeFolder("dst");
    f.Open();
    // Cancelling once one byte is reported stops the 3 MiB copy part-way.
    f.callback->cancelAtBytes = 1;
    EXPECT_EQ(f.Copy({ "big.bin", "z.txt" }, f.Dev("dst") + "\\"), E_ABORT);
    EXPECT_FALSE(f.Exists("dst/big.bin"));
    // Neither the cut-off big.bin nor the later z.txt is left in dst.
    EXPECT_FALSE(f.Exists("dst/z.txt"));
    // The cut-off copy is reported like any failed copy, with its target.
    ASSERT_EQ(f.callback->messages.size(), 1u);
    EXPECT_TRUE(f.callback->messages[0].ends_with("big.bin'")) << f.callback->messages[0];
}

TEST(FileSystemCopy, MovesFilesAndWholeFolders)
{
    CCopyFixture f;
    f.scratch.MakeFile("src/a.txt", "A");
    f.scratch.MakeFile("src/tree/b.txt", "B");
    f.Open();
    // dst/new does not exist yet and is made for the move.
    EXPECT_EQ(f.Move({ "tree" }, f.Dev("dst/new") + "\\"), S_OK);
    EXPECT_EQ(f.Read("dst/new/tree/b.txt"), "B");
    EXPECT_FALSE(f.Exists("src/tree"));
    // A whole-folder move reports no per-file progress.
    EXPECT_EQ(f.callback->amounts, std::vector<UInt64> { 0 });
    EXPECT_TRUE(f.callback->currentFiles.empty());

    // The tree move changed the folder's items, so the list is reloaded before indices are looked
    // up again.
    f.folder->ReloadItems();
    // One item and no trailing backslash: the file is moved under the new name moved.txt.
    EXPECT_EQ(f.Move({ "a.txt" }, f.Dev("dst/moved.txt")), S_OK);
    EXPECT_EQ(f.Read("dst/moved.txt"), "A");
    EXPECT_FALSE(f.Exists("src/a.txt"));
}

TEST(FileSystemCopy, MoveIntoAnExistingFolderMerges)
{
    CCopyFixture f;
    f.scratch.MakeFile("src/tree/b.txt", "B");
    f.scratch.MakeFile("src/tree/sub/c.txt", "C");
    f.scratch.MakeFile("dst/tree/kept.txt", "K");
    f.Open();
    // dst/tree already exists, so the move merges into it: b.txt and sub/c.txt join kept.txt and
    // the source folder is removed.
    EXPECT_EQ(f.Move({ "tree" }, f.Dev("dst") + "\\"), S_OK);
    EXPECT_EQ(f.Read("dst/tree/b.txt"), "B");
    EXPECT_EQ(f.Read("dst/tree/sub/c.txt"), "C");
    EXPECT_EQ(f.Read("dst/tree/kept.txt"), "K");
    EXPECT_FALSE(f.Exists("src/tree"));
}

TEST(FileSystemCopy, FailedFileMoveGoesOn)
{
    CCopyFixture f;
    f.scratch.MakeFile("src/a.txt", "A");
    f.scratch.MakeFile("src/b.txt", "B");
    f.scratch.MakeFolder("dst/a.txt"); // a folder where the file should go
    f.Open();
    // a.txt cannot be moved onto a folder of the same name; the failure is reported, b.txt is
    // still moved and the whole call answers S_OK.
    EXPECT_EQ(f.Move({ "a.txt", "b.txt" }, f.Dev("dst") + "\\"), S_OK);
    EXPECT_EQ(f.callback->messages, std::vector<std::string> { "can not move to file " + f.Dev("dst/a.txt") });
    EXPECT_EQ(f.Read("src/a.txt"), "A");
    EXPECT_EQ(f.Read("dst/b.txt"), "B");
    // Progress reaches 2 bytes, one for each of the 1-byte files, the failed one included.
    EXPECT_EQ(f.callback->amounts.back(), 2u);
}

TEST(FileSystemCopy, FolderLeftNonEmptyCannotBeRemoved)
{
    CCopyFixture f;
    f.scratch.MakeFile("src/tree/a.txt", "A");
    f.scratch.MakeFile("dst/tree/other.txt", "O"); // the whole-folder move fails
    f.Open();
    f.callback->answer = WriteAnswer::Skip;        // so a.txt stays behind
    // With a.txt skipped, src/tree is not empty and cannot be removed, so the move ends with
    // E_ABORT and that single message.
    EXPECT_EQ(f.Move({ "tree" }, f.Dev("dst") + "\\"), E_ABORT);
    EXPECT_EQ(f.callback->messages, std::vector<std::string> { "can not remove folder" + f.Dev("src/tree") });
    EXPECT_EQ(f.Read("src/tree/a.txt"), "A");
}

TEST(FileSystemCopy, LinksToFoldersAreNotFollowed)
{
    CCopyFixture f;
    f.scratch.MakeFile("outside/secret.txt", "S");
    f.scratch.MakeFile("src/tree/a.txt", "A");
    f.scratch.MakeFolder("dst");
    f.Open();
    // A link inside the copied tree points at a folder outside it.
    ASSERT_EQ(symlink(f.scratch.HostOf("outside").c_str(), f.scratch.HostOf("src/tree/link").c_str()), 0);
    f.folder->ReloadItems();
    EXPECT_EQ(f.Copy({ "tree" }, f.Dev("dst") + "\\"), S_OK);
    EXPECT_EQ(f.Read("dst/tree/a.txt"), "A");
    EXPECT_FALSE(f.Exists("dst/tree/link"));
    // The link is reported and not copied, and the total of 1 byte counts a.txt only, not the
    // 1-byte file behind the link.
    EXPECT_EQ(f.callback->messages, std::vector<std::string> { "can not copy folder link '" + f.Dev("src/tree/link") + "'" });
    EXPECT_EQ(f.callback->totals, std::vector<UInt64> { 1 });
}
