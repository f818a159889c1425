// Input: key translation and keyboard state, typed text, accelerators,
// tap-and-hold, the soft-key bar, the title strip's OK button and cursors.
#include "GuiTestSupport.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/GuiClock.h"
#include "platform/gui/Resources.h"

#include <atomic>
#include <thread>

class InputTest : public CGuiTest {
protected:
    HWND MakeMain()
    {
        HWND hwnd = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 26, 480, 640 }, nullptr, 0, L"Main");
        Pump();
        m_recorder.Clear();
        return hwnd;
    }
    // The characters WM_CHAR delivered to a window.
    std::wstring Characters(HWND hwnd)
    {
        std::wstring text;
        m_recorder.SetHandler([&](HWND target, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (target == hwnd && message == WM_CHAR)
                text += static_cast<wchar_t>(wParam);
            return std::nullopt;
        });
        Pump();
        m_recorder.SetHandler(nullptr);
        return text;
    }
};

TEST_F(InputTest, KeysBecomeCharactersBetweenKeyDownAndKeyUp)
{
    HWND hwnd = MakeMain();
    InjectKey('A');
    EXPECT_EQ(Characters(hwnd), L"a");
    EXPECT_EQ(m_recorder.Messages(hwnd, { WM_KEYDOWN, WM_CHAR, WM_KEYUP }),
              (std::vector<UINT> { WM_KEYDOWN, WM_CHAR, WM_KEYUP }));
    struct Case {
        std::vector<UINT> down;
        UINT key;
        const wchar_t* expected;
    };
    const Case cases[] = {
        { { VK_SHIFT }, 'K', L"K" },
        { { VK_SHIFT }, '1', L"!" },
        { {}, VK_RETURN, L"\r" },
        { {}, VK_BACK, L"\b" },
        { { VK_CONTROL }, 'A', L"\x01" },
        { {}, VK_OEM_PERIOD, L"." },
        { {}, VK_LEFT, L"" },
    };
    for (const Case& c : cases) {
        for (UINT key : c.down)
            InjectKeyDown(key);
        InjectKey(c.key);
        for (UINT key : c.down)
            InjectKeyUp(key);
        EXPECT_EQ(Characters(hwnd), c.expected) << c.key;
    }
    // Text from an input method arrives as characters, Chinese included.
    InjectText(L"解压缩 zip");
    EXPECT_EQ(Characters(hwnd), L"解压缩 zip");
}

TEST_F(InputTest, KeyStateFollowsTheMessageBeingHandled)
{
    HWND hwnd = MakeMain();
    std::vector<bool> shiftAtTap;
    m_recorder.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_LBUTTONDOWN) {
            shiftAtTap.push_back(GetKeyState(VK_SHIFT) < 0);
            EXPECT_EQ((wParam & MK_SHIFT) != 0, shiftAtTap.back());
        }
        return std::nullopt;
    });
    InjectTap(100, 100);
    InjectKeyDown(VK_SHIFT);
    InjectTap(100, 100);
    InjectKeyUp(VK_SHIFT);
    // All of that is queued; GetAsyncKeyState already says Shift is up.
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
    Pump();
    EXPECT_EQ(shiftAtTap, (std::vector<bool> { false, true }));
    (void)hwnd;
}

TEST_F(InputTest, AcceleratorsTranslateExactlyTheirKeys)
{
    HWND hwnd = MakeMain();
    const ACCEL table[] = {
        { FVIRTKEY | FCONTROL, 'A', 40002 },
        { FVIRTKEY, VK_F5, 500 },
        { 0, 'x', 600 }, // a character, not a key
    };
    RegisterAcceleratorTable(2, table);
    HACCEL accelerators = LoadAccelerators(nullptr, MAKEINTRESOURCE(2));
    ASSERT_NE(accelerators, nullptr);
    EXPECT_EQ(CopyAcceleratorTable(accelerators, nullptr, 0), 3);
    struct Case {
        std::vector<UINT> modifiers;
        UINT key;
        int expected; // command, or 0 for none
    };
    const Case cases[] = {
        { { VK_CONTROL }, 'A', 40002 },
        { {}, 'A', 0 },
        { { VK_CONTROL, VK_SHIFT }, 'A', 0 }, // modifiers must match exactly
        { {}, VK_F5, 500 },
        { {}, 'X', 600 },                      // through the character 'x'
        { { VK_SHIFT }, 'X', 0 },              // 'X' is another character
    };
    for (const Case& c : cases) {
        std::vector<int> commands;
        m_recorder.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_COMMAND && HIWORD(wParam) == 1)
                commands.push_back(LOWORD(wParam));
            return std::nullopt;
        });
        for (UINT key : c.modifiers)
            InjectKeyDown(key);
        InjectKey(c.key);
        for (UINT key : c.modifiers)
            InjectKeyUp(key);
        // The message loop of the program: accelerators first.
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (TranslateAccelerator(hwnd, accelerators, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        m_recorder.SetHandler(nullptr);
        if (c.expected)
            EXPECT_EQ(commands, (std::vector<int> { c.expected })) << c.key;
        else
            EXPECT_TRUE(commands.empty()) << c.key;
    }
    DestroyAcceleratorTable(accelerators);
}

TEST_F(InputTest, TapAndHoldIsRecognised)
{
    HWND hwnd = MakeMain();
    std::vector<DWORD> gestures;
    m_recorder.SetHandler([&](HWND target, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_LBUTTONDOWN) {
            SHRGINFO info { sizeof(SHRGINFO), target, POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) }, SHRG_RETURNCMD };
            gestures.push_back(SHRecognizeGesture(&info));
        }
        return std::nullopt;
    });
    InjectTap(100, 100);     // lifted at once: no gesture
    InjectHold(100, 100);    // reported as held (a right click)
    Pump();
    EXPECT_EQ(gestures, (std::vector<DWORD> { 0, GN_CONTEXTMENU }));
    // The pointer-up after a hold still arrives.
    EXPECT_EQ(m_recorder.Count(WM_LBUTTONUP, hwnd), 2);

    // A stylus that stays down for the hold time: the clock decides.
    gestures.clear();
    DWORD self = GetGuiThreadId();
    std::thread clock([self] {
        WaitForThreadIdle(self, 5000);
        CGuiClock::Advance(kTapAndHoldMs);
    });
    InjectPointerDown(200, 200);
    Pump();
    clock.join();
    EXPECT_EQ(gestures, (std::vector<DWORD> { GN_CONTEXTMENU }));
    InjectPointerUp(200, 200);
    // A stylus that slides away is no hold.
    gestures.clear();
    InjectPointerDown(200, 200);
    InjectPointerMove(260, 200);
    Pump();
    EXPECT_EQ(gestures, (std::vector<DWORD> { 0 }));
    InjectPointerUp(260, 200);
    Pump();
}

TEST_F(InputTest, SoftKeysSendCommandsAndOpenTheirMenu)
{
    HWND hwnd = MakeMain();
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, 40002, L"关于 Kelbra");
    AppendMenu(popup, MF_STRING, 32780, L"退出");
    SOFTKEYINFO left { L"向上", 32772, nullptr };
    SOFTKEYINFO right { L"菜单", 40003, popup };
    HWND bar = CreateSoftKeyBar(hwnd, &left, &right);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetSoftKeyBar(hwnd), bar);
    EXPECT_EQ(GetSoftKeyMenu(bar, 1), popup);
    EXPECT_TRUE(IsWindowVisible(bar));
    RECT strip;
    GetWindowRect(bar, &strip);
    EXPECT_EQ(strip, (RECT { 0, 640 - 26, 480, 640 }));
    Pump();

    std::vector<WORD> commands;
    std::vector<HMENU> opened;
    m_recorder.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(wParam));
        if (message == WM_INITMENUPOPUP)
            opened.push_back(reinterpret_cast<HMENU>(wParam));
        return std::nullopt;
    });
    InjectSoftKey(0);                        // F1
    InjectTap(100, 640 - 10);                // a tap on the left half
    Pump();
    EXPECT_EQ(commands, (std::vector<WORD> { 32772, 32772 }));
    // The right key opens its popup; Down, Down, Enter choose "退出".
    commands.clear();
    InjectKeyDown(VK_F2);
    InjectKey(VK_DOWN);
    InjectKey(VK_DOWN);
    InjectKey(VK_RETURN);
    Pump();
    EXPECT_EQ(opened, (std::vector<HMENU> { popup }));
    EXPECT_EQ(commands, (std::vector<WORD> { 32780 }));

    // A disabled key does nothing; a changed text stays with the key.
    commands.clear();
    EnableSoftKey(bar, 0, FALSE);
    InjectSoftKey(0);
    Pump();
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(SetSoftKeyText(bar, 0, L"返回"));

    // Another window in the foreground hides this bar.
    CRecorder other;
    HWND second = other.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 26, 480, 640 }, nullptr, 0, L"Second");
    EXPECT_FALSE(IsWindowVisible(bar));
    DestroyWindow(second);
    EXPECT_TRUE(IsWindowVisible(bar));
}

TEST_F(InputTest, TitleStripOkButtonSendsIdOk)
{
    HWND hwnd = MakeMain();
    SHINITDLGINFO info { SHIDIM_FLAGS, hwnd, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN };
    ASSERT_TRUE(SHInitDialog(&info));
    EXPECT_TRUE(GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CAPTIONOKBTN);
    RECT rect;
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect, (RECT { 0, 26, 480, 640 }));
    std::vector<WORD> commands;
    m_recorder.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(wParam));
        return std::nullopt;
    });
    InjectTap(470 - 15, 13); // on the OK button at the right of the strip
    InjectTap(100, 13);      // elsewhere on the strip: nothing
    Pump();
    EXPECT_EQ(commands, (std::vector<WORD> { static_cast<WORD>(IDOK) }));
}

TEST_F(InputTest, CursorIsAStateTheDisplayShows)
{
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(wait, arrow);
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
}

TEST_F(InputTest, WindowsAndTheChromeFollowAResizedScreen)
{
    // A main window of the default size with its soft-key bar, as programs make.
    HWND hwnd = m_recorder.CreateDefaultSize(WS_VISIBLE, L"Main");
    ASSERT_NE(hwnd, nullptr);
    SOFTKEYINFO left { L"向上", 32772, nullptr };
    HWND bar = CreateSoftKeyBar(hwnd, &left, nullptr);
    Pump();
    m_recorder.Clear();
    LPARAM size = 0;
    m_recorder.SetHandler([&](HWND target, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (target == hwnd && message == WM_SIZE)
            size = lParam;
        return std::nullopt;
    });
    ASSERT_TRUE(ResizeScreen(640, 480)); // the device turned on its side
    EXPECT_FALSE(ResizeScreen(20, 20));
    Pump();
    RECT rect;
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect, (RECT { 0, 26, 640, 480 }));
    EXPECT_EQ(size, MAKELPARAM(640, 454));
    EXPECT_EQ(m_recorder.Count(WM_SETTINGCHANGE, hwnd), 1);
    GetWindowRect(bar, &rect);
    EXPECT_EQ(rect, (RECT { 0, 480 - 26, 640, 480 }));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(ScreenColor(630, 3), GetSysColor(COLOR_ACTIVECAPTION)); // the title strip spans the new width
    EXPECT_EQ(ScreenColor(630, 460), GetSysColor(COLOR_MENUBAR));     // and so does the soft-key bar
}
