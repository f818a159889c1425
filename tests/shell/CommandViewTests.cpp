// The home and options views in the running program, and the file
// association dialog that the options view opens: taps and keys on the rows,
// the commands they send, and the dialog's rules for its text.
#include "platform/base/Win32Errors.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemTestSupport.h"
#include "resources/StringTable.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/Scaling.h"
#include "shell/Settings.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Control id of the association dialog's text field. FindById returning null for it is how these
// tests tell that the dialog has closed.
constexpr int kAssociationText = 1064;

// Copies the loaded resource string into an owning std::wstring, so expected titles compare by
// value with the titles that Rows reads from the views.
std::wstring Text(UINT id) { return LoadResString(id).Ptr(); }

// The command of the association dialog's popup entries.
constexpr UINT kAllTypes = 32864;
// Choosing it empties the text field. The last test uses it before OK, so the run ends with an
// empty association text.
constexpr UINT kClearTypes = 32865;

// Gives nullopt when the key cannot be opened or its default value cannot be read. An empty string
// therefore means the key exists with an empty value, which is how a released type is told apart
// from a deleted key.
std::optional<std::wstring> ClassesRootDefault(std::wstring const& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t buffer[512] = {};
    // Asks for 511 characters' worth of bytes, so the last wchar_t of the zeroed buffer stays a
    // terminator even if the stored value fills the space.
    DWORD size = 511 * kRegistryBytesPerCharacter;
    DWORD type = 0;
    LSTATUS const status = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // The key is closed before the status is looked at, so it is closed on success and on failure
    // alike.
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::optional<std::wstring>(buffer) : std::nullopt;
}

class CommandViewTest : public ::testing::Test {
protected:
    // The visible rows of a view: their titles, with "+" before a child row's.
    std::vector<std::wstring> Rows(CGroupListView& (*view)())
    {
        // Runs on the UI thread, because the view objects belong to it. Collapsed groups add only
        // their title, so each entry's index is the visible row a tap at that index hits. For
        // example, three collapsed groups give three entries, and expanding the second one with
        // three children gives six.
        return m_run.Kit().OnUiThread([view] {
            std::vector<std::wstring> rows;
            CGroupListView& list = view();
            for (int g = 0; g < list.GroupCount(); ++g) {
                CCommandGroup& group = list.Group(g);
                rows.emplace_back(group.title.Ptr());
                if (group.expanded) {
                    for (CCommandRow& row : group.rows)
                        rows.push_back(L"+" + std::wstring(row.title.Ptr()));
                }
            }
            return rows;
        });
    }
    void TapRow(HWND view, int row)
    {
        // ScaleY is read on the UI thread. The tap goes to the vertical middle of the row at x
        // 200. With a row height of 40, row 3 is tapped at y 140.
        int const height = m_run.Kit().OnUiThread([] { return ScaleY(40); });
        m_run.Kit().Tap(view, POINT { 200, row * height + height / 2 });
    }
    // Both accessors are passed as function pointers to Rows. They reach MainFrame(), so they are
    // only called inside Rows' UI-thread lambda.
    static CGroupListView& Home() { return MainFrame().HomeView(); }
    static CGroupListView& Options() { return MainFrame().OptionsView(); }
    HWND ViewWindow(int index)
    {
        return m_run.Kit().OnUiThread([index] { return MainFrame().ViewWindow(index); });
    }

    // m_folder is declared first, so it exists before m_run takes its Host() and is destroyed
    // after m_run.
    CTestFolder m_folder;
    CProgramRun m_run { m_folder.Host() };
};

TEST_F(CommandViewTest, HomeGroupsOpenOnATapAndTheirRowsLeadToThePanes)
{
    m_run.Start();
    // ASSERT rather than EXPECT, since every later tap assumes the home view's rows.
    ASSERT_EQ(m_run.View(), kViewHome);
    EXPECT_EQ(Rows(Home), (std::vector<std::wstring> { Text(30086), Text(30071), Text(30083) }))
        << "every group starts collapsed";
    CUiTestKit::Screenshot("home-view");

    TapRow(ViewWindow(kViewHome), 1); // 文件夹到文件夹
    EXPECT_EQ(Rows(Home), (std::vector<std::wstring> { Text(30086), Text(30071), L"+" + Text(30073),
                                                       L"+" + Text(30075), L"+" + Text(30077), Text(30083) }));
    CUiTestKit::Screenshot("home-view-expanded");
    TapRow(ViewWindow(kViewHome), 3); // 第二文件夹
    EXPECT_EQ(m_run.View(), kViewPane2);

    // Returns to the home view, whose second group is still expanded from the first tap. Tapping
    // row 1 collapses it, row 2 then expands the third group, and row 4 is that group's second
    // child.
    m_run.Send(Command::FirstView + kViewHome);
    TapRow(ViewWindow(kViewHome), 1); // 文件夹到文件夹 closes again
    TapRow(ViewWindow(kViewHome), 2); // 文件夹快捷方式
    TapRow(ViewWindow(kViewHome), 4); // 激活快捷方式
    EXPECT_EQ(m_run.View(), kViewPane1);
    // Pane 1's context menu, opened at (120, 120) of the main window.
    HWND const menu = m_run.Kit().FindByClass(L"#32768");
    ASSERT_NE(menu, nullptr) << "no context menu";
    // The menu must open at client point (120, 120) of the main window, converted to screen
    // coordinates on the UI thread. A change to where pane 1 places its menu shows up here.
    POINT const expected = m_run.Kit().OnUiThread([] {
        POINT point { 120, 120 };
        ClientToScreen(MainFrame().Handle(), &point);
        return point;
    });
    RECT menuRect {};
    GetWindowRect(menu, &menuRect);
    EXPECT_EQ(menuRect.left, expected.x);
    EXPECT_EQ(menuRect.top, expected.y);
    // Escape must dismiss the popup menu, which is window class #32768, before the run exits.
    m_run.Kit().Key(VK_ESCAPE);
    EXPECT_EQ(m_run.Kit().FindByClass(L"#32768"), nullptr);
    m_run.Exit();
}

TEST_F(CommandViewTest, OptionsDownThenEnterOpensTheAssociationDialog)
{
    m_run.Start();
    m_run.Send(Command::FirstView + kViewOptions);
    EXPECT_EQ(Rows(Options), (std::vector<std::wstring> { Text(30103), Text(30068), Text(30084), Text(104),
                                                          Text(30053) }));
    CUiTestKit::Screenshot("options-view");
    // No row is selected yet, so Down selects the first group.
    m_run.Kit().Key(VK_DOWN);
    EXPECT_TRUE(m_run.Kit().OnUiThread([] { return Options().Group(0).selected; })) << "Down selects 文件关联";
    m_run.Kit().Key(VK_RETURN);
    HWND const text = m_run.Kit().FindById(kAssociationText);
    ASSERT_NE(text, nullptr) << "the association dialog is open";
    // The foreground window is the dialog, whose caption is the same string as the first options
    // row.
    EXPECT_EQ(CUiTestKit::Text(m_run.Kit().Foreground()), Text(30103));
    m_run.Kit().TapTitleOk();
    EXPECT_EQ(m_run.Kit().FindById(kAssociationText), nullptr);
    m_run.Exit();
}

TEST_F(CommandViewTest, TheAssociationDialogRegistersWhatItsTextNames)
{
    m_run.Start();
    m_run.Send(Command::FileAssociations);
    // Fills the text field with all twelve types, each followed by a separator.
    m_run.ChooseMenuCommand(kAllTypes);
    EXPECT_EQ(CUiTestKit::Text(m_run.Kit().FindById(kAssociationText)),
              L".ARJ;.BZ2;.CHM;.CPIO;.DEB;.ISO;.LZH;.GZ;.RAR;.RPM;.TAR;.Z;");
    m_run.ChooseMenuCommand(kClearTypes);
    EXPECT_EQ(CUiTestKit::Text(m_run.Kit().FindById(kAssociationText)), L"");

    // Lower case, and ".zip": RAR and, by substring, ".Z" are associated.
    m_run.TypeInto(kAssociationText, L".rar;.zip");
    CUiTestKit::Screenshot("association-dialog");
    m_run.Kit().SoftKey(0); // the left key acts as OK
    EXPECT_EQ(m_run.Kit().FindById(kAssociationText), nullptr);
    // The stored text is upper-cased, and no trailing separator is added.
    EXPECT_EQ(std::wstring(Settings().General.strAssc.Ptr()), L".RAR;.ZIP");
    EXPECT_NE(ClassesRootDefault(L"RarFile\\shell\\open\\command").value_or(L""), L"");
    EXPECT_NE(ClassesRootDefault(L"ZFile\\shell\\open\\command").value_or(L""), L"");
    // TARFile was not named, so its key stays with an empty command. An empty string is expected
    // here, not nullopt.
    EXPECT_EQ(ClassesRootDefault(L"TARFile\\shell\\open\\command"), L"") << "released: an empty command";
    EXPECT_EQ(ClassesRootDefault(L"TARFile\\DefaultIcon"), L"");

    // The same text again writes nothing: a key removed meanwhile stays away.
    RegDeleteKey(HKEY_CLASSES_ROOT, L"RarFile");
    m_run.Send(Command::FileAssociations);
    // The reopened dialog shows the stored setting.
    EXPECT_EQ(CUiTestKit::Text(m_run.Kit().FindById(kAssociationText)), L".RAR;.ZIP");
    m_run.Kit().TapTitleOk();
    // OK with unchanged text rewrote nothing, so the deleted key is still missing.
    EXPECT_EQ(ClassesRootDefault(L"RarFile\\shell\\open\\command"), std::nullopt);

    // A text of 256 characters is refused and the dialog stays.
    m_run.Send(Command::FileAssociations);
    // 256 characters is one more than the dialog accepts.
    m_run.TypeInto(kAssociationText, std::wstring(256, L'x'));
    m_run.Kit().TapTitleOk();
    EXPECT_EQ(CUiTestKit::Text(m_run.Kit().Foreground()), L"Kelbra Mobile") << "the refusal 字串太长！";
    m_run.TapText(L"确定");
    // Dismissing the refusal returns to the still-open dialog.
    EXPECT_NE(m_run.Kit().FindById(kAssociationText), nullptr);
    // Clearing before OK ends the run with no types associated.
    m_run.ChooseMenuCommand(kClearTypes);
    m_run.Kit().TapTitleOk();
    m_run.Exit();
}

}
