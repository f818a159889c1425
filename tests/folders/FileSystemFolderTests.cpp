// File-system folders through the folder interfaces: listing, flat view,
// navigation, change watching, create, rename, delete, sizes and icons.
#include "folders/FileSystemFolder.h"
#include "platform/system/FileTypes.h"
#include "tests/folders/FolderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FolderTest;

namespace {

// Device path of a scratch subfolder with a trailing backslash, the form CreateFileSystemFolder is
// given in these tests.
CWideString FolderPath(EngineTest::CScratchFolder const& scratch, std::string const& relative = {})
{
    CWideString path = scratch.Device(relative);
    path += L'\\';
    return path;
}

// Opens a folder and fills its item list; flat view is switched on before the reload because a
// change of view takes effect at reload, and a folder that failed to open comes back null.
CComPtr<IVirtualFolder> OpenFolder(CWideString const& path, bool flat = false)
{
    CComPtr<IVirtualFolder> folder;
    EXPECT_EQ(CreateFileSystemFolder(path, nullptr, folder.Out()), S_OK) << Utf8(path);
    if (!folder)
        return folder;
    if (flat) {
        EXPECT_EQ(Query<IFolderFlatView>(folder)->SetFlatView(1), S_OK);
    }
    EXPECT_EQ(folder->ReloadItems(), S_OK);
    return folder;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Mode 0444 takes away every write permission so the file counts as read-only.
void MakeReadOnly(std::string const& hostPath)
{
    chmod(hostPath.c_str(), 0444);
}

}

// The leading dot makes .hidden carry the hidden attribute; a folder reports size 0 and the
// directory attribute.
TEST(FileSystemFolder, ListsEntriesWithTheirProperties)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("a.txt", "abc");
    scratch.MakeFile(".hidden", "");
    scratch.MakeFile("sub/inner.txt", "12345");
    auto folder = OpenFolder(FolderPath(scratch));
    EXPECT_EQ(Sorted(ItemNames(folder)), (std::vector<std::string> { ".hidden", "a.txt", "sub" }));

    int const file = FindItem(folder, "a.txt");
    int const sub = FindItem(folder, "sub");
    ASSERT_GE(file, 0);
    ASSERT_GE(sub, 0);
    EXPECT_EQ(ItemNumber(folder, file, kpidSize), 3u);
    EXPECT_EQ(ItemBool(folder, file, kpidIsFolder), false);
    EXPECT_EQ(ItemNumber(folder, sub, kpidSize), 0u);
    EXPECT_EQ(ItemBool(folder, sub, kpidIsFolder), true);
    EXPECT_NE(*ItemNumber(folder, sub, kpidAttributes) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(*ItemNumber(folder, FindItem(folder, ".hidden"), kpidAttributes) & FILE_ATTRIBUTE_HIDDEN, 0u);
    // All three time properties come back as FILETIME values.
    for (PROPID time : { PROPID(kpidWriteTime), PROPID(kpidCreationTime), PROPID(kpidAccessTime) }) {
        CPropValue value;
        EXPECT_EQ(folder->GetItemProperty(file, time, &value), S_OK);
        EXPECT_EQ(value.vt, VT_FILETIME) << time;
    }
    // Outside flat view there is no prefix; unknown properties are empty.
    for (PROPID empty : { PROPID(kpidPathPrefix), PROPID(kpidComment), PROPID(kpidPackedSize), PROPID(kpidCrc), PROPID(1) }) {
        CPropValue value;
        EXPECT_EQ(folder->GetItemProperty(file, empty, &value), S_OK);
        EXPECT_EQ(value.vt, VT_EMPTY) << empty;
    }

    CPropValue value;
    // Index 3 is one past the three items and is refused; the value is left empty.
    EXPECT_EQ(folder->GetItemProperty(3, kpidName, &value), E_INVALIDARG);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(Kind(folder), "klbFile");
    EXPECT_EQ(Location(folder), Utf8(FolderPath(scratch)));
    CBstr name;
    // The folder gives no name of its own; copying into it from elsewhere is not offered either.
    EXPECT_EQ(folder->GetFolderName(name.Out()), E_NOTIMPL);
    auto actions = Query<IFolderActions>(folder);
    EXPECT_EQ(actions->CopyItemsFrom(L"\\tmp\\", nullptr, 0, nullptr), E_NOTIMPL);
}

TEST(FileSystemFolder, EmptyFolderListsNothing)
{
    EngineTest::CScratchFolder scratch;
    EXPECT_EQ(ItemCount(OpenFolder(FolderPath(scratch))), 0u);
}

// Outside flat view there are 8 columns, the path prefix being the ninth and shown only in flat
// view.
TEST(FileSystemFolder, ColumnsDependOnFlatView)
{
    EngineTest::CScratchFolder scratch;
    auto folder = OpenFolder(FolderPath(scratch));
    auto columns = Query<IFolderColumns>(folder);
    std::vector<std::pair<PROPID, VARTYPE>> const expected = {
        { kpidName, VT_BSTR }, { kpidSize, VT_UI8 }, { kpidWriteTime, VT_FILETIME },
        { kpidCreationTime, VT_FILETIME }, { kpidAccessTime, VT_FILETIME }, { kpidAttributes, VT_UI4 },
        { kpidPackedSize, VT_UI8 }, { kpidComment, VT_BSTR }, { kpidPathPrefix, VT_BSTR },
    };
    UInt32 count = 0;
    EXPECT_EQ(columns->GetColumnCount(&count), S_OK);
    EXPECT_EQ(count, 8u);
    // All nine entries are queried, so index 8 (the prefix column) answers even while the count is
    // 8; every column comes without a display name.
    for (UInt32 i = 0; i < expected.size(); ++i) {
        CBstr name;
        PROPID id = 0;
        VARTYPE type = 0;
        EXPECT_EQ(columns->GetColumnInfo(i, name.Out(), &id, &type), S_OK) << i;
        EXPECT_EQ(name.Get(), nullptr);
        EXPECT_EQ(id, expected[i].first) << i;
        EXPECT_EQ(type, expected[i].second) << i;
    }
    CBstr name;
    PROPID id = 0;
    VARTYPE type = 0;
    // Index 9 lies past every column and is refused.
    EXPECT_EQ(columns->GetColumnInfo(9, name.Out(), &id, &type), E_INVALIDARG);
    Query<IFolderFlatView>(folder)->SetFlatView(1);
    EXPECT_EQ(columns->GetColumnCount(&count), S_OK);
    EXPECT_EQ(count, 9u);
}

TEST(FileSystemFolder, FlatViewListsEverythingBelowWithPrefixes)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("a/b/c.txt", "x");
    auto folder = OpenFolder(FolderPath(scratch), true);
    // Flat view lists every level below in order: a, a\b and a\b\c.txt, each under its path.
    EXPECT_EQ(ItemNames(folder), (std::vector<std::string> { "a", "a\\b", "a\\b\\c.txt" }));
    EXPECT_EQ(ItemText(folder, 0, kpidPathPrefix), L"");
    EXPECT_EQ(ItemText(folder, 2, kpidPathPrefix), L"a\\b\\");
    // A nested folder opens at its full path.
    CComPtr<IVirtualFolder> child;
    // Index 1 is a\b, and it opens at scratch/a/b rather than under the flat list.
    EXPECT_EQ(folder->OpenChildByIndex(1, child.Out()), S_OK);
    EXPECT_EQ(Location(child), Utf8(FolderPath(scratch, "a/b")));
    // Comments belong to top-level items only.
    CPropValue comment(L"note");
    EXPECT_EQ(Query<IFolderActions>(folder)->SetItemProperty(2, kpidComment, &comment, nullptr), E_NOTIMPL);
    // Switching off takes effect at the next reload.
    Query<IFolderFlatView>(folder)->SetFlatView(0);
    // Switching flat view off keeps the three listed items until the next reload.
    EXPECT_EQ(ItemCount(folder), 3u);
    folder->ReloadItems();
    EXPECT_EQ(ItemNames(folder), (std::vector<std::string> { "a" }));
}

TEST(FileSystemFolder, FlatViewDoesNotEnterLinks)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("a/file.txt", "x");
    // A link to the parent folder would loop forever if entered.
    ASSERT_EQ(symlink("..", scratch.HostOf("a/loop").c_str()), 0);
    auto folder = OpenFolder(FolderPath(scratch), true);
    // The link is listed as an item but nothing behind it is.
    EXPECT_EQ(Sorted(ItemNames(folder)), (std::vector<std::string> { "a", "a\\file.txt", "a\\loop" }));
    // Nor does the total size count what a link points to.
    CPropValue size;
    EXPECT_EQ(Query<IFolderItemSize>(folder)->GetItemTotalSize(FindItem(folder, "a"), &size, nullptr), S_OK);
    EXPECT_EQ(size.vt, VT_UI8);
    // The total size of a is 1, the one byte of file.txt, so the link's target is not counted.
    EXPECT_EQ(size.uhVal, 1u);
}

TEST(FileSystemFolder, OpensParentAndChildren)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("one/two/file.txt", "x");
    auto two = OpenFolder(FolderPath(scratch, "one/two"));
    CComPtr<IVirtualFolder> parent;
    EXPECT_EQ(two->OpenParent(parent.Out()), S_OK);
    EXPECT_EQ(Location(parent), Utf8(FolderPath(scratch, "one")));

    // The root folder opens and its parent is empty with S_OK.
    auto top = OpenFolder(L"\\");
    EXPECT_EQ(top->OpenParent(parent.Out()), S_OK);
    EXPECT_FALSE(parent);

    // A parent given at the start is returned as it is.
    CComPtr<IVirtualFolder> child;
    // Created with two as its parent, the child hands back that same object instead of opening a
    // new one.
    ASSERT_EQ(CreateFileSystemFolder(FolderPath(scratch, "one/two"), two, child.Out()), S_OK);
    EXPECT_EQ(child->OpenParent(parent.Out()), S_OK);
    EXPECT_EQ(parent.Get(), two.Get());

    parent->ReloadItems();
    // A file cannot be opened as a child folder; the call answers E_INVALIDARG and clears the
    // output.
    EXPECT_EQ(parent->OpenChildByIndex(static_cast<UInt32>(FindItem(parent, "file.txt")), child.Out()),
              E_INVALIDARG);
    EXPECT_FALSE(child);
    auto one = OpenFolder(FolderPath(scratch, "one"));
    EXPECT_EQ(one->OpenChildByName(L"two", child.Out()), S_OK);
    EXPECT_EQ(Location(child), Utf8(FolderPath(scratch, "one/two")));
    // A name that does not exist fails and leaves the output null.
    EXPECT_NE(one->OpenChildByName(L"missing", child.Out()), S_OK);
    EXPECT_FALSE(child);

    CComPtr<IVirtualFolder> copy;
    // A duplicate is a different object at the same location.
    EXPECT_EQ(Query<IFolderDuplicate>(one)->Duplicate(copy.Out()), S_OK);
    EXPECT_EQ(Location(copy), Location(one));
    EXPECT_NE(copy.Get(), one.Get());
}

TEST(FileSystemFolder, MissingFolderDoesNotStart)
{
    EngineTest::CScratchFolder scratch;
    CComPtr<IVirtualFolder> folder;
    // A folder that does not exist fails at creation and leaves the output null.
    EXPECT_TRUE(FAILED(CreateFileSystemFolder(FolderPath(scratch, "missing"), nullptr, folder.Out())));
    EXPECT_FALSE(folder);
}

TEST(FileSystemFolder, CreatesFoldersAndFiles)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("taken.txt", "keep");
    auto folder = OpenFolder(FolderPath(scratch));
    auto actions = Query<IFolderActions>(folder);
    EXPECT_EQ(actions->CreateSubfolder(L"new", nullptr), S_OK);
    EXPECT_TRUE(HostExists(scratch.HostOf("new")));
    // An existing name answers 183 itself, not an HRESULT.
    EXPECT_EQ(actions->CreateSubfolder(L"new", nullptr), static_cast<HRESULT>(ERROR_ALREADY_EXISTS));
    // A name whose parent folder is missing fails with path not found instead of making the
    // missing levels.
    EXPECT_EQ(actions->CreateSubfolder(L"missing\\deeper", nullptr), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    // A name beginning with a backslash is absolute.
    EXPECT_EQ(actions->CreateSubfolder(scratch.Device("absolute").Ptr(), nullptr), S_OK);
    EXPECT_TRUE(HostExists(scratch.HostOf("absolute")));

    EXPECT_EQ(actions->CreateEmptyFile(L"empty.txt", nullptr), S_OK);
    EXPECT_EQ(ReadHostFile(scratch.HostOf("empty.txt")), "");
    // An empty file is not made over an existing one; the old contents stay.
    EXPECT_EQ(actions->CreateEmptyFile(L"taken.txt", nullptr), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadHostFile(scratch.HostOf("taken.txt")), "keep");
}

TEST(FileSystemFolder, RenamesItems)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("old.txt", "data");
    scratch.MakeFile("other.txt", "other");
    scratch.MakeFile("sub/inner.txt", "in");
    // Flat view is on, so nested items are listed and can be renamed.
    auto folder = OpenFolder(FolderPath(scratch), true);
    auto actions = Query<IFolderActions>(folder);
    EXPECT_EQ(actions->RenameItem(FindItem(folder, "old.txt"), L"new.txt", nullptr), S_OK);
    EXPECT_EQ(ReadHostFile(scratch.HostOf("new.txt")), "data");
    // A nested item is renamed inside its own folder.
    EXPECT_EQ(actions->RenameItem(FindItem(folder, "sub\\inner.txt"), L"renamed.txt", nullptr), S_OK);
    EXPECT_EQ(ReadHostFile(scratch.HostOf("sub/renamed.txt")), "in");
    // Both renames changed the listing, so it is reloaded before looking up new.txt.
    folder->ReloadItems();
    // Renaming onto an existing name fails with ERROR_ALREADY_EXISTS and the existing file keeps
    // its contents.
    EXPECT_EQ(actions->RenameItem(FindItem(folder, "new.txt"), L"other.txt", nullptr),
              HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadHostFile(scratch.HostOf("other.txt")), "other");
    // An index equal to the item count is past the end and refused.
    EXPECT_EQ(actions->RenameItem(ItemCount(folder), L"x", nullptr), E_INVALIDARG);
}

TEST(FileSystemFolder, DeletesReadOnlyFilesAndTrees)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("locked.txt", "x");
    scratch.MakeFile("tree/deep/locked.txt", "y");
    scratch.MakeFile("keep.txt", "z");
    MakeReadOnly(scratch.HostOf("locked.txt"));
    MakeReadOnly(scratch.HostOf("tree/deep/locked.txt"));
    auto folder = OpenFolder(FolderPath(scratch));
    UInt32 const indices[] = { static_cast<UInt32>(FindItem(folder, "locked.txt")),
                               static_cast<UInt32>(FindItem(folder, "tree")) };
    CComPtr<CRecordingProgress> progress(new CRecordingProgress);
    // Read-only files go as well, alone or deep inside a deleted tree.
    EXPECT_EQ(Query<IFolderActions>(folder)->DeleteItems(indices, 2, progress), S_OK);
    EXPECT_FALSE(HostExists(scratch.HostOf("locked.txt")));
    EXPECT_FALSE(HostExists(scratch.HostOf("tree")));
    EXPECT_TRUE(HostExists(scratch.HostOf("keep.txt")));
    EXPECT_EQ(progress->totals, std::vector<UInt64> { 2 });
    // Total 2 for the two chosen items, and a completed count before each item, 0 and then 1.
    EXPECT_EQ(progress->completed, (std::vector<std::optional<UInt64>> { 0, 1 }));
}

TEST(FileSystemFolder, DeleteStopsWhenCancelled)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("a.txt");
    scratch.MakeFile("b.txt");
    auto folder = OpenFolder(FolderPath(scratch));
    UInt32 const indices[] = { 0, 1 };
    // The name at index 1 is read before deleting, as the order of the listing is not fixed.
    std::string const second = Utf8(CWideString(ItemText(folder, 1, kpidName)->c_str()));
    CComPtr<CRecordingProgress> progress(new CRecordingProgress);
    // cancelAfter = 0 cancels at the first progress report.
    progress->cancelAfter = 0;
    EXPECT_EQ(Query<IFolderActions>(folder)->DeleteItems(indices, 2, progress), E_ABORT);
    EXPECT_TRUE(HostExists(scratch.HostOf(second)));
    // Only one report was made before the cancel, and the second item is still there.
    EXPECT_EQ(progress->completed.size(), 1u);
}

TEST(FileSystemFolder, DeleteDoesNotFollowALinkIntoAnotherFolder)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("outside/precious.txt", "keep");
    scratch.MakeFolder("shown");
    ASSERT_EQ(symlink(scratch.HostOf("outside").c_str(), scratch.HostOf("shown/link").c_str()), 0);
    auto folder = OpenFolder(FolderPath(scratch, "shown"));
    UInt32 const index = 0;
    // Deleting the link with no progress object removes the link itself.
    EXPECT_EQ(Query<IFolderActions>(folder)->DeleteItems(&index, 1, nullptr), S_OK);
    EXPECT_FALSE(HostExists(scratch.HostOf("shown/link")));
    // The folder the link points to keeps its file.
    EXPECT_EQ(ReadHostFile(scratch.HostOf("outside/precious.txt")), "keep");
}

TEST(FileSystemFolder, NoticesChangesMadeByAnotherProcess)
{
    EngineTest::CScratchFolder scratch;
    auto folder = OpenFolder(FolderPath(scratch));
    auto watch = Query<IFolderChangeWatch>(folder);
    ASSERT_TRUE(watch);
    Int32 changed = -1;
    EXPECT_EQ(watch->HasChanged(&changed), S_OK);
    EXPECT_EQ(changed, 0);
    std::string const path = scratch.HostOf("written.txt");
    // The file is written by a child process, so the folder learns of it only through change
    // watching.
    ASSERT_EQ(RunInChildProcess([&] {
        int const fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        return fd >= 0 && write(fd, "x", 1) == 1 && close(fd) == 0 ? 0 : 1;
    }),
              0);
    // The notification arrives through the platform's watcher; give it time.
    for (int i = 0; i < 200 && changed != 1; ++i) {
        EXPECT_EQ(watch->HasChanged(&changed), S_OK);
        if (changed != 1)
            usleep(10000);
    }
    EXPECT_EQ(changed, 1);
    // A change is reported once; asking again answers 0 until the next change.
    EXPECT_EQ(watch->HasChanged(&changed), S_OK);
    EXPECT_EQ(changed, 0);
    // Only the reload brings the new file into the item list.
    folder->ReloadItems();
    EXPECT_EQ(ItemNames(folder), std::vector<std::string> { "written.txt" });
}

TEST(FileSystemFolder, TotalSizeOfFilesAndFolders)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("tree/a.bin", std::string(1000, 'a'));
    scratch.MakeFile("tree/sub/b.bin", std::string(234, 'b'));
    scratch.MakeFile("tree/sub/deeper/c.bin", std::string(5, 'c'));
    scratch.MakeFile("single.bin", std::string(77, 's'));
    auto folder = OpenFolder(FolderPath(scratch));
    auto sizes = Query<IFolderItemSize>(folder);
    CComPtr<CRecordingProgress> progress(new CRecordingProgress);
    CPropValue size;
    EXPECT_EQ(sizes->GetItemTotalSize(FindItem(folder, "tree"), &size, progress), S_OK);
    EXPECT_EQ(size.vt, VT_UI8);
    // 1000 + 234 + 5 = 1239 bytes across tree and its subfolders.
    EXPECT_EQ(size.uhVal, 1239u);
    // One "go on?" question per folder visited.
    EXPECT_EQ(progress->completed, (std::vector<std::optional<UInt64>>(3, std::nullopt)));
    EXPECT_EQ(sizes->GetItemTotalSize(FindItem(folder, "single.bin"), &size, nullptr), S_OK);
    EXPECT_EQ(size.uhVal, 77u);
    // There are only two items, so index 2 is refused.
    EXPECT_EQ(sizes->GetItemTotalSize(2, &size, nullptr), E_INVALIDARG);

    // Cancelling after the first report stops the size count with E_ABORT.
    progress->cancelAfter = 1;
    EXPECT_EQ(sizes->GetItemTotalSize(FindItem(folder, "tree"), &size, progress), E_ABORT);
}

TEST(FileSystemFolder, IconsFollowTypeAndAttributes)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("notes.txt");
    scratch.MakeFolder("folder");
    auto folder = OpenFolder(FolderPath(scratch));
    auto icons = Query<IFolderIcons>(folder);
    Int32 icon = 0;
    // notes.txt gets the text icon from its type, and the folder the folder icon.
    EXPECT_EQ(icons->GetIconIndex(FindItem(folder, "notes.txt"), &icon), S_OK);
    EXPECT_EQ(icon, kIconText);
    EXPECT_EQ(icons->GetIconIndex(FindItem(folder, "folder"), &icon), S_OK);
    EXPECT_EQ(icon, kIconFolder);
    // Index 2 is past the two items and is refused.
    EXPECT_EQ(icons->GetIconIndex(2, &icon), E_INVALIDARG);
}
