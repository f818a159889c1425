// A pane moving through real folders and archives: up from the device root,
// into archives and out of them, typed paths through archive files, host
// names as they are, nested archives and opened items written back after
// the question, and one archive shown in both panes.
#include "engine/FileFind.h"
#include "platform/base/CodePages.h"
#include "platform/gui/UserConstants.h"
#include "platform/gui/WinUser.h"
#include "platform/system/ShellExecute.h"
#include "tests/handlers/common/HandlerTestKit.h"
#include "tests/handlers/server/ArchiveFolderTestSupport.h"
#include "tests/panel/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

using namespace PanelTest;

namespace {

struct CPane {
    CFakePanelHost host;
    CPanel panel { host, 1 };

    CPane() { host.panel = &panel; }
    void GoTo(CWideString const& path)
    {
        panel.GoToPath(path);
        panel.ReloadList(CWideString(), 0, false, CWideStringList());
    }
    Int32 Item(std::string const& name) const
    {
        for (UInt32 index = 0; index < panel.ItemCount(); ++index) {
            if (Utf8(panel.RelativeName(static_cast<Int32>(index))) == name)
                return static_cast<Int32>(index);
        }
        ADD_FAILURE() << "no item " << name;
        return -1;
    }
    std::string Path() const { return Utf8(panel.PathText()); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names = host.ListedNames();
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A launcher standing in for the device's program: it appends its argument
// (the file's host path, byte for byte) to a log and ends at once.
class CStandInLauncher {
public:
    explicit CStandInLauncher(EngineTest::CScratchFolder const& scratch)
        : m_log(scratch.HostOf("launched.log"))
    {
        std::string const script = scratch.HostOf("open-tool.sh");
        {
            std::ofstream out(script);
            out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_log << "'\n";
        }
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        SetShellToolForTesting(ShellTool::Open, script);
    }
    ~CStandInLauncher() { SetShellToolForTesting(ShellTool::Open, {}); }
    std::string Launched() const { return HostExists(m_log) ? ReadHostFile(m_log) : std::string(); }

private:
    std::string m_log;
};

std::string HostPath(CWideString const& devicePath) { return DevicePathToHostPath(devicePath.View()).value_or(""); }

void Append(CWideString const& devicePath, std::string const& text)
{
    std::ofstream out(HostPath(devicePath), std::ios::app | std::ios::binary);
    out << text;
}

// The names inside the inner archive of `outer`, read by bsdtar.
std::set<std::string> InnerListing(ServerTest::CArchiveFixture& f, std::string const& outer)
{
    WriteHostFile(f.Host("check-inner.zip"), ServerTest::Contents(f.Host(outer), "inner.zip"));
    return ServerTest::Listing(f.Host("check-inner.zip"));
}

// Hands the shell's notifications to the watchers, as the pane's message
// 0x8101 does, until the watchers have reported `count` events.
bool DeliverShellChanges(CPane& pane, std::size_t count)
{
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        pane.panel.OnShellChange();
        std::unique_lock lock(pane.host.watchLock);
        if (pane.host.watchChanged.wait_for(lock, std::chrono::milliseconds(20),
                                            [&] { return pane.host.watchEvents.size() >= count; }))
            return true;
    }
    return false;
}

}

TEST(PanelNavigation, UpFromTheDeviceRootFocusesTheDevice)
{
    CPane pane;
    pane.GoTo(CWideString(L"\\"));
    EXPECT_TRUE(pane.panel.IsFileSystem());
    EXPECT_EQ(pane.Path(), "\\");
    pane.panel.GoUp();
    EXPECT_TRUE(pane.panel.IsAtRoot());
    EXPECT_EQ(pane.Path(), "");
    EXPECT_EQ(pane.host.FocusedName(), "我的设备");
    EXPECT_TRUE(pane.host.focusSelected);
    EXPECT_EQ(pane.host.pathSetting, L"");
    // Entering the device goes back to the top folder.
    pane.panel.EnterItem(0);
    EXPECT_EQ(pane.Path(), "\\");
    EXPECT_TRUE(pane.host.focusSelected);
}

TEST(PanelNavigation, ArchivesOpenAsLevelsAndUpLeavesThem)
{
    ServerTest::CArchiveFixture f;
    f.Make(ServerTest::kFormats[0]);
    CWideString const folder = f.FolderPath("");
    CPane pane;
    pane.GoTo(folder);
    ASSERT_EQ(pane.Path(), Utf8(folder));
    pane.panel.OpenItem(pane.Item("tree.zip"), true, true);
    ASSERT_TRUE(pane.panel.IsInArchive());
    EXPECT_EQ(pane.panel.Kind(), L"Zip");
    // The path runs through the archive file.
    EXPECT_EQ(pane.Path(), Utf8(folder) + "tree.zip\\");
    EXPECT_EQ(pane.Names(), (std::vector<std::string> { "dir", "top.txt" }));
    pane.panel.EnterItem(pane.Item("dir"));
    EXPECT_EQ(pane.Path(), Utf8(folder) + "tree.zip\\dir\\");
    EXPECT_EQ(pane.host.pathSetting, Wide(pane.Path()));
    pane.panel.GoUp();
    EXPECT_EQ(pane.host.FocusedName(), "dir");
    // Up from the archive's top returns to the folder, focused on the archive.
    pane.panel.GoUp();
    EXPECT_FALSE(pane.panel.IsInArchive());
    EXPECT_EQ(pane.Path(), Utf8(folder));
    EXPECT_EQ(pane.host.FocusedName(), "tree.zip");
    EXPECT_EQ(pane.panel.Library(), nullptr);
}

TEST(PanelNavigation, TypedPathsRunThroughArchiveFiles)
{
    ServerTest::CArchiveFixture f;
    f.Make(ServerTest::kFormats[0]);
    std::string const folder = Utf8(f.FolderPath(""));
    struct {
        std::string typed;
        std::string reached;
    } const cases[] = {
        { folder + "tree.zip\\dir\\sub", folder + "tree.zip\\dir\\sub\\" },
        { folder + "tree.zip\\dir\\sub\\", folder + "tree.zip\\dir\\sub\\" },
        // A folder the archive does not have stops the walk before it.
        { folder + "tree.zip\\dir\\missing\\deeper", folder + "tree.zip\\dir\\" },
        { folder + "tree.zip", folder + "tree.zip\\" },
        { folder + "nothing\\here", folder },
        { folder + "src\\dir", folder + "src\\dir\\" },
        { "我的设备", "\\" },
    };
    CPane pane;
    for (auto const& c : cases) {
        pane.GoTo(Wide(c.typed));
        EXPECT_EQ(pane.Path(), c.reached) << c.typed;
    }
    // The empty text goes to the path setting: where the pane last was.
    pane.GoTo(Wide(folder + "tree.zip\\dir"));
    pane.GoTo(CWideString());
    EXPECT_EQ(pane.Path(), folder + "tree.zip\\dir\\");
}

TEST(PanelNavigation, HostNamesAsTheyAre)
{
    EngineTest::CScratchFolder scratch;
    std::string const longName = std::string(251, 'l') + ".txt";
    scratch.MakeFolder("names");
    for (std::string const& name : { std::string("中文名.txt"), std::string("\xff\xfe.txt"), longName,
                                     std::string("Case.txt"), std::string("CASE.TXT") })
        WriteHostFile(scratch.HostOf("names/" + name), name);
    CStandInLauncher launcher(scratch);
    CPane pane;
    CWideString folder = scratch.Device("names");
    folder += L'\\';
    pane.GoTo(folder);
    ASSERT_EQ(pane.panel.ItemCount(), 5u);
    // Case-only names stay apart; bytes that are no UTF-8 are kept as they
    // are (each one a character of its own that the screen shows as a mark).
    std::vector<std::string> names = pane.Names();
    EXPECT_EQ(names, (std::vector<std::string> { "CASE.TXT", "Case.txt", longName, "中文名.txt", "\xff\xfe.txt" }));
    Int32 const odd = pane.Item("\xff\xfe.txt");
    CWideString escaped;
    escaped += EscapeByte(0xFF);
    escaped += EscapeByte(0xFE);
    escaped += L".txt";
    EXPECT_TRUE(pane.panel.DisplayName(odd) == escaped);
    // Every name leads back to its file.
    for (UInt32 index = 0; index < pane.panel.ItemCount(); ++index) {
        CWideString const path = pane.panel.PathText() + pane.panel.RelativeName(static_cast<Int32>(index));
        EXPECT_TRUE(FileExists(path)) << Utf8(path);
    }
    // Opened with the program, the file is named byte for byte.
    pane.panel.OpenItem(odd, true, true);
    EXPECT_EQ(launcher.Launched(), scratch.HostOf("names/\xff\xfe.txt") + "\n");
    // Focus after a reload finds the name that differs only in case exactly.
    pane.panel.ReloadList(CWideString(L"CASE.TXT"), 0, true, CWideStringList());
    EXPECT_EQ(pane.host.FocusedName(), "CASE.TXT");
}

TEST(PanelNavigation, AnArchiveTheOtherPaneIsInsideIsNotOpenedTwice)
{
    ServerTest::CArchiveFixture f;
    f.Make(ServerTest::kFormats[0]);
    std::string const folder = Utf8(f.FolderPath(""));
    CPane pane;
    pane.GoTo(Wide(folder));
    pane.host.otherPanePath = Wide(folder + "tree.zip\\dir\\");
    pane.panel.OpenItem(pane.Item("tree.zip"), true, true);
    EXPECT_FALSE(pane.panel.IsInArchive());
    ASSERT_EQ(pane.host.messages.size(), 1u);
    EXPECT_EQ(pane.host.messages[0], "无法打开压缩文件: 文件正被另一个程序使用。");
    EXPECT_EQ(pane.host.logs, (std::vector<std::string> { "1: 文件正被另一个程序使用。" }));
    // A name that merely starts like the archive's is another place.
    pane.host.otherPanePath = Wide(folder + "tree.zipper\\");
    pane.panel.OpenItem(pane.Item("tree.zip"), true, true);
    EXPECT_TRUE(pane.panel.IsInArchive());
}

TEST(PanelNavigation, TheSameArchiveInBothPanesSeesTheOthersChanges)
{
    ServerTest::CArchiveFixture f;
    f.Make(ServerTest::kFormats[0]);
    f.scratch.MakeFile("add/new.txt", "new");
    std::string const inside = Utf8(f.FolderPath("")) + "tree.zip\\dir\\";
    CPane one;
    CPane two;
    one.GoTo(Wide(inside));
    two.GoTo(Wide(inside));
    ASSERT_EQ(two.Names(), (std::vector<std::string> { "a.txt", "sub" }));
    EXPECT_FALSE(two.panel.FolderChanged());
    EXPECT_EQ(one.panel.CopyFileIntoFolder(f.FolderPath("add"), CWideString(L"new.txt")), S_OK);
    EXPECT_EQ(ServerTest::Contents(f.Host("tree.zip"), "dir/new.txt"), "new");
    // The other pane's timer notices and reloads, keeping its focus.
    two.host.focus = 0;
    ASSERT_EQ(two.host.FocusedName(), "sub");
    EXPECT_TRUE(two.panel.FolderChanged());
    two.panel.RefreshKeepingState();
    EXPECT_EQ(two.Names(), (std::vector<std::string> { "a.txt", "new.txt", "sub" }));
    EXPECT_EQ(two.host.FocusedName(), "sub");
}

TEST(PanelNavigation, ANestedArchiveChangedIsWrittenBackAfterTheQuestion)
{
    ServerTest::CArchiveFixture f;
    f.MakeNestedZip();
    f.scratch.MakeFile("add/new.txt", "new");
    for (int answer : { IDCANCEL, IDOK }) {
        std::string const original = ReadHostFile(f.Host("outer.zip"));
        CPane pane;
        pane.GoTo(f.FolderPath(""));
        pane.panel.OpenItem(pane.Item("outer.zip"), true, true);
        pane.panel.OpenItem(pane.Item("inner.zip"), true, true);
        ASSERT_EQ(pane.panel.Levels().Count(), 2);
        EXPECT_EQ(pane.Path(), Utf8(f.FolderPath("")) + "outer.zip\\inner.zip\\");
        CWideString const copy = pane.panel.Levels().Back().m_fullPath;
        EXPECT_TRUE(FileExists(copy));
        // Leaving unchanged asks nothing.
        pane.panel.GoUp();
        EXPECT_TRUE(pane.host.messages.empty());
        EXPECT_FALSE(FileExists(copy));

        pane.panel.OpenItem(pane.Item("inner.zip"), true, true);
        CWideString const changed = pane.panel.Levels().Back().m_fullPath;
        CWideString const tempFolder = pane.panel.Levels().Back().m_location;
        ASSERT_EQ(pane.panel.CopyFileIntoFolder(f.FolderPath("add"), CWideString(L"new.txt")), S_OK);
        pane.host.answers = { answer };
        pane.panel.GoUp();
        ASSERT_EQ(pane.host.messages.size(), 1u);
        EXPECT_EQ(pane.host.messages[0], "Kelbra: 文件 inner.zip 已被修改，您想要更新压缩文件吗？");
        EXPECT_EQ(pane.host.FocusedName(), "inner.zip");
        EXPECT_EQ(pane.panel.Levels().Count(), 1);
        // Either way the copy and its folder are gone.
        EXPECT_FALSE(FileExists(changed));
        EXPECT_FALSE(FolderExists(tempFolder.Left(tempFolder.Length() - 1)));
        if (answer == IDOK)
            EXPECT_EQ(InnerListing(f, "outer.zip").count("new.txt"), 1u);
        else
            EXPECT_EQ(ReadHostFile(f.Host("outer.zip")), original);
    }
}

TEST(PanelNavigation, AFailedWriteBackKeepsTheChangedCopyAndSaysWhere)
{
    ServerTest::CArchiveFixture f;
    f.MakeNestedZip();
    f.scratch.MakeFile("add/new.txt", "new");
    f.scratch.MakeFolder("box");
    std::filesystem::rename(f.Host("outer.zip"), f.Host("box/outer.zip"));
    CPane pane;
    pane.GoTo(f.FolderPath("box"));
    pane.panel.OpenItem(pane.Item("outer.zip"), true, true);
    pane.panel.OpenItem(pane.Item("inner.zip"), true, true);
    CWideString const copy = pane.panel.Levels().Back().m_fullPath;
    ASSERT_EQ(pane.panel.CopyFileIntoFolder(f.FolderPath("add"), CWideString(L"new.txt")), S_OK);
    // The archive moves away meanwhile: it cannot be rewritten where it was.
    std::filesystem::rename(f.Host("box"), f.Host("moved"));
    pane.panel.GoUp();
    ASSERT_EQ(pane.host.messages.size(), 2u);
    EXPECT_EQ(pane.host.messages[1], "Kelbra: " + Utf8(copy) + ", 无法更新。");
    EXPECT_TRUE(FileExists(copy));
    EXPECT_EQ(ServerTest::Listing(HostPath(copy)).count("new.txt"), 1u);
    std::filesystem::remove_all(std::filesystem::path(HostPath(copy)).parent_path());
}

TEST(PanelNavigation, AFileOpenedWithTheProgramIsWrittenBackAtEachSave)
{
    ServerTest::CArchiveFixture f;
    f.Make(ServerTest::kFormats[0]);
    CStandInLauncher launcher(f.scratch);
    CPane pane;
    pane.GoTo(Wide(Utf8(f.FolderPath("")) + "tree.zip\\"));
    pane.panel.OpenItem(pane.Item("top.txt"), true, true);
    // Not an archive: the program got a temporary copy, which is watched.
    EXPECT_EQ(pane.panel.Levels().Count(), 1);
    CWideStringList const watched = pane.panel.WatchedFiles();
    ASSERT_EQ(watched.Count(), 1);
    CWideString const copy = watched[0];
    EXPECT_EQ(launcher.Launched(), HostPath(copy) + "\n");
    EXPECT_EQ(ReadHostFile(HostPath(copy)), "top level");

    Append(copy, " saved once");
    ASSERT_TRUE(DeliverShellChanges(pane, 2));
    EXPECT_EQ(pane.host.watchEvents, (std::vector<std::string> { "ask top.txt", "written" }));
    EXPECT_EQ(ServerTest::Contents(f.Host("tree.zip"), "top.txt"), "top level saved once");
    // The program saves again: asked and written again.
    Append(copy, " and twice");
    ASSERT_TRUE(DeliverShellChanges(pane, 4));
    EXPECT_EQ(ServerTest::Contents(f.Host("tree.zip"), "top.txt"), "top level saved once and twice");
    // A declined change stays out of the archive.
    pane.host.writeBackAnswer = false;
    Append(copy, " declined");
    ASSERT_TRUE(DeliverShellChanges(pane, 5));
    EXPECT_EQ(pane.host.watchEvents[4], "ask top.txt");
    EXPECT_EQ(ServerTest::Contents(f.Host("tree.zip"), "top.txt"), "top level saved once and twice");
    // Once the pane left the archive the copy cannot go back: it is kept.
    pane.host.writeBackAnswer = true;
    pane.panel.GoUp();
    Append(copy, " late");
    ASSERT_TRUE(DeliverShellChanges(pane, 8));
    EXPECT_EQ(pane.host.watchEvents[6], "not written");
    EXPECT_EQ(pane.host.watchEvents[7], "failed " + Utf8(copy));
    EXPECT_EQ(ReadHostFile(HostPath(copy)), "top level saved once and twice declined late");
    std::filesystem::remove_all(std::filesystem::path(HostPath(copy)).parent_path());
}

TEST(PanelNavigation, AWatcherEndingWithTheProgramRemovesASettledCopy)
{
    EngineTest::CScratchFolder scratch;
    for (bool pending : { false, true }) {
        std::string const name = pending ? "pending" : "settled";
        scratch.MakeFolder(name);
        WriteHostFile(scratch.HostOf(name + "/item.txt"), "text");
        CWatchRecord record;
        record.folderPath = scratch.Device(name);
        record.filePath = scratch.Device(name + "/item.txt");
        CFileFindInfo info;
        ASSERT_TRUE(FindFile(record.filePath, info));
        record.size = info.m_size;
        record.writeTime = info.m_lastWriteTime;
        record.itemName = L"item.txt";
        auto watcher = CTempFileWatcher::Start(record, {});
        ASSERT_TRUE(watcher);
        // A change nobody was asked about keeps the copy.
        if (pending)
            Append(record.filePath, " changed");
        watcher->Stop();
        ASSERT_TRUE(watcher->WaitFinished(20000));
        EXPECT_EQ(HostExists(scratch.HostOf(name + "/item.txt")), pending) << name;
        EXPECT_EQ(HostExists(scratch.HostOf(name)), pending) << name;
    }
}

TEST(PanelNavigation, StoppingAWatcherEndsTheQuestionItIsAsking)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFolder("asking");
    WriteHostFile(scratch.HostOf("asking/item.txt"), "text");
    CWatchRecord record;
    record.folderPath = scratch.Device("asking");
    record.filePath = scratch.Device("asking/item.txt");
    CFileFindInfo info;
    ASSERT_TRUE(FindFile(record.filePath, info));
    record.size = info.m_size;
    record.writeTime = info.m_lastWriteTime;
    record.itemName = L"item.txt";
    // The question is a modal loop that only the user (or a quit) ends.
    std::promise<void> asking;
    bool loopEnded = false;
    CTempFileWatcher::Callbacks callbacks;
    callbacks.askWriteBack = [&](CWatchRecord const&) {
        asking.set_value();
        MSG message {};
        while (GetMessage(&message, nullptr, 0, 0) > 0)
            DispatchMessage(&message);
        loopEnded = true;
        return true;
    };
    bool writtenBack = false;
    callbacks.writeBack = [&](CWatchRecord const&) { return writtenBack = true; };
    auto watcher = CTempFileWatcher::Start(record, callbacks);
    ASSERT_TRUE(watcher);
    Append(record.filePath, " changed");
    watcher->FileUpdated();
    asking.get_future().wait();
    watcher->Stop();
    ASSERT_TRUE(watcher->WaitFinished(20000)) << "the watcher thread still runs";
    EXPECT_TRUE(loopEnded);
    // The program ended while the user was being asked: nothing is written,
    // and the copy with its unanswered change stays.
    EXPECT_FALSE(writtenBack);
    EXPECT_EQ(ReadHostFile(scratch.HostOf("asking/item.txt")), "text changed");
}
