// The dialog manager, driven through the UI test kit as a user does (taps,
// keys) and as the program's dialogs do (messages): templates in dialog
// units, WM_INITDIALOG, the result of the button pressed, Tab order, the
// default button, radio groups and check boxes, a dialog opened by a worker
// thread while the interface thread sits in a modal dialog, and the
// program's own message 1025 (the number of DM_SETDEFID).
#include "platform/gui/AygShell.h"
#include "platform/gui/DialogTemplate.h"
#include "platform/gui/WinGdi.h"
#include "support/UiTestKit.h"

#include <gtest/gtest.h>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace {

constexpr UINT kTestDialog = 9001;
constexpr UINT kOwnerDialog = 9002;
constexpr int kOther = 200;
constexpr UINT kWorkFinished = WM_USER + 1;

const CDialogItem kItems[] = {
    { 100, WC_STATIC, L"名称", WS_VISIBLE | SS_LEFT, 4, 4, 60, 10 },
    { 101, WC_BUTTON, L"掩盖密码", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 4, 16, 90, 10 },
    { 102, WC_BUTTON, L"甲", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 4, 30, 40, 10 },
    { 103, WC_BUTTON, L"乙", WS_VISIBLE | BS_AUTORADIOBUTTON, 50, 30, 40, 10 },
    { 104, WC_BUTTON, L"丙", WS_VISIBLE | BS_AUTORADIOBUTTON, 96, 30, 40, 10 },
    { 105, WC_BUTTON, L"Disabled", WS_VISIBLE | WS_TABSTOP | WS_DISABLED | WS_GROUP, 4, 44, 60, 12 },
    { 106, WC_BUTTON, L"Hidden", WS_TABSTOP, 70, 44, 60, 12 },
    { IDOK, WC_BUTTON, L"确定", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 4, 70, 40, 14 },
    { IDCANCEL, WC_BUTTON, L"取消", WS_VISIBLE | WS_TABSTOP, 50, 70, 40, 14 },
    { kOther, WC_BUTTON, L"其他", WS_VISIBLE | WS_TABSTOP, 96, 70, 40, 14 },
};

const CDialogItem kOwnerItems[] = {
    { 1013, WC_STATIC, L"大小", WS_VISIBLE, 4, 4, 60, 10 },
};

const CDialogTemplate kTemplates[] = {
    { kTestDialog, WS_POPUP | WS_VISIBLE, 0, 0, 160, 100, L"测试对话框", kItems },
    { kOwnerDialog, WS_POPUP | WS_VISIBLE, 0, 0, 160, 100, L"进度", kOwnerItems },
};

// What a test dialog does: records its commands and ends with the id of a
// push button that was pressed; a test may add its own handling.
struct CDialogScript {
    std::mutex m_mutex;
    std::vector<std::pair<int, WORD>> m_commands; // control id, notify code
    LPARAM m_initParam = 0;
    bool m_doneButton = false;
    std::atomic<int> m_setDefaultIds { 0 };
    HWND m_dialog = nullptr;
    // Told when WM_INITDIALOG arrives (for dialogs of other threads).
    std::promise<void>* m_opened = nullptr;

    std::vector<std::pair<int, WORD>> Commands()
    {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }
};

INT_PTR CALLBACK ScriptProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        SetWindowLongPtr(hwnd, DWLP_USER, lParam);
    auto* script = reinterpret_cast<CDialogScript*>(GetWindowLongPtr(hwnd, DWLP_USER));
    if (!script)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        script->m_dialog = hwnd;
        script->m_initParam = lParam;
        if (script->m_opened)
            script->m_opened->set_value();
        if (script->m_doneButton) {
            SHINITDLGINFO info { SHIDIM_FLAGS, hwnd, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN };
            SHInitDialog(&info);
        }
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        WORD code = HIWORD(wParam);
        {
            std::lock_guard lock(script->m_mutex);
            script->m_commands.emplace_back(id, code);
        }
        if (code == BN_CLICKED && (id == IDOK || id == IDCANCEL || id == kOther)) {
            EndDialog(hwnd, id);
            return TRUE;
        }
        return FALSE;
    }
    case kWorkFinished:
        // The owner dialog's work-finished message, as the progress dialog has it.
        EndDialog(hwnd, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

// The script's procedure, counting the messages numbered DM_SETDEFID it sees.
INT_PTR CALLBACK WatchingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == DM_SETDEFID) {
        if (auto* script = reinterpret_cast<CDialogScript*>(GetWindowLongPtr(hwnd, DWLP_USER)))
            ++script->m_setDefaultIds;
    }
    return ScriptProc(hwnd, message, wParam, lParam);
}

void RegisterTemplates()
{
    static bool const registered = [] {
        RegisterDialogTemplates(kTemplates);
        return true;
    }();
    (void)registered;
}

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTemplates(); }
};

TEST_F(DialogTest, TemplateInDialogUnitsBecomesControlsAndInitDialogGetsTheParameter)
{
    CUiTestKit kit;
    CDialogScript script;
    kit.StartDialog(MAKEINTRESOURCE(kTestDialog), ScriptProc, reinterpret_cast<LPARAM>(&script));
    HWND dialog = script.m_dialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(script.m_initParam, reinterpret_cast<LPARAM>(&script));
    EXPECT_EQ(kit.Foreground(), dialog);
    EXPECT_EQ(CUiTestKit::Text(dialog), L"测试对话框");
    EXPECT_EQ(CUiTestKit::ClassName(dialog), WC_DIALOG);
    EXPECT_FALSE(IsWindowVisible(Item(dialog, 106)));
    // Positions follow the dialog font's base units.
    for (const CDialogItem& item : kItems) {
        RECT expected { item.m_x, item.m_y, item.m_x + item.m_width, item.m_y + item.m_height };
        MapDialogRect(dialog, &expected);
        RECT actual;
        GetWindowRect(Item(dialog, item.m_id), &actual);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual, expected) << item.m_id;
    }
    LONG units = GetDialogBaseUnits();
    EXPECT_GT(LOWORD(units), 4); // 192 dpi: letters are wider than at 96
    EXPECT_GT(HIWORD(units), 16);
    // The helpers by id, as the dialogs of the program use them.
    kit.OnUiThread([&] {
        SetDlgItemText(dialog, 100, L"文件夹");
        CheckDlgButton(dialog, 101, BST_CHECKED);
        SendDlgItemMessage(dialog, 104, BM_SETCHECK, BST_CHECKED, 0);
        SetDlgItemInt(dialog, kOther, static_cast<UINT>(-42), TRUE);
    });
    wchar_t buffer[32];
    EXPECT_EQ(GetDlgItemText(dialog, 100, buffer, 32), 3u);
    EXPECT_STREQ(buffer, L"文件夹");
    EXPECT_EQ(IsDlgButtonChecked(dialog, 101), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 104), BST_CHECKED);
    BOOL translated = FALSE;
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, kOther, &translated, TRUE)), -42);
    EXPECT_TRUE(translated);
    EXPECT_EQ(GetDlgItemInt(dialog, 100, &translated, FALSE), 0u);
    EXPECT_FALSE(translated);
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(4242), nullptr, ScriptProc, 0), -1) << "no such template";
}

TEST_F(DialogTest, DialogEndsWithTheResultOfWhatWasPressed)
{
    struct Case {
        const char* what;
        std::function<void(CUiTestKit&, HWND)> act;
        INT_PTR expected;
        bool doneButton = false;
    };
    const Case cases[] = {
        { "tap OK", [](CUiTestKit& kit, HWND dialog) { kit.Tap(Item(dialog, IDOK)); }, IDOK },
        { "tap Cancel", [](CUiTestKit& kit, HWND dialog) { kit.Tap(Item(dialog, IDCANCEL)); }, IDCANCEL },
        { "tap another button", [](CUiTestKit& kit, HWND dialog) { kit.Tap(Item(dialog, kOther)); }, kOther },
        { "Enter presses the default button", [](CUiTestKit& kit, HWND) { kit.Key(VK_RETURN); }, IDOK },
        { "Enter on a focused push button presses it",
          [](CUiTestKit& kit, HWND) {
              kit.Chord({ VK_SHIFT }, VK_TAB); // from the check box back to the last button
              kit.Key(VK_RETURN);
          },
          kOther },
        { "Escape cancels", [](CUiTestKit& kit, HWND) { kit.Key(VK_ESCAPE); }, IDCANCEL },
        { "closing cancels", [](CUiTestKit& kit, HWND dialog) { PostMessage(dialog, WM_CLOSE, 0, 0); kit.WaitIdle(); },
          IDCANCEL },
        { "the OK in the title strip", [](CUiTestKit& kit, HWND) { kit.TapTitleOk(); }, IDOK, true },
        { "Space on the focused button",
          [](CUiTestKit& kit, HWND dialog) {
              kit.OnUiThread([&] { SetFocus(Item(dialog, IDCANCEL)); });
              kit.Key(VK_SPACE);
          },
          IDCANCEL },
    };
    for (const Case& c : cases) {
        CUiTestKit kit;
        CDialogScript script;
        script.m_doneButton = c.doneButton;
        kit.StartDialog(MAKEINTRESOURCE(kTestDialog), ScriptProc, reinterpret_cast<LPARAM>(&script));
        c.act(kit, script.m_dialog);
        EXPECT_TRUE(kit.Finished()) << c.what;
        EXPECT_EQ(kit.Result(), c.expected) << c.what;
        EXPECT_FALSE(IsWindow(script.m_dialog)) << c.what;
    }
}

TEST_F(DialogTest, TabMovesFocusThroughTheDialogInOrder)
{
    CUiTestKit kit;
    CDialogScript script;
    kit.StartDialog(MAKEINTRESOURCE(kTestDialog), ScriptProc, reinterpret_cast<LPARAM>(&script));
    HWND dialog = script.m_dialog;
    // The first tab stop has the focus; disabled and hidden ones are passed,
    // a radio group is one stop; the order wraps round.
    EXPECT_EQ(kit.Focus(), Item(dialog, 101));
    std::vector<int> forward;
    for (int i = 0; i < 6; ++i) {
        kit.Key(VK_TAB);
        forward.push_back(GetDlgCtrlID(kit.Focus()));
    }
    EXPECT_EQ(forward, (std::vector<int> { 102, IDOK, IDCANCEL, kOther, 101, 102 }));
    kit.Chord({ VK_SHIFT }, VK_TAB);
    EXPECT_EQ(kit.Focus(), Item(dialog, 101));
    kit.Chord({ VK_SHIFT }, VK_TAB);
    EXPECT_EQ(kit.Focus(), Item(dialog, kOther));
    // WM_NEXTDLGCTL moves it as the dialogs of the program ask.
    kit.OnUiThread([&] { SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(dialog, 102)), TRUE); });
    EXPECT_EQ(kit.Focus(), Item(dialog, 102));
    kit.OnUiThread([&] { SendMessage(dialog, WM_NEXTDLGCTL, 0, FALSE); });
    EXPECT_EQ(kit.Focus(), Item(dialog, IDOK));
    EXPECT_FALSE(kit.Finished());
}

TEST_F(DialogTest, CheckBoxesAndRadioGroupsFollowTapsAndKeys)
{
    CUiTestKit kit;
    CDialogScript script;
    kit.StartDialog(MAKEINTRESOURCE(kTestDialog), ScriptProc, reinterpret_cast<LPARAM>(&script));
    HWND dialog = script.m_dialog;
    HWND box = Item(dialog, 101);
    kit.Tap(box);
    EXPECT_EQ(CUiTestKit::Check(box), BST_CHECKED);
    kit.Key(VK_SPACE);
    EXPECT_EQ(CUiTestKit::Check(box), BST_UNCHECKED);
    // A press that slides off the box before lifting does nothing.
    kit.Drag(box, POINT { 4, 4 }, POINT { 4, 400 });
    EXPECT_EQ(CUiTestKit::Check(box), BST_UNCHECKED);
    auto clicks = script.Commands();
    EXPECT_EQ(clicks, (std::vector<std::pair<int, WORD>> { { 101, BN_CLICKED }, { 101, BN_CLICKED } }));

    kit.Tap(Item(dialog, 103));
    EXPECT_EQ(CUiTestKit::Check(Item(dialog, 103)), BST_CHECKED);
    // The arrows walk the group and choose as they go; the group wraps.
    kit.Key(VK_RIGHT);
    EXPECT_EQ(kit.Focus(), Item(dialog, 104));
    kit.Key(VK_RIGHT);
    EXPECT_EQ(kit.Focus(), Item(dialog, 102));
    EXPECT_EQ(CUiTestKit::Check(Item(dialog, 102)), BST_CHECKED);
    EXPECT_EQ(CUiTestKit::Check(Item(dialog, 103)), BST_UNCHECKED);
    EXPECT_EQ(CUiTestKit::Check(Item(dialog, 104)), BST_UNCHECKED);
    // A disabled button takes no tap.
    {
        std::lock_guard lock(script.m_mutex);
        script.m_commands.clear();
    }
    kit.Tap(Item(dialog, 105));
    EXPECT_TRUE(script.Commands().empty());
}

TEST_F(DialogTest, DialogOfAWorkerThreadOverADialogInItsModalLoop)
{
    CUiTestKit kit;
    CDialogScript owner;
    kit.StartDialog(MAKEINTRESOURCE(kOwnerDialog), WatchingProc, reinterpret_cast<LPARAM>(&owner));
    HWND ownerDialog = owner.m_dialog;
    ASSERT_NE(ownerDialog, nullptr);

    CDialogScript prompt;
    std::atomic<INT_PTR> answer { -5 };
    std::promise<void> opened;
    prompt.m_opened = &opened;
    std::atomic<DWORD> workerId { 0 };
    std::thread worker([&] {
        workerId = GetGuiThreadId();
        answer = DialogBoxParam(nullptr, MAKEINTRESOURCE(kTestDialog), ownerDialog, WatchingProc,
                                reinterpret_cast<LPARAM>(&prompt));
        // The worker's last act: the work-finished message, 1025.
        PostMessage(ownerDialog, kWorkFinished, 0, 0);
    });
    // The kit cannot know of a thread before it makes windows: wait for the
    // prompt's WM_INITDIALOG, then for every thread to idle.
    opened.get_future().wait();
    kit.WaitIdle();
    HWND promptDialog = kit.Find(CUiQuery { 0, WC_DIALOG, L"测试对话框" });
    if (!promptDialog) {
        ADD_FAILURE() << "the worker's dialog is not on the screen";
        PostThreadMessage(workerId, WM_QUIT, 0, 0);
        worker.join();
        return;
    }
    EXPECT_EQ(kit.Foreground(), promptDialog);
    EXPECT_FALSE(IsWindowEnabled(ownerDialog));
    // Keys reach the worker's dialog; focus moves between its buttons.
    kit.Key(VK_TAB);
    kit.Key(VK_TAB);
    kit.Tap(Item(promptDialog, kOther));
    worker.join();
    kit.WaitIdle();
    EXPECT_EQ(answer.load(), kOther);
    // 1025 went to the owner's own procedure first, which ended its dialog
    // with 0; the dialog manager itself never sent DM_SETDEFID (the same
    // number), though focus moved between push buttons.
    EXPECT_TRUE(kit.Finished());
    EXPECT_EQ(kit.Result(), 0);
    EXPECT_EQ(owner.m_setDefaultIds.load(), 1) << "only the worker's 1025";
    EXPECT_EQ(prompt.m_setDefaultIds.load(), 0);
}

TEST_F(DialogTest, ModelessDialogNavigatesThroughTheProgramsLoop)
{
    CUiTestKit kit;
    CDialogScript script;
    HWND dialog = nullptr;
    kit.Run([&] {
        dialog = CreateDialogParam(nullptr, MAKEINTRESOURCE(kTestDialog), nullptr, ScriptProc,
                                   reinterpret_cast<LPARAM>(&script));
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) {
            if (IsWindow(dialog) && IsDialogMessage(dialog, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return 0;
    });
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    kit.Key(VK_TAB);
    EXPECT_EQ(kit.Focus(), Item(dialog, 102));
    // EndDialog does not destroy a modeless dialog; the program does.
    kit.Key(VK_ESCAPE);
    EXPECT_EQ(script.Commands().back(), (std::pair<int, WORD> { IDCANCEL, BN_CLICKED }));
}
