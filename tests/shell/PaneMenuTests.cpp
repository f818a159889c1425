// The Menu of the right soft key over real panes in the whole program: the
// panes' folders and selections (file-system folders, a path through an
// archive, an archive in the other pane) decide which entries it holds. The
// test selects with the program's own command, opens the Menu with the soft
// key through the UI test kit and reads the popup back.
#include "platform/system/SystemTestSupport.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "support/MenuText.h"
#include "support/ProgramRun.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/handlers/server/ArchiveFolderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

using EngineTest::Utf8;
using EngineTest::Wide;

namespace {

using Lines = std::vector<std::string>;

// The lines of a menu that are not inside a submenu.
Lines TopLevel(Lines const& lines)
{
    Lines top;
    for (std::string const& line : lines) {
        if (line.rfind("  ", 0) != 0)
            top.push_back(line);
    }
    return top;
}

// A pane's folder: a folder of the fixture, then a path inside an archive in it.
struct CPanePlace {
    const char* folder;
    const char* inside;
};

struct CPaneMenuCase {
    const char* name;
    CPanePlace pane1; // P, everything in it selected
    CPanePlace pane2; // O
    bool pane1InArchive;
    Lines adjacent;
    Lines archive;
    Lines editHead; // before the entries the Edit submenu always has
};

const CPaneMenuCase kCases[] = {
    { "OneArchiveAloneInAFolder", { "one", "" }, { "src", "" }, false,
      { "解压缩到相邻文件夹=32838", "复制=32840", "移动=32841" },
      { "打开=32856", "用外部工具打开=32857", "测试=32858", "解压缩...=32804", "解压缩到这里=32805",
        "解压缩到 a\\=32806", "-", "通过 Email 发送...=32859" },
      { "复制...=32823", "移动...=32824", "重命名=32817", "删除=32815", "-" } },
    { "OneFileInsideTheArchive", { "one", "a.b.zip\\dir\\sub\\" }, { "src", "" }, true,
      { "解压缩到相邻文件夹=32838" },
      { "打开=32856", "用外部工具打开=32857", "解压缩...=32804", "-" },
      { "重命名=32817", "删除=32815", "-" } },
    { "AFolderAndAFileWithTheOtherPaneInAnArchive", { "src/dir", "" }, { "one", "a.b.zip\\" }, false,
      { "复制=32840", "移动=32841", "复制密码...=32869", "移动密码...=32870" },
      { "添加到压缩文件...=32807", "添加到 dir.zip=32816", "压缩并发送邮件...=32802",
        "压缩为 dir.zip 并发送邮件=32803", "-" },
      { "复制...=32823", "移动...=32824", "删除=32815", "-" } },
};

// Test names carry the case's name; this prints it for the parameter too.
void PrintTo(CPaneMenuCase const& c, std::ostream* out) { *out << c.name; }

class PaneMenu : public ::testing::TestWithParam<CPaneMenuCase> {};

}

TEST_P(PaneMenu, HoldsTheEntriesOfThePanesFoldersAndSelection)
{
    CPaneMenuCase const& c = GetParam();
    ServerTest::CArchiveFixture f;
    f.Make(ServerTest::kFormats[0]); // tree.zip: dir/a.txt, dir/sub/b.txt, top.txt
    std::filesystem::create_directories(f.Host("one"));
    std::filesystem::copy_file(f.Host("tree.zip"), f.Host("one/a.b.zip"));
    std::filesystem::create_directories(f.Host("program"));
    auto const path = [&](CPanePlace const& place) { return Wide(Utf8(f.FolderPath(place.folder)) + place.inside); };

    CProgramRun run(f.Host("program"));
    CSettings::WriteDword(L"General", L"dwSelectedTab", kViewPane1);
    CSettings::WriteString(L"Folder", L"str1Path", path(c.pane1).Ptr());
    CSettings::WriteString(L"Folder", L"str2Path", path(c.pane2).Ptr());
    run.Start();
    CUiTestKit& kit = run.Kit();
    EXPECT_EQ(kit.OnUiThread([] { return MainFrame().Pane(1).IsInArchive(); }), c.pane1InArchive);
    run.Send(Command::SelectAll);

    kit.SoftKey(1);
    HMENU const popup = kit.OnUiThread([] { return MenuPopup(); });
    RECT first {};
    ASSERT_TRUE(GetMenuItemRect(nullptr, popup, 0, &first)) << "the Menu did not open";
    Lines const lines = kit.OnUiThread([popup] { return MenuEntryLines(popup); });
    CUiTestKit::Screenshot(std::string("pane-menu-") + c.name);
    kit.Key(VK_ESCAPE);

    EXPECT_EQ(TopLevel(lines), (Lines { "[相邻文件夹]", "[压缩文件]", "文件夹快捷方式...=32872", "排序...=32871", "[编辑]",
                                        "[视图]", "[密码]", "帮助=32849", "关于 Kelbra=40002", "-", "退出=32780" }));
    EXPECT_EQ(MenuSection(lines, "[相邻文件夹]"), c.adjacent);
    EXPECT_EQ(MenuSection(lines, "[压缩文件]"), c.archive);
    Lines edit = c.editHead;
    for (const char* always : { "新建文件夹=32818", "选择全部=32819", "全部取消选择=32820", "反向选择=32821" })
        edit.push_back(always);
    EXPECT_EQ(MenuSection(lines, "[编辑]"), edit);
    EXPECT_EQ(run.Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Panes, PaneMenu, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<CPaneMenuCase> const& param) { return std::string(param.param.name); });
