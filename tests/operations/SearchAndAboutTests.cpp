// The search dialog's pattern and history, and the about box's texts and links
// (through stand-in browser and mail programs that record their arguments).
#include "operations/AboutDialog.h"
#include "operations/DialogTestSupport.h"
#include "operations/SearchDialog.h"
#include "platform/system/ShellExecute.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Control ids in the search dialog's template: the pattern box and the check box that inverts the
// match.
constexpr int kPatternId = 1044;
constexpr int kInvertId = 1046;

class SearchDialogTest : public ::testing::Test {
protected:
    void Open(std::wstring const& history)
    {
        // The history is a list separated by semicolons and read from the settings when the dialog
        // opens, so it has to be stored before StartDialog.
        Settings().Folder.strWildcards = history.c_str();
        StartDialog(m_kit, m_dialog, CSearchDialog::kTemplateId);
        m_pattern = m_kit.FindById(kPatternId);
        ASSERT_TRUE(m_pattern);
    }
    void ClearField()
    {
        // End puts the caret after the last character, then one Backspace for each character
        // empties the box through the keyboard, as a user would.
        m_kit.Key(VK_END);
        for (std::size_t i = CUiTestKit::Text(m_pattern).size(); i > 0; --i)
            m_kit.Key(VK_BACK);
    }
    std::wstring StoredHistory() const { return Settings().Folder.strWildcards.Ptr(); }

    CDialogTestEnvironment m_environment;
    CSearchDialog m_dialog;
    CUiTestKit m_kit;
    HWND m_pattern = nullptr;
};

TEST_F(SearchDialogTest, TheBoxListsTheHistoryAlphabeticallyAndAReusedPatternComesFirst)
{
    Open(L"b*;;*.txt;a*;");
    EXPECT_EQ(CUiTestKit::Text(m_kit.Foreground()), L"搜索...");
    // The empty entry between the two semicolons is dropped and the rest are sorted, with '*'
    // before the letters.
    EXPECT_EQ(CUiTestKit::Items(m_pattern), (std::vector<std::wstring> { L"*.txt", L"a*", L"b*" }));
    EXPECT_EQ(CUiTestKit::Text(m_pattern), L"*.txt") << "the first entry is selected";
    EXPECT_EQ(CUiTestKit::Text(m_kit.FindById(1045)), L"搜索字符串");
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"取消");
    ClearField();
    m_kit.Type(L"B*");
    m_kit.Tap(m_kit.FindById(kInvertId));
    EXPECT_EQ(CUiTestKit::Check(m_kit.FindById(kInvertId)), static_cast<UINT>(BST_CHECKED));
    CUiTestKit::Screenshot("search-dialog");
    m_kit.Tap(m_pattern);
    m_kit.Key(VK_F4); // the editable box opens its list from the keyboard
    CUiTestKit::Screenshot("search-dialog-history-list");
    m_kit.Key(VK_ESCAPE);
    EXPECT_FALSE(m_kit.Finished()) << "Escape closes the list, not the dialog";
    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished());
    EXPECT_EQ(m_kit.Result(), IDOK);
    EXPECT_EQ(std::wstring(m_dialog.m_pattern.Ptr()), L"B*");
    EXPECT_TRUE(m_dialog.m_invert);
    // On OK the typed pattern goes first and the old entries follow in their stored order; b* is
    // left out as a duplicate of B* when case is ignored, and so is the empty entry.
    EXPECT_EQ(StoredHistory(), L"B*;*.txt;a*;") << "b* is the same pattern as B*: it is not kept twice";
}

TEST_F(SearchDialogTest, AnEmptyFieldGivesNoPatternAndKeepsTheHistory)
{
    Open(L"a*;b*;");
    ClearField();
    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished());
    EXPECT_TRUE(m_dialog.m_pattern.IsEmpty());
    EXPECT_FALSE(m_dialog.m_invert);
    // An empty pattern is still stored as the first entry, in front of the old ones.
    EXPECT_EQ(StoredHistory(), L";a*;b*;");
}

TEST_F(SearchDialogTest, OnlyThirtyRememberedPatternsAreCarriedOver)
{
    std::wstring history;
    for (int i = 0; i < 35; ++i)
        history += L"p" + std::to_wstring(10 + i) + L";";
    Open(history);
    ClearField();
    m_kit.Type(L"new");
    m_kit.TapTitleOk();
    std::wstring expected = L"new;";
    // Of the 35 old entries only p10 to p39 follow the new one, 31 entries in all.
    for (int i = 0; i < 30; ++i)
        expected += L"p" + std::to_wstring(10 + i) + L";";
    EXPECT_EQ(StoredHistory(), expected);
}

TEST_F(SearchDialogTest, CancelLeavesTheHistoryAlone)
{
    Open(L"a*;");
    m_kit.Type(L"x");
    // The right soft key cancels: the result is IDCANCEL and the typed text is not stored.
    m_kit.SoftKey(1);
    ASSERT_TRUE(m_kit.Finished());
    EXPECT_EQ(m_kit.Result(), IDCANCEL);
    EXPECT_EQ(StoredHistory(), L"a*;");
}

// A stand-in for xdg-open and xdg-email: appends its arguments, one a line.
class CRecordingTool {
public:
    explicit CRecordingTool(fs::path const& folder, std::string const& name)
        : m_script(folder / (name + ".sh"))
        , m_record(folder / (name + ".txt"))
    {
        // The script adds each of its arguments as a line to the record file; owner_all makes it
        // executable.
        std::ofstream(m_script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << m_record.string()
                                << "'; done\n";
        fs::permissions(m_script, fs::perms::owner_all);
    }
    std::string Script() const { return m_script.string(); }
    std::string Recorded() const
    {
        std::ifstream in(m_record);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    fs::path m_script;
    fs::path m_record;
};

class AboutDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both link kinds run the recording scripts instead of system programs; TearDown sets both
        // back to an empty path.
        SetShellToolForTesting(ShellTool::Open, m_browser.Script());
        SetShellToolForTesting(ShellTool::Mail, m_mail.Script());
    }
    void TearDown() override
    {
        SetShellToolForTesting(ShellTool::Open, {});
        SetShellToolForTesting(ShellTool::Mail, {});
    }

    CDialogTestEnvironment m_environment;
    // These use the environment's Host folder, so m_environment must be declared before them:
    // members are built in declaration order.
    CRecordingTool m_browser { m_environment.Host(), "browser" };
    CRecordingTool m_mail { m_environment.Host(), "mail" };
    CAboutDialog m_dialog;
    CUiTestKit m_kit;
};

TEST_F(AboutDialogTest, TheLinksOpenTheBrowserAndTheMailProgram)
{
    StartDialog(m_kit, m_dialog, CAboutDialog::kTemplateId);
    EXPECT_EQ(CUiTestKit::Text(m_kit.Foreground()), L"关于 Kelbra");
    EXPECT_EQ(CUiTestKit::Text(m_kit.FindById(202)), L"Kelbra v.3.1.7 (build 3182)");
    HWND const web = m_kit.FindById(CAboutDialog::kWebSiteCommand);
    HWND const mail = m_kit.FindById(CAboutDialog::kMailCommand);
    EXPECT_EQ(CUiTestKit::Text(web), L"https://www.vornhal.example/kelbra/");
    EXPECT_EQ(CUiTestKit::Text(mail), L"support@vornhal.example");
    EXPECT_EQ(CUiTestKit::SoftKeyText(0), L"");
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"菜单");
    CUiTestKit::Screenshot("about-dialog");

    m_kit.Tap(web);
    EXPECT_EQ(m_browser.Recorded(), "https://www.vornhal.example/kelbra/\n");
    m_kit.Tap(mail);
    // The mail link becomes a mailto address whose subject is percent-encoded, with %20 for the
    // blank.
    EXPECT_EQ(m_mail.Recorded(), "mailto:support@vornhal.example?subject=Kelbra%203.1\n");

    // The right key's menu offers both links.
    m_kit.SoftKey(1);
    // #32768 is the window class of a popup menu.
    ASSERT_TRUE(m_kit.FindByClass(L"#32768")) << "the menu is open";
    CUiTestKit::Screenshot("about-dialog-menu");
    // One Down reaches the web site entry; two Downs, after the menu is opened again, reach the
    // mail entry.
    m_kit.Key(VK_DOWN);
    m_kit.Key(VK_RETURN);
    EXPECT_EQ(m_browser.Recorded(), "https://www.vornhal.example/kelbra/\nhttps://www.vornhal.example/kelbra/\n");
    m_kit.SoftKey(1);
    m_kit.Key(VK_DOWN);
    m_kit.Key(VK_DOWN);
    m_kit.Key(VK_RETURN);
    EXPECT_EQ(m_mail.Recorded(), "mailto:support@vornhal.example?subject=Kelbra%203.1\n"
                                 "mailto:support@vornhal.example?subject=Kelbra%203.1\n");

    m_kit.SoftKey(0);
    ASSERT_TRUE(m_kit.Finished()) << "the left key ends the box as OK";
    EXPECT_EQ(m_kit.Result(), IDOK);
}

TEST_F(AboutDialogTest, TheAddressesAreSettings)
{
    // The two addresses are read from the About section of the settings when the dialog starts, so
    // writing them first changes both links; the mail subject stays the same.
    ASSERT_TRUE(CSettings::WriteString(L"About", L"strWebSite", L"https://mirror.example.org/kelbra"));
    ASSERT_TRUE(CSettings::WriteString(L"About", L"strSupportMail", L"help@example.org"));
    StartDialog(m_kit, m_dialog, CAboutDialog::kTemplateId);
    m_kit.Tap(m_kit.FindById(CAboutDialog::kWebSiteCommand));
    m_kit.Tap(m_kit.FindById(CAboutDialog::kMailCommand));
    EXPECT_EQ(m_browser.Recorded(), "https://mirror.example.org/kelbra\n");
    EXPECT_EQ(m_mail.Recorded(), "mailto:help@example.org?subject=Kelbra%203.1\n");
}

}
