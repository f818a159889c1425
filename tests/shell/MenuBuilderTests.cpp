// The Menu popup and the adjacent-folder menu for the states the panes can
// be in.
#include "platform/gui/GuiTestSupport.h"

#include "shell/CommandIds.h"
#include "shell/MenuBuilder.h"
#include "support/MenuText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The popup already holds a stale entry before it is built; no expected list contains that entry,
// so BuildMenuPopup must clear what an earlier opening left.
std::vector<std::string> MenuLines(CMenuPopupState const& state)
{
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, 1, L"left over from the last opening");
    BuildMenuPopup(popup, state);
    std::vector<std::string> const lines = MenuEntryLines(popup);
    DestroyMenu(popup);
    return lines;
}

// BuildAdjacentFolderMenu gives null when it has nothing to offer, which becomes an empty list
// here; a menu that was built is read and then destroyed by the caller.
std::vector<std::string> AdjacentLines(CMenuFacts const& facts)
{
    std::vector<std::string> lines;
    if (HMENU menu = BuildAdjacentFolderMenu(facts)) {
        lines = MenuEntryLines(menu);
        DestroyMenu(menu);
    }
    return lines;
}

bool Contains(std::vector<std::string> const& lines, std::string const& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A file-system pane with `selected` items. The name "a.b.c" shows the extraction folder cut at
// its first dot, and addName "notes" becomes "notes.zip" in the compression entries.
CPaneFacts FileSystemPane(int selected, bool archive = false)
{
    CPaneFacts facts;
    facts.selectedCount = selected;
    facts.listSelectedCount = selected;
    facts.isFileSystem = true;
    facts.anySelectedIsArchive = archive;
    facts.firstName = archive ? L"a.b.c" : L"notes.txt";
    facts.addName = L"notes";
    return facts;
}

// Every Menu popup here ends with these lines. In the MenuEntryLines form a bracketed line opens a
// submenu, two leading spaces mark its entries, "=n" gives the command id, "-" a separator and a
// trailing "*" a checked entry.
const std::vector<std::string> kCommonTail = {
    "[密码]", "  密码管理器=32790", "  密码列表=32777", "  主密码=32778", "  -", "  全部删除=32795",
    "帮助=32849", "关于 Kelbra=40002", "-", "退出=32780",
};

using MenuBuilderTest = CGuiTest;

}

// currentView 4 is the log view, so "日志" carries the check and no pane sections come before the
// view list.
TEST_F(MenuBuilderTest, TheLogViewOffersOnlyViewsPasswordsHelpAboutAndExit)
{
    CMenuPopupState state;
    state.currentView = 4;
    std::vector<std::string> expected = {
        "[视图]", "  主页=32832", "  文件夹 1=32833", "  文件夹 2=32834", "  密码管理=32835", "  日志=32836*", "  选项=32837",
    };
    expected.insert(expected.end(), kCommonTail.begin(), kCommonTail.end());
    EXPECT_EQ(MenuLines(state), expected);

    // The only change is the check mark on the password-manager entry.
    state.passwordManagerOn = true;
    EXPECT_TRUE(Contains(MenuLines(state), "  密码管理器=32790*"));
}

// currentView 2 checks the second folder view, and paneListStyle 1 checks small icons, the second
// of the four styles. With nothing selected the adjacent-folder and archive sections are absent,
// and Edit offers only new folder and select all.
TEST_F(MenuBuilderTest, APaneWithNothingSelectedStartsWithTheFolderShortcuts)
{
    CMenuPopupState state;
    state.currentView = 2;
    state.paneListStyle = 1;
    state.facts.pane = FileSystemPane(0);
    state.facts.other = FileSystemPane(0);
    std::vector<std::string> expected = {
        "文件夹快捷方式...=32872",
        "排序...=32871",
        "[编辑]",
        "  新建文件夹=32818",
        "  选择全部=32819",
        "[视图]",
        "  主页=32832",
        "  文件夹 1=32833",
        "  文件夹 2=32834*",
        "  密码管理=32835",
        "  日志=32836",
        "  选项=32837",
        "  -",
        "  大图标=32828",
        "  小图标=32829*",
        "  列表=32830",
        "  详细信息=32831",
    };
    expected.insert(expected.end(), kCommonTail.begin(), kCommonTail.end());
    EXPECT_EQ(MenuLines(state), expected);
}

// One selected archive: extraction to the adjacent folder takes the place of compression to it
// (32839 is absent), and the target folder is "a\" taken from "a.b.c".
TEST_F(MenuBuilderTest, OneArchiveSelectedOffersExtractionButNoCompressionToTheAdjacentFolder)
{
    CMenuPopupState state;
    state.currentView = 1;
    state.facts.pane = FileSystemPane(1, true);
    state.facts.other = FileSystemPane(0);
    auto const lines = MenuLines(state);
    EXPECT_EQ(MenuSection(lines, "[相邻文件夹]"),
              (std::vector<std::string> { "解压缩到相邻文件夹=32838", "复制=32840", "移动=32841" }));
    EXPECT_EQ(MenuSection(lines, "[压缩文件]"), (std::vector<std::string> {
                                               "打开=32856",
                                               "用外部工具打开=32857",
                                               "测试=32858",
                                               "解压缩...=32804",
                                               "解压缩到这里=32805",
                                               "解压缩到 a\\=32806", // "a.b.c" cut at its dots
                                               "-",
                                               "通过 Email 发送...=32859",
                                           }));
    // With one item selected, copy, move, rename and delete come before the entries Edit always
    // has, followed by deselect all and invert.
    EXPECT_EQ(MenuSection(lines, "[编辑]"), (std::vector<std::string> { "复制...=32823", "移动...=32824", "重命名=32817",
                                                                      "删除=32815", "-", "新建文件夹=32818",
                                                                      "选择全部=32819", "全部取消选择=32820",
                                                                      "反向选择=32821" }));
}

// Two plain files get compression entries named from addName, so "notes" appears as notes.zip.
TEST_F(MenuBuilderTest, PlainFilesOfferCompressionUnderTheDefaultName)
{
    CMenuPopupState state;
    state.currentView = 1;
    state.facts.pane = FileSystemPane(2);
    state.facts.other = FileSystemPane(0);
    auto lines = MenuLines(state);
    EXPECT_EQ(MenuSection(lines, "[相邻文件夹]"),
              (std::vector<std::string> { "添加压缩文件到相邻文件夹=32839", "复制=32840", "移动=32841" }));
    EXPECT_EQ(MenuSection(lines, "[压缩文件]"),
              (std::vector<std::string> { "添加到压缩文件...=32807", "添加到 notes.zip=32816", "压缩并发送邮件...=32802",
                                          "压缩为 notes.zip 并发送邮件=32803", "-" }));
    // A name that would begin with "." is the device's name.
    state.facts.pane.addName = L".profile";
    // ".profile" would give a name beginning with a dot, so the device's name takes its place.
    lines = MenuLines(state);
    EXPECT_TRUE(Contains(lines, "  添加到 我的设备.zip=32816"));
    // No compression into a folder that is not a file-system folder.
    state.facts.other.isFileSystem = false;
    state.facts.other.inArchive = true;
    // The other pane is now inside an archive and not a file-system folder, so compression to it
    // drops out and copy and move with a password are offered.
    lines = MenuLines(state);
    EXPECT_EQ(MenuSection(lines, "[相邻文件夹]"), (std::vector<std::string> { "复制=32840", "移动=32841", "复制密码...=32869",
                                                                           "移动密码...=32870" }));
}

// This pane is inside an archive, so test, extract here, copy, move and copy... disappear while
// extract... and delete stay.
TEST_F(MenuBuilderTest, InsideAnArchiveTheEntriesThatNeedTheFileSystemAreGone)
{
    CMenuPopupState state;
    state.currentView = 1;
    state.facts.pane = FileSystemPane(1);
    state.facts.pane.isFileSystem = false;
    state.facts.pane.inArchive = true;
    state.facts.other = FileSystemPane(0);
    state.facts.other.inArchive = true;
    auto const lines = MenuLines(state);
    for (const char* absent : { "  测试=32858", "  解压缩到这里=32805", "  复制=32840", "  移动=32841", "  复制...=32823" })
        EXPECT_FALSE(Contains(lines, absent)) << absent;
    EXPECT_TRUE(Contains(lines, "  解压缩...=32804"));
    EXPECT_TRUE(Contains(lines, "  删除=32815"));
    // The Menu offers the password copies whenever the other pane is in an
    // archive; the adjacent-folder menu only when this pane is not.
    EXPECT_EQ(MenuSection(lines, "[相邻文件夹]"),
              (std::vector<std::string> { "解压缩到相邻文件夹=32838", "复制密码...=32869", "移动密码...=32870" }));
    // The adjacent-folder menu leaves out the password copies because this pane is itself in an
    // archive.
    EXPECT_EQ(AdjacentLines(state.facts), (std::vector<std::string> { "解压缩到相邻文件夹=32838" }));
}

// With nothing selected in this pane no menu is built at all: the result is a null handle.
TEST_F(MenuBuilderTest, TheAdjacentFolderMenuNeedsASelection)
{
    CMenuFacts facts;
    facts.pane = FileSystemPane(0);
    facts.other = FileSystemPane(0);
    EXPECT_EQ(BuildAdjacentFolderMenu(facts), nullptr);

    facts.pane = FileSystemPane(1, true);
    facts.other.inArchive = true;
    // One archive, with the other pane a file-system folder flagged as in an archive: extraction,
    // plain copy and move, and both password copies.
    EXPECT_EQ(AdjacentLines(facts), (std::vector<std::string> { "解压缩到相邻文件夹=32838", "复制=32840", "移动=32841",
                                                                 "复制密码...=32869", "移动密码...=32870" }));
    // Two archives: compressing them into the other folder is offered too.
    facts.pane = FileSystemPane(2, true);
    facts.other = FileSystemPane(0);
    EXPECT_EQ(AdjacentLines(facts), (std::vector<std::string> { "解压缩到相邻文件夹=32838", "添加压缩文件到相邻文件夹=32839",
                                                                 "复制=32840", "移动=32841" }));
    // At the root nothing can be transferred or extracted.
    facts.pane.atRoot = true;
    facts.pane.isFileSystem = false;
    // A pane at the root that is not a file-system folder gives an empty menu even with two
    // archives selected.
    EXPECT_TRUE(AdjacentLines(facts).empty());
}
