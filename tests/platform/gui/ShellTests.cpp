// The Pocket PC shell pieces, driven through the UI test kit: menu bars made
// from menu-bar resources, their texts and commands changed at run time, the
// popup with WM_INITMENUPOPUP before it opens, dialogs ended by the soft keys
// and the OK in the title strip, the Back key, an empty menu area, the
// input-panel control in a template, the activation helper and tap-and-hold
// recognised on a control.
#include "platform/gui/AygShell.h"
#include "platform/gui/DialogTemplate.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/demo/ControlGallery.h"
#include "support/UiTestKit.h"

#include <gtest/gtest.h>

namespace {

// Resource id of the menu bar. kUp and kMenu are the commands of its left and right buttons.
constexpr UINT kBar = 9300;
constexpr UINT kUp = 32772;
constexpr UINT kMenu = 40003;

// String ids 9301 to 9306, which the menu bar, its popup item and the dialog's texts refer to.
const CStringResource kStrings[] = {
    { 9301, L"向上" }, { 9302, L"菜单" }, { 9303, L"返回" }, { 9304, L"密码" }, { 9305, L"文件夹" }, { 9306, L"关于" },
};
// The popup's single item from the resource: command 40002 with its text from string 9306.
const CMenuBarItem kItems[] = { { 40002, 9306 } };
// The left button sends kUp with text 9301. The right button sends kMenu with text 9302 and
// carries the popup items.
const CMenuBarResource kBars[] = { { kBar, { kUp, 9301 }, { kMenu, 9302, true, kItems } } };

// Edit 1000 is where the activation check parks the focus. The input-panel control 1099 has no
// WS_VISIBLE and sits outside the dialog.
const CDialogItem kSipItems[] = {
    { 1000, WC_EDIT, nullptr, WS_VISIBLE | WS_BORDER | WS_TABSTOP, 4, 4, 100, 12 },
    { 1099, WC_SIPPREF, nullptr, 0, -10, -10, 5, 5 },
};
// Template 9310, loaded below by CreateDialogParam through MAKEINTRESOURCE.
const CDialogTemplate kSipDialog[] = { { 9310, WS_POPUP | WS_VISIBLE, 0, 0, 160, 90, L"密码", kSipItems } };

void RegisterResources()
{
    // A function-local static runs the registration once, even though SetUp calls this before
    // every test.
    static bool const registered = [] {
        RegisterStringTable(kStrings);
        RegisterMenuBarResources(kBars);
        RegisterDialogTemplates(kSipDialog);
        return true;
    }();
    (void)registered;
}

// A main window with a menu bar, as the program's main window has one; it
// records its commands and answers WM_INITMENUPOPUP the way the Parts do.
struct CMainWindow {
    HWND m_window = nullptr;
    HWND m_bar = nullptr;
    std::vector<UINT> m_commands;
    std::vector<HMENU> m_popupsOpened;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Until WM_NCCREATE stores the pointer, the user data is empty, so self is null and early
        // messages go straight to DefWindowProc.
        auto* self = reinterpret_cast<CMainWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
        if (message == WM_NCCREATE) {
            // lpCreateParams is the this pointer that Create passes to CreateWindowEx. Storing it
            // lets every later message reach the object.
            self = static_cast<CMainWindow*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
            SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        if (self && message == WM_COMMAND)
            self->m_commands.push_back(LOWORD(wParam));
        if (self && message == WM_INITMENUPOPUP) {
            auto popup = reinterpret_cast<HMENU>(wParam);
            self->m_popupsOpened.push_back(popup);
            // Only the kMenu popup is rebuilt. Its handle is recognised by asking the bar for that
            // command's submenu.
            if (popup == reinterpret_cast<HMENU>(SendMessage(self->m_bar, SHCMBM_GETSUBMENU, 0, kMenu))) {
                // Rebuilt each time it opens.
                while (GetMenuItemCount(popup) > 0)
                    DeleteMenu(popup, 0, MF_BYPOSITION);
                // After the rebuild, item 0 is 32777 and item 1 is 1047, so Down, Down, Return in
                // the test chooses 1047.
                AppendMenu(popup, MF_STRING, 32777, L"密码");
                AppendMenu(popup, MF_STRING, 1047, L"文件夹");
            }
            // WM_INITMENUPOPUP is answered here and never passed on to DefWindowProc.
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    }

    void Create()
    {
        WNDCLASS windowClass {};
        windowClass.lpfnWndProc = Proc;
        windowClass.lpszClassName = L"TestMainWindow";
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
        RegisterClass(&windowClass);
        // this is the creation parameter that Proc picks up on WM_NCCREATE.
        m_window = CreateWindowEx(0, L"TestMainWindow", L"Kelbra", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, this);
        // Only the size, the owner window and the resource id kBar are filled in. m_bar stays null
        // when creation fails, which the test asserts.
        SHMENUBARINFO info { sizeof(SHMENUBARINFO), m_window, 0, kBar, nullptr, 0, 0, nullptr, 0 };
        if (SHCreateMenuBar(&info))
            m_bar = info.hwndMB;
    }
};

std::wstring ButtonText(HWND bar, UINT command)
{
    // Zero-filled, so a failed query gives an empty string.
    wchar_t text[32] = {};
    TBBUTTONINFO info {};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT;
    info.pszText = text;
    info.cchText = 32;
    // wParam names the button by its command id, not by its position; at most 32 characters are
    // read.
    SendMessage(bar, TB_GETBUTTONINFO, command, reinterpret_cast<LPARAM>(&info));
    return text;
}

}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterResources();
        CControlGallery::Register();
    }
};

TEST_F(ShellTest, MenuBarFromAResourceSendsItsCommandsAndOpensItsPopup)
{
    CUiTestKit kit;
    CMainWindow main;
    // Start runs the creation and leaves the window running for the kit to drive.
    kit.Start([&] { main.Create(); });
    ASSERT_NE(main.m_bar, nullptr);
    EXPECT_EQ(SHFindMenuBar(main.m_window), main.m_bar);
    // Soft key 0 is the left button and 1 the right. Their texts come from strings 9301 and 9302.
    EXPECT_EQ(CUiTestKit::SoftKeyText(0), L"向上");
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"菜单");
    kit.SoftKey(0);
    EXPECT_EQ(main.m_commands, (std::vector<UINT> { kUp }));
    // The left key's text changes as the views change (TB_SETBUTTONINFO).
    kit.OnUiThread([&] {
        // The change is sent from the UI thread, inside OnUiThread.
        TBBUTTONINFO info {};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_TEXT;
        info.pszText = const_cast<LPWSTR>(L"返回");
        SendMessage(main.m_bar, TB_SETBUTTONINFO, kUp, reinterpret_cast<LPARAM>(&info));
    });
    // Both the drawn soft key and the button's stored text must show the new text.
    EXPECT_EQ(CUiTestKit::SoftKeyText(0), L"返回");
    EXPECT_EQ(ButtonText(main.m_bar, kUp), L"返回");
    // The popup is told before it opens, and what the owner put in is chosen.
    HMENU popup = reinterpret_cast<HMENU>(SendMessage(main.m_bar, SHCMBM_GETSUBMENU, 0, kMenu));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetMenuItemID(popup, 0), 40002u) << "the resource's own item before any change";
    kit.SoftKey(1);
    // Opening sent WM_INITMENUPOPUP exactly once, with the handle the bar reported.
    EXPECT_EQ(main.m_popupsOpened, (std::vector<HMENU> { popup }));
    kit.Key(VK_DOWN);
    kit.Key(VK_DOWN);
    kit.Key(VK_RETURN);
    EXPECT_EQ(main.m_commands, (std::vector<UINT> { kUp, 1047 }));
    // A disabled key does nothing; the tap on the bar is the same as the key.
    kit.OnUiThread([&] { SendMessage(main.m_bar, TB_ENABLEBUTTON, kUp, FALSE); });
    // GetWindowRect gives screen coordinates, as TapScreen takes them. Ten pixels in from the left
    // edge at mid-height lands on the left key.
    RECT bar;
    GetWindowRect(main.m_bar, &bar);
    kit.TapScreen(POINT { bar.left + 10, (bar.top + bar.bottom) / 2 });
    // Still two commands, so the tap on the disabled key sent nothing.
    EXPECT_EQ(main.m_commands.size(), 2u);
    kit.OnUiThread([&] { SendMessage(main.m_bar, TB_ENABLEBUTTON, kUp, TRUE); });
    kit.TapScreen(POINT { bar.left + 10, (bar.top + bar.bottom) / 2 });
    // Once re-enabled, the same tap appends kUp.
    EXPECT_EQ(main.m_commands.back(), kUp);
}

TEST_F(ShellTest, DialogEndsWithTheTitleOkAndTheSoftKeysCommands)
{
    struct Case {
        const char* what;
        std::function<void(CUiTestKit&)> act;
        INT_PTR expected;
    };
    // Each row is one way to end the gallery dialog: the title OK gives IDOK, while the left soft
    // key and Back give IDCANCEL.
    const Case cases[] = {
        { "the OK in the title strip", [](CUiTestKit& kit) { kit.TapTitleOk(); }, IDOK },
        { "the left soft key", [](CUiTestKit& kit) { kit.SoftKey(0); }, IDCANCEL },
        { "Back outside a text field",
          [](CUiTestKit& kit) {
              // The focus goes to the mask check box first, so Back is not taken as a deletion in
              // a text field.
              kit.Tap(kit.FindById(CControlGallery::kMask));
              kit.Key(VK_ESCAPE);
          },
          IDCANCEL },
    };
    for (const Case& c : cases) {
        // A fresh kit and gallery per row, since each row ends its dialog.
        CUiTestKit kit;
        CControlGallery gallery;
        kit.StartDialog(MAKEINTRESOURCE(CControlGallery::kTemplate), CControlGallery::DialogProc,
                        reinterpret_cast<LPARAM>(&gallery));
        // Before any action, the left key shows the cancel text.
        EXPECT_EQ(CUiTestKit::SoftKeyText(0), L"取消") << c.what;
        c.act(kit);
        EXPECT_TRUE(kit.Finished()) << c.what;
        EXPECT_EQ(kit.Result(), c.expected) << c.what;
        EXPECT_EQ(CUiTestKit::SoftKeyText(0), L"") << "the bar went with its dialog";
    }
}

TEST_F(ShellTest, BackKeyDeletesInATextFieldAndTheMenuChangesTheMask)
{
    CUiTestKit kit;
    CControlGallery gallery;
    kit.StartDialog(MAKEINTRESOURCE(CControlGallery::kTemplate), CControlGallery::DialogProc,
                    reinterpret_cast<LPARAM>(&gallery));
    HWND name = kit.FindById(CControlGallery::kName);
    kit.Tap(name);
    // Ctrl+End puts the caret after the last character. Back then deletes that one character and
    // leaves the dialog open.
    kit.Chord({ VK_CONTROL }, VK_END);
    kit.Key(VK_ESCAPE);
    EXPECT_EQ(CUiTestKit::Text(name), L"报告.zi");
    EXPECT_FALSE(kit.Finished());
    // The menu's "密码" entry unmasks; the popup showed the mask checked first.
    HWND password = kit.FindById(CControlGallery::kPassword);
    // The submenu handle is fetched before opening, so its check state can be read after the owner
    // prepared it.
    HMENU popup = reinterpret_cast<HMENU>(SendMessage(gallery.MenuBar(), SHCMBM_GETSUBMENU, 0, CControlGallery::kMenuCommand));
    kit.SoftKey(1);
    // When it opens, the popup's mask item is checked, matching the masked field.
    EXPECT_EQ(GetMenuState(popup, CControlGallery::kMask, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // Down then Return chooses the popup's first entry. Afterwards the field's password character
    // is 0 and the check box is cleared, so menu and check box stay in step.
    kit.Key(VK_DOWN);
    kit.Key(VK_RETURN);
    EXPECT_EQ(SendMessage(password, EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_EQ(CUiTestKit::Check(kit.FindById(CControlGallery::kMask)), BST_UNCHECKED);
}

TEST_F(ShellTest, EmptyMenuAreaInputPanelControlAndActivationHelpers)
{
    CUiTestKit kit;
    HWND dialog = nullptr;
    SHACTIVATEINFO activation {};
    activation.cbSize = 12;
    // Run drives this function's own message loop. IsDialogMessage gives the modeless dialog its
    // keyboard handling before ordinary dispatch.
    kit.Run([&] {
        // The dialog procedure handles nothing, so only the template and SHInitDialog shape the
        // dialog.
        dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(9310), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        if (dialog) {
            // Asks for a Done button in the title, an empty menu area and a full-screen dialog.
            SHINITDLGINFO info { SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_EMPTYMENU | SHIDIF_SIZEDLGFULLSCREEN };
            SHInitDialog(&info);
        }
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) {
            if (!IsDialogMessage(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
        return 0;
    });
    // The template's input-panel control did not stop the dialog.
    ASSERT_NE(dialog, nullptr);
    // The input-panel control exists but stays hidden, since the template gave it no WS_VISIBLE.
    EXPECT_NE(GetDlgItem(dialog, 1099), nullptr);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 1099)));
    // Even an empty menu area creates a bar, and that bar shows no soft key text.
    EXPECT_NE(SHFindMenuBar(dialog), nullptr) << "an empty menu area";
    EXPECT_EQ(CUiTestKit::SoftKeyText(0), L"");
    EXPECT_TRUE(SHSipPreference(dialog, SIP_UP));
    // The activation helper gives the focus back where it was.
    HWND edit = GetDlgItem(dialog, 1000);
    // On the UI thread, focus goes to the edit, deactivation records it, and the focus is cleared.
    // Activation is then expected to put it back on the edit.
    kit.OnUiThread([&] {
        SetFocus(edit);
        SHHandleWMActivate(dialog, MAKEWPARAM(WA_INACTIVE, 0), 0, &activation, 0);
        SetFocus(nullptr);
        SHHandleWMActivate(dialog, MAKEWPARAM(WA_ACTIVE, 0), 0, &activation, 0);
    });
    EXPECT_EQ(kit.Focus(), edit);
    EXPECT_TRUE(SHHandleWMSettingChange(dialog, 0, 0, &activation));
}

namespace {

// The list box's original procedure, kept so the replacement can chain to it.
WNDPROC g_listProc = nullptr;
// The gesture result of each button press, in order.
std::vector<DWORD> g_gestures;

// A list box whose window procedure the program replaced, as the folder
// picker does with its tree: it asks the shell about tap-and-hold first.
LRESULT CALLBACK GestureListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) {
        // The press point comes from lParam in the list's client coordinates, with SHRG_RETURNCMD
        // set.
        SHRGINFO info { sizeof(SHRGINFO), hwnd, POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) }, SHRG_RETURNCMD };
        DWORD gesture = SHRecognizeGesture(&info);
        g_gestures.push_back(gesture);
        // A recognised hold swallows the press, so the list never sees it and its selection stays.
        // Any other result, 0 for a short tap, goes on to the original procedure.
        if (gesture == GN_CONTEXTMENU)
            return 0;
    }
    return CallWindowProc(g_listProc, hwnd, message, wParam, lParam);
}

}

TEST_F(ShellTest, TapAndHoldIsRecognisedOnASubclassedControl)
{
    CUiTestKit kit;
    CControlGallery gallery;
    kit.StartDialog(MAKEINTRESOURCE(CControlGallery::kTemplate), CControlGallery::DialogProc,
                    reinterpret_cast<LPARAM>(&gallery));
    HWND list = kit.FindById(CControlGallery::kList);
    g_gestures.clear();
    kit.OnUiThread([&] {
        // Subclassing happens on the UI thread. The previous procedure is saved in g_listProc
        // before any press arrives.
        g_listProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GestureListProc)));
    });
    RECT entry;
    // The rectangle of entry 1 in client coordinates. The point is at its vertical middle and half
    // its right edge.
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&entry));
    POINT point { entry.right / 2, (entry.top + entry.bottom) / 2 };
    kit.LongPress(list, point);
    EXPECT_EQ(g_gestures, (std::vector<DWORD> { GN_CONTEXTMENU }));
    // The selection stays on entry 0 because the held press was swallowed.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0) << "the held press did not select";
    kit.Tap(list, point);
    // The short tap records 0 and reaches the list, which selects entry 1.
    EXPECT_EQ(g_gestures, (std::vector<DWORD> { GN_CONTEXTMENU, 0 }));
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1) << "a short tap still selects";
}
