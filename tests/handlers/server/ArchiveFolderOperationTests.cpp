// Archive folder operations beyond listing and the basic changes: icons,
// moving items out, the header-encryption choice (property 22), solid
// archives decoded once per copy, and archives opened from a stream (an
// archive inside another one), and the read-only formats.
#include "engine/HandlerModule.h"
#include "engine/PluginList.h"
#include "platform/system/FileTypes.h"
#include "tests/handlers/common/HandlerTestKit.h"
#include "tests/handlers/server/ArchiveFolderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ServerTest;

TEST(ArchiveFolderOperations, IconsFollowNameAndKind)
{
    CArchiveFixture f;
    f.Make(kFormats[0]);
    f.Open(kFormats[0].name);
    auto icons = Query<IFolderIcons>(f.top);
    ASSERT_TRUE(icons);
    Int32 icon = 0;
    EXPECT_EQ(icons->GetIconIndex(f.Index(f.top, "top.txt"), &icon), S_OK);
    EXPECT_EQ(icon, kIconText);
    EXPECT_EQ(icons->GetIconIndex(f.Index(f.top, "dir"), &icon), S_OK);
    EXPECT_EQ(icon, kIconFolder);
    EXPECT_EQ(icons->GetIconIndex(ItemCount(f.top), &icon), E_INVALIDARG);
}

TEST(ArchiveFolderOperations, MovingOutDeletesWhatArrived)
{
    for (auto const& format : kFormats) {
        CArchiveFixture f;
        f.Make(format);
        f.Open(format.name);
        std::string const archive = f.Host(format.name);
        auto actions = Query<IFolderActions>(f.top);
        CComPtr<CRecordingCopyCallback> callback(new CRecordingCopyCallback);

        // A skipped file stays in the archive, and so does the folder holding it.
        f.scratch.MakeFile("out/dir/a.txt", "already here");
        callback->answer = WriteAnswer::Skip;
        UInt32 const dir = f.Index(f.top, "dir");
        ASSERT_EQ(actions->MoveItemsTo(&dir, 1, f.FolderPath("out").Ptr(), callback), S_OK) << format.name;
        EXPECT_EQ(ReadHostFile(f.Host("out/dir/a.txt")), "already here");
        auto listing = Listing(archive);
        EXPECT_TRUE(listing.count("dir/a.txt") && listing.count("dir/sub/b.txt")) << format.name;

        callback->answer = WriteAnswer::Overwrite;
        ASSERT_EQ(actions->MoveItemsTo(&dir, 1, f.FolderPath("out").Ptr(), callback), S_OK) << format.name;
        EXPECT_EQ(ReadHostFile(f.Host("out/dir/a.txt")), "alpha") << format.name;
        EXPECT_EQ(ReadHostFile(f.Host("out/dir/sub/b.txt")), "bravo bravo") << format.name;
        listing = Listing(archive);
        EXPECT_EQ(listing, std::set<std::string> { "top.txt" }) << format.name;
        EXPECT_EQ(f.Names(f.top), std::vector<std::string> { "top.txt" }) << format.name;
    }
}

TEST(ArchiveFolderOperations, HeaderEncryptionChoice)
{
    CArchiveFixture f;
    f.Make(kFormats[0]);
    f.scratch.MakeFile("add/new.txt", "brand new");
    f.Open(kFormats[0].name);
    auto actions = Query<IFolderActions>(f.top);
    CPropValue on(true);
    CPropValue text(L"on");
    // The choice concerns the whole archive: index 0 is taken even where a
    // folder holds no item.
    ASSERT_EQ(actions->CreateSubfolder(L"empty", nullptr), S_OK);
    auto empty = f.Child(f.top, "empty");
    ASSERT_EQ(ItemCount(empty), 0u);
    EXPECT_EQ(Query<IFolderActions>(empty)->SetItemProperty(0, kpidMethod, &on, nullptr), S_OK);
    EXPECT_EQ(actions->SetItemProperty(0, kpidMethod, &text, nullptr), E_INVALIDARG);
    EXPECT_EQ(actions->SetItemProperty(0, kpidComment, &text, nullptr), E_NOTIMPL);

    // Zip keeps no headers to hide: with a password the new item is encrypted
    // and the change succeeds.
    CComPtr<CUpdateSink> sink(new CUpdateSink);
    sink->password = "pass";
    const wchar_t* const names[] = { L"new.txt" };
    ASSERT_EQ(actions->CopyItemsFrom(f.FolderPath("add").Ptr(), names, 1, sink), S_OK);
    auto const read = HandlerTest::RunTool({ "unzip", "-p", "-P", "pass", f.Host("tree.zip"), "new.txt" });
    EXPECT_EQ(read.output, "brand new");
    auto const wrong = HandlerTest::RunTool({ "unzip", "-p", "-P", "wrong", f.Host("tree.zip"), "new.txt" });
    EXPECT_NE(wrong.output, "brand new");

    // Without a password the choice has nothing to protect: a 7z is written as before.
    CArchiveFixture seven;
    seven.Make(kFormats[1]);
    seven.scratch.MakeFile("add/new.txt", "brand new");
    seven.Open(kFormats[1].name);
    auto sevenActions = Query<IFolderActions>(seven.top);
    EXPECT_EQ(sevenActions->SetItemProperty(0, kpidMethod, &on, nullptr), S_OK);
    ASSERT_EQ(sevenActions->CopyItemsFrom(seven.FolderPath("add").Ptr(), names, 1, nullptr), S_OK);
    EXPECT_EQ(Contents(seven.Host("tree.7z"), "new.txt"), "brand new");
}

TEST(ArchiveFolderOperations, SolidArchiveIsDecodedOncePerCopy)
{
    CArchiveFixture f;
    f.Make(kFormats[1]);
    f.scratch.MakeFile("src/more/c.txt", std::string(300000, 'c'));
    f.scratch.MakeFile("src/more/d.txt", std::string(300000, 'd'));
    auto const made = HandlerTest::RunTool({ "bsdtar", "--format", "7zip", "-cf", "../solid.7z", "." }, f.Host("src"));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    f.Open("solid.7z");
    std::vector<UInt32> const selected { f.Index(f.top, "top.txt"), f.Index(f.top, "more"), f.Index(f.top, "dir") };
    CComPtr<CRecordingCopyCallback> callback(new CRecordingCopyCallback);
    ASSERT_EQ(Query<IFolderActions>(f.top)->CopyItemsTo(selected.data(), 3, f.FolderPath("out").Ptr(), callback), S_OK);
    EXPECT_EQ(ReadHostFile(f.Host("out/more/d.txt")), std::string(300000, 'd'));
    EXPECT_EQ(ReadHostFile(f.Host("out/dir/sub/b.txt")), "bravo bravo");
    // One pass over the solid block: one total, and the amounts never start over.
    EXPECT_EQ(callback->totals.size(), 1u);
    ASSERT_FALSE(callback->amounts.empty());
    EXPECT_TRUE(std::is_sorted(callback->amounts.begin(), callback->amounts.end()));
    EXPECT_EQ(callback->asked.size(), 5u);
}

TEST(ArchiveFolderOperations, ArchiveInsideAnArchiveOpensFromAStream)
{
    CArchiveFixture f;
    f.MakeNestedZip();
    // The inner archive's bytes as the outer one holds them, never a file of its own.
    ASSERT_EQ(HandlerTest::RunTool({ "unzip", "-p", f.Host("outer.zip"), "inner.zip" }, {}, nullptr,
                                   f.Host("inner-bytes"))
                  .exitCode,
              0);
    std::string const bytes = ReadHostFile(f.Host("inner-bytes"));
    auto stream = HandlerTest::MemoryStream(HandlerTest::Bytes(bytes.begin(), bytes.end()));

    CObjectList<CPluginInfo> plugins;
    LoadPluginList(plugins);
    ASSERT_FALSE(plugins.IsEmpty());
    CHandlerModule module;
    ASSERT_TRUE(module.Load(plugins[0].m_libraryPath));
    CComPtr<IFolderOpener> opener;
    ASSERT_EQ(module.Instantiate()(&plugins[0].m_classId, &IFolderOpener::kInterfaceId,
                                   reinterpret_cast<void**>(opener.Out())),
              S_OK);
    CComPtr<IVirtualFolder> nested;
    ASSERT_EQ(opener->OpenFolderStream(stream, L"inner.zip", nested.Out(), nullptr), S_OK);
    EXPECT_EQ(f.Names(nested), (std::vector<std::string> { "dir", "top.txt" }));
    EXPECT_EQ(Kind(nested), "Zip");
    auto dir = f.Child(nested, "dir");
    EXPECT_EQ(f.Names(dir), (std::vector<std::string> { "a.txt", "sub" }));

    // Copying out works; changing does not, as there is no file to rewrite.
    CComPtr<CRecordingCopyCallback> callback(new CRecordingCopyCallback);
    UInt32 const a = f.Index(dir, "a.txt");
    auto actions = Query<IFolderActions>(dir);
    ASSERT_EQ(actions->CopyItemsTo(&a, 1, f.FolderPath("out").Ptr(), callback), S_OK);
    EXPECT_EQ(ReadHostFile(f.Host("out/a.txt")), "alpha");
    EXPECT_EQ(actions->CreateSubfolder(L"new", nullptr), E_NOTIMPL);
    EXPECT_EQ(actions->MoveItemsTo(&a, 1, f.FolderPath("moved").Ptr(), callback), E_NOTIMPL);
    EXPECT_FALSE(HostExists(f.Host("moved/a.txt")));
    EXPECT_EQ(actions->CreateEmptyFile(L"empty.txt", nullptr), E_NOTIMPL);

    // Something that is no archive opens as nothing.
    auto junk = HandlerTest::MemoryStream(HandlerTest::Bytes(100, 0x5A));
    CComPtr<IVirtualFolder> none;
    EXPECT_EQ(opener->OpenFolderStream(junk, L"junk.zip", none.Out(), nullptr), S_FALSE);
    EXPECT_FALSE(none);
    dir.Release();
    nested.Release();
    opener.Release();
}

// Disc images, cpio and ar archives browse and copy out like the others;
// every change is refused, as for any archive whose format cannot be written,
// and the file keeps its bytes.
TEST(ArchiveFolderOperations, ReadOnlyFormatsBrowseAndCopyOutButRefuseChanges)
{
    std::vector<std::pair<CFormatCase, std::vector<std::string>>> const cases = {
        { { "tree.iso", "Iso", { "bsdtar", "--format", "iso9660", "-cf", "../tree.iso", "." } }, { "dir", "top.txt" } },
        { { "tree.cpio", "Cpio", { "bsdtar", "--format", "newc", "-cf", "../tree.cpio", "." } }, { "dir", "top.txt" } },
        { { "tree.deb", "Ar", { "ar", "rc", "../tree.deb", "top.txt" } }, { "top.txt" } },
    };
    for (auto const& [format, names] : cases) {
        if (!HandlerTest::HaveTool(format.create[0]))
            GTEST_SKIP() << format.create[0] << " missing";
        CArchiveFixture f;
        f.Make(format);
        f.scratch.MakeFile("add/new.txt", "brand new");
        std::string const before = ReadHostFile(f.Host(format.name));
        f.Open(format.name);
        EXPECT_EQ(Kind(f.top), format.kind) << format.name;
        EXPECT_EQ(f.Names(f.top), names) << format.name;

        CComPtr<CRecordingCopyCallback> callback(new CRecordingCopyCallback);
        UInt32 const top = f.Index(f.top, "top.txt");
        auto actions = Query<IFolderActions>(f.top);
        ASSERT_EQ(actions->CopyItemsTo(&top, 1, f.FolderPath("out").Ptr(), callback), S_OK) << format.name;
        EXPECT_EQ(ReadHostFile(f.Host("out/top.txt")), "top level") << format.name;

        const wchar_t* const added[] = { L"new.txt" };
        EXPECT_EQ(actions->CopyItemsFrom(f.FolderPath("add").Ptr(), added, 1, nullptr), E_NOTIMPL) << format.name;
        EXPECT_EQ(actions->DeleteItems(&top, 1, nullptr), E_NOTIMPL) << format.name;
        EXPECT_EQ(actions->RenameItem(top, L"renamed.txt", nullptr), E_NOTIMPL) << format.name;
        EXPECT_EQ(actions->CreateSubfolder(L"new", nullptr), E_NOTIMPL) << format.name;
        EXPECT_EQ(actions->MoveItemsTo(&top, 1, f.FolderPath("moved").Ptr(), callback), E_NOTIMPL) << format.name;
        EXPECT_FALSE(HostExists(f.Host("moved/top.txt"))) << format.name;
        actions.Release();
        EXPECT_EQ(ReadHostFile(f.Host(format.name)), before) << format.name;
    }
}
