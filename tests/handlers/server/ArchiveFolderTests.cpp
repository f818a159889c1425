// Archive folders of the folder plug-in library, opened the way the panel
// opens them: listing the tree, copying out, adding, deleting, renaming and
// new folders, each change checked with bsdtar (and unzip for zip), and the
// archive left byte for byte as it was after a cancelled or failed change.
#include "engine/PluginList.h"
#include "tests/handlers/common/HandlerTestKit.h"
#include "tests/handlers/server/ArchiveFolderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

using namespace ServerTest;

// Each format in kFormats is built by Make from one tree: top.txt holds "top level" (9 bytes), and
// dir holds a.txt ("alpha", 5 bytes) and sub/b.txt ("bravo bravo", 11 bytes). So every iteration
// expects the same names and sizes.
TEST(ArchiveFolder, ListsTheTreeOfEachFormat)
{
    for (auto const& format : kFormats) {
        CArchiveFixture f;
        f.Make(format);
        f.Open(format.name);
        ASSERT_TRUE(f.top) << format.name;
        EXPECT_EQ(f.Names(f.top), (std::vector<std::string> { "dir", "top.txt" })) << format.name;
        EXPECT_EQ(Kind(f.top), format.kind) << format.name;
        EXPECT_EQ(Location(f.top), "") << format.name;
        UInt32 const dir = f.Index(f.top, "dir");
        EXPECT_EQ(ItemBool(f.top, dir, kpidIsFolder), true);
        // The 16 checked next is a.txt's 5 bytes plus b.txt's 11. The 9 of top.txt is not part of
        // it.
        EXPECT_EQ(ItemNumber(f.top, f.Index(f.top, "top.txt"), kpidSize), 9u) << format.name;
        // A folder's size is everything below it.
        EXPECT_EQ(ItemNumber(f.top, dir, kpidSize), 16u) << format.name;

        CComPtr<IVirtualFolder> child;
        ASSERT_EQ(f.top->OpenChildByIndex(dir, child.Out()), S_OK);
        EXPECT_EQ(f.Names(child), (std::vector<std::string> { "a.txt", "sub" })) << format.name;
        // A location uses backslashes and ends with one, while the top folder's location is empty.
        // Child takes the same backslash-separated form to reach two levels down in one call.
        EXPECT_EQ(Location(child), "dir\\");
        auto deeper = f.Child(f.top, "dir\\sub");
        ASSERT_TRUE(deeper);
        EXPECT_EQ(f.Names(deeper), std::vector<std::string> { "b.txt" });
        CComPtr<IVirtualFolder> parent;
        // OpenParent of a nested folder returns the folder that holds it. On the top folder it
        // still returns S_OK but leaves the pointer empty, and that is how the root is told apart.
        EXPECT_EQ(deeper->OpenParent(parent.Out()), S_OK);
        EXPECT_EQ(Location(parent), "dir\\");
        EXPECT_EQ(f.top->OpenParent(parent.Out()), S_OK);
        EXPECT_FALSE(parent);
        EXPECT_EQ(f.top->OpenChildByIndex(f.Index(f.top, "top.txt"), child.Out()), E_INVALIDARG);

        // The column ids go into a set, so the check needs only name, size and write time to
        // appear somewhere, in any order. An index equal to the count is one past the last column
        // and must fail.
        auto columns = Query<IFolderColumns>(f.top);
        UInt32 count = 0;
        ASSERT_EQ(columns->GetColumnCount(&count), S_OK);
        std::set<PROPID> ids;
        for (UInt32 i = 0; i < count; ++i) {
            PROPID id = 0;
            VARTYPE type = 0;
            CBstr name;
            EXPECT_EQ(columns->GetColumnInfo(i, name.Out(), &id, &type), S_OK);
            ids.insert(id);
        }
        EXPECT_TRUE(ids.count(kpidName) && ids.count(kpidSize) && ids.count(kpidWriteTime)) << format.name;
        EXPECT_EQ(columns->GetColumnInfo(count, nullptr, nullptr, nullptr), E_INVALIDARG);
    }
}

TEST(ArchiveFolder, CopiesAFolderOut)
{
    for (auto const& format : kFormats) {
        CArchiveFixture f;
        f.Make(format);
        f.Open(format.name);
        CComPtr<CRecordingCopyCallback> callback(new CRecordingCopyCallback);
        UInt32 const dir = f.Index(f.top, "dir");
        // A destination ending in a backslash is a folder that the selected items are copied into
        // under their own names, so dir lands at out/dir.
        CWideString destination = f.scratch.Device("out");
        destination += L'\\';
        EXPECT_EQ(Query<IFolderActions>(f.top)->CopyItemsTo(&dir, 1, destination.Ptr(), callback), S_OK);
        EXPECT_EQ(ReadHostFile(f.Host("out/dir/a.txt")), "alpha") << format.name;
        EXPECT_EQ(ReadHostFile(f.Host("out/dir/sub/b.txt")), "bravo bravo") << format.name;
        EXPECT_FALSE(HostExists(f.Host("out/top.txt")));
        EXPECT_TRUE(callback->messages.empty());
        // The callback was asked once for each file written (a.txt and b.txt). The one total it
        // got is the 16 bytes of every file below dir.
        EXPECT_EQ(callback->asked.size(), 2u);
        EXPECT_EQ(callback->totals, std::vector<UInt64>(1, 16u));

        // One file under a name of its own; a skipped file is not written.
        UInt32 const top = f.Index(f.top, "top.txt");
        // A destination without a trailing backslash names the single copied file itself.
        EXPECT_EQ(Query<IFolderActions>(f.top)->CopyItemsTo(&top, 1, f.scratch.Device("out/renamed.txt").Ptr(),
                                                            callback),
                  S_OK);
        EXPECT_EQ(ReadHostFile(f.Host("out/renamed.txt")), "top level");
        // With Skip as the answer the copy still returns S_OK, but top.txt is not written.
        callback->answer = WriteAnswer::Skip;
        EXPECT_EQ(Query<IFolderActions>(f.top)->CopyItemsTo(&top, 1, destination.Ptr(), callback), S_OK);
        EXPECT_FALSE(HostExists(f.Host("out/top.txt")));
    }
}

TEST(ArchiveFolder, ChangesAreWrittenIntoTheArchive)
{
    for (auto const& format : kFormats) {
        CArchiveFixture f;
        f.Make(format);
        f.scratch.MakeFile("add/new.txt", "brand new");
        f.scratch.MakeFile("add/more/deep.txt", "deep");
        f.Open(format.name);
        std::string const archive = f.Host(format.name);
        auto dir = f.Child(f.top, "dir");
        ASSERT_TRUE(dir);
        auto actions = Query<IFolderActions>(dir);

        // Adding files and a folder into the folder shown.
        CWideString source = f.scratch.Device("add");
        source += L'\\';
        const wchar_t* const names[] = { L"new.txt", L"more" };
        // Adding through the folder object for dir places the items under dir/ in the archive. The
        // folder more goes in with everything below it, and the null sink means no progress is
        // reported.
        ASSERT_EQ(actions->CopyItemsFrom(source.Ptr(), names, 2, nullptr), S_OK) << format.name;
        auto listing = Listing(archive);
        EXPECT_TRUE(listing.count("dir/new.txt")) << format.name;
        EXPECT_TRUE(listing.count("dir/more/deep.txt")) << format.name;
        // Some tools list members with a leading "./", so the member name is picked from the
        // listing before its contents are read.
        EXPECT_EQ(Contents(archive, listing.count("./dir/new.txt") ? "./dir/new.txt" : "dir/new.txt"), "brand new");
        // The open folder shows the added items at once, without being opened again.
        EXPECT_EQ(f.Names(dir), (std::vector<std::string> { "a.txt", "more", "new.txt", "sub" })) << format.name;

        // Renaming a folder renames everything below it.
        ASSERT_EQ(actions->RenameItem(f.Index(dir, "sub"), L"renamed", nullptr), S_OK) << format.name;
        listing = Listing(archive);
        EXPECT_TRUE(listing.count("dir/renamed/b.txt")) << format.name;
        EXPECT_FALSE(listing.count("dir/sub/b.txt")) << format.name;
        // Renaming onto the name of an existing sibling fails with ERROR_ALREADY_EXISTS, and ".."
        // is refused as a name with E_INVALIDARG.
        EXPECT_EQ(actions->RenameItem(f.Index(dir, "a.txt"), L"new.txt", nullptr),
                  HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
        EXPECT_EQ(actions->RenameItem(f.Index(dir, "a.txt"), L"..", nullptr), E_INVALIDARG);

        // Deleting.
        UInt32 const gone = f.Index(dir, "a.txt");
        ASSERT_EQ(actions->DeleteItems(&gone, 1, nullptr), S_OK) << format.name;
        listing = Listing(archive);
        EXPECT_FALSE(listing.count("dir/a.txt")) << format.name;
        // top.txt lies outside dir and survives, so only the selected item was taken out.
        EXPECT_TRUE(listing.count("top.txt")) << format.name;

        // A new folder.
        ASSERT_EQ(actions->CreateSubfolder(L"empty", nullptr), S_OK) << format.name;
        EXPECT_TRUE(Listing(archive).count("dir/empty")) << format.name;
        EXPECT_EQ(actions->CreateSubfolder(L"empty", nullptr), HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
        // The final names add up every step: a.txt was deleted, sub became renamed, and empty was
        // created.
        EXPECT_EQ(f.Names(dir), (std::vector<std::string> { "empty", "more", "new.txt", "renamed" })) << format.name;
    }
}

TEST(ArchiveFolder, ZipChangesReadByUnzip)
{
    CArchiveFixture f;
    f.Make(kFormats[0]);
    f.Open("tree.zip");
    // kFormats[0] is the zip, as the name tree.zip shows.
    UInt32 const top = f.Index(f.top, "top.txt");
    ASSERT_EQ(Query<IFolderActions>(f.top)->DeleteItems(&top, 1, nullptr), S_OK);
    // unzip -tq checks every member's data after the rewrite. unzip -l then lists the names, to
    // show top.txt gone and the deepest file kept.
    auto const tested = HandlerTest::RunTool({ "unzip", "-tq", f.Host("tree.zip") });
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    auto const listed = HandlerTest::RunTool({ "unzip", "-l", f.Host("tree.zip") });
    EXPECT_EQ(listed.output.find("top.txt"), std::string::npos);
    EXPECT_NE(listed.output.find("dir/sub/b.txt"), std::string::npos);
}

TEST(ArchiveFolder, CancelledOrFailedChangeLeavesTheArchiveAsItWas)
{
    for (auto const& format : kFormats) {
        CArchiveFixture f;
        f.Make(format);
        f.scratch.MakeFile("add/new.txt", std::string(200000, 'n'));
        f.Open(format.name);
        // The archive's bytes are read before any change, so each cancelled or failed change can
        // be compared with them byte for byte.
        auto const before = ReadHostFile(f.Host(format.name));
        auto actions = Query<IFolderActions>(f.top);
        CWideString source = f.scratch.Device("add");
        source += L'\\';

        CComPtr<CRecordingProgress> progress(new CRecordingProgress);
        progress->cancelAfter = 0;
        const wchar_t* const names[] = { L"new.txt" };
        EXPECT_EQ(actions->CopyItemsFrom(source.Ptr(), names, 1, progress), E_ABORT) << format.name;
        EXPECT_EQ(ReadHostFile(f.Host(format.name)), before) << format.name;

        const wchar_t* const missing[] = { L"missing.txt" };
        // This failure is not compared on its own. The byte comparison after the cancelled delete
        // also covers it.
        EXPECT_TRUE(FAILED(actions->CopyItemsFrom(source.Ptr(), missing, 1, nullptr))) << format.name;
        UInt32 const top = f.Index(f.top, "top.txt");
        // The record of completed steps is emptied before the progress object is used again, so
        // the delete is cancelled the same way the add was.
        progress->completed.clear();
        EXPECT_EQ(actions->DeleteItems(&top, 1, progress), E_ABORT) << format.name;
        EXPECT_EQ(ReadHostFile(f.Host(format.name)), before) << format.name;
        // No temporary file is left beside the archive.
        EXPECT_EQ(Listing(f.Host(format.name)).count("top.txt"), 1u);
        // The scan is not recursive and counts only regular files, so the add directory is not
        // counted. The archive itself is the one expected file, and any temporary file left behind
        // would raise the count above 1.
        int files = 0;
        for (auto const& entry : std::filesystem::directory_iterator(f.scratch.Host()))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1) << format.name;
        // The folder still works afterwards.
        EXPECT_EQ(f.Names(f.top), (std::vector<std::string> { "dir", "top.txt" }));
    }
}

TEST(ArchiveFolder, ZipInsideZipOpensAfterCopyingItOut)
{
    CArchiveFixture f;
    f.MakeNestedZip();
    f.Open("outer.zip");
    EXPECT_EQ(f.Names(f.top), (std::vector<std::string> { "inner.zip", "readme.txt" }));
    // The panel copies the inner archive to a temporary folder and opens that.
    CComPtr<CRecordingCopyCallback> callback(new CRecordingCopyCallback);
    UInt32 const inner = f.Index(f.top, "inner.zip");
    CWideString temporary = f.scratch.Device("temp");
    temporary += L'\\';
    // After the copy, temp/inner.zip is an ordinary file, and OpenArchiveAsFolder opens it with
    // its own loaded module.
    ASSERT_EQ(Query<IFolderActions>(f.top)->CopyItemsTo(&inner, 1, temporary.Ptr(), callback), S_OK);
    HMODULE module = nullptr;
    CComPtr<IVirtualFolder> nested;
    ASSERT_EQ(OpenArchiveAsFolder(f.scratch.Device("temp/inner.zip"), &module, nested.Out(), nullptr), S_OK);
    EXPECT_EQ(f.Names(nested), (std::vector<std::string> { "dir", "top.txt" }));
    auto dir = f.Child(nested, "dir");
    EXPECT_EQ(f.Names(dir), (std::vector<std::string> { "a.txt", "sub" }));
    // The folder references are released before FreeLibrary because their code lives in that
    // module. Freeing the module first would leave them pointing into unloaded code.
    dir.Release();
    nested.Release();
    FreeLibrary(module);
}

TEST(ArchiveFolder, NothingIsWrittenOutsideTheDestination)
{
    CArchiveFixture f;
    // An archive whose names climb out of any folder they are extracted to.
    ASSERT_EQ(HandlerTest::RunTool({ "python3", "-c",
                                     "import zipfile,sys\n"
                                     "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                                     "z.writestr('../escape.txt','bad')\n"
                                     "z.writestr('ok/../../escape2.txt','bad')\n"
                                     "z.writestr('fine.txt','good')\n"
                                     "z.close()\n",
                                     f.Host("evil.zip") })
                  .exitCode,
              0);
    f.Open("evil.zip");
    // Every item in the top folder is selected, whatever form the climbing names take in the
    // listing.
    UInt32 count = ItemCount(f.top);
    std::vector<UInt32> all;
    for (UInt32 i = 0; i < count; ++i)
        all.push_back(i);
    CComPtr<CRecordingCopyCallback> callback(new CRecordingCopyCallback);
    CWideString destination = f.scratch.Device("out/inner");
    destination += L'\\';
    // The copy is expected to succeed even though two names climb out. Nothing may land in out/ or
    // in the scratch folder itself.
    EXPECT_EQ(Query<IFolderActions>(f.top)->CopyItemsTo(all.data(), count, destination.Ptr(), callback), S_OK);
    EXPECT_EQ(ReadHostFile(f.Host("out/inner/fine.txt")), "good");
    EXPECT_FALSE(HostExists(f.Host("out/escape.txt")));
    EXPECT_FALSE(HostExists(f.Host("escape.txt")));
    EXPECT_FALSE(HostExists(f.Host("out/escape2.txt")));
    // rfind at position 0 is a prefix test: every path the callback was asked about must begin
    // with the destination.
    for (auto const& asked : callback->asked)
        EXPECT_EQ(asked.rfind(Utf8(destination), 0), 0u) << asked;
}

TEST(ArchiveFolder, NoticesTheArchiveChangingOnDisk)
{
    CArchiveFixture f;
    f.Make(kFormats[0]);
    f.Open("tree.zip");
    auto watch = Query<IFolderChangeWatch>(f.top);
    ASSERT_TRUE(watch);
    // changed starts at -1, so the check below proves that HasChanged wrote it.
    Int32 changed = -1;
    EXPECT_EQ(watch->HasChanged(&changed), S_OK);
    EXPECT_EQ(changed, 0);
    // Another program takes an item out of the archive.
    auto const removed = HandlerTest::RunTool({ "zip", "-qd", f.Host("tree.zip"), "top.txt" });
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_EQ(watch->HasChanged(&changed), S_OK);
    EXPECT_EQ(changed, 1);
    // The change is reported only once. The folder still shows the old items until ReloadItems
    // rereads the archive, after which only dir is left.
    EXPECT_EQ(watch->HasChanged(&changed), S_OK);
    EXPECT_EQ(changed, 0); // told once
    EXPECT_EQ(f.top->ReloadItems(), S_OK);
    EXPECT_EQ(f.Names(f.top), std::vector<std::string> { "dir" });
}

TEST(ArchiveFolder, PluginDescribesItself)
{
    CObjectList<CPluginInfo> plugins;
    // LoadPluginList fills the list. The first entry is expected to be this library, with type 0,
    // no options class and a library path that names its shared object.
    LoadPluginList(plugins);
    ASSERT_FALSE(plugins.IsEmpty());
    CPluginInfo const& server = plugins[0];
    EXPECT_EQ(Utf8(server.m_name), "KelbraServer");
    EXPECT_EQ(server.m_type, 0u);
    EXPECT_FALSE(server.m_hasOptionsClass);
    EXPECT_NE(server.m_libraryPath.Find(L"KelbraServer.so"), -1);
}
