// The UI test kit: its user-interface thread, input, waiting and reading.
#include "support/UiTestKit.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/Chrome.h"
#include "platform/gui/GuiClock.h"
#include "platform/gui/MessageBoxWindow.h"
#include "platform/gui/SoftKeyBar.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

constexpr wchar_t kPortClass[] = L"KelbraTestKitPort";
// Runs the std::function<void()> at lParam on the user-interface thread.
constexpr UINT kMsgRun = WM_APP + 0x3F00;
// Long enough for the slowest sanitizer run; reached only by a hang.
constexpr unsigned kIdleTimeoutMs = 60000;

// Compares two names without regard to case: lengths must match, then each character pair is equal
// after towlower, so "Button" and "BUTTON" match. Find and Items use it for class names.
bool SameName(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
           });
}

}

// Delegates with a default Options: 480 × 640 at 192 dpi, with the manual clock.
CUiTestKit::CUiTestKit()
    : CUiTestKit(Options {})
{
}

CUiTestKit::CUiTestKit(Options options)
    : m_options(options)
{
    // Copies the kit's options onto a headless display. A display that cannot open is only
    // recorded as a non-fatal failure, so construction still completes.
    CDisplayOptions display;
    display.m_backend = DisplayBackendKind::Headless;
    display.m_width = options.m_width;
    display.m_height = options.m_height;
    display.m_dpi = options.m_dpi;
    display.m_manualClock = options.m_manualClock;
    std::string error;
    if (!OpenDisplay(display, error))
        ADD_FAILURE() << "cannot open the headless display: " << error;
}

CUiTestKit::~CUiTestKit()
{
    // The screenshot is taken before the thread is stopped and the display closed, so it still
    // shows the screen at the failure.
    if (::testing::Test::HasFailure()) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "ui-test";
        // Slashes in parameterised test names would become folders in the path, so "Grid/P.Case/0"
        // becomes "Grid_P.Case_0". Without a current test the name is "ui-test".
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        std::string path = Screenshot("failed-" + name);
        std::fprintf(stderr, "UI test kit: screenshot of the failure in %s\n", path.c_str());
    }
    if (m_thread.joinable()) {
        // Ends every loop of the thread: modal loops pass WM_QUIT on outwards.
        PostThreadMessage(m_uiThreadId, WM_QUIT, 0, 0);
        // Joining waits for the body to return. This happens before CloseDisplay because that
        // thread's windows live on the display.
        m_thread.join();
    }
    CloseDisplay();
}

LRESULT CALLBACK CUiTestKit::PortProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // lParam points at a std::function owned by RunOnUiThread's caller. It stays alive because
    // SendMessage blocks until this returns.
    if (message == kMsgRun) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void CUiTestKit::StartThread(std::function<INT_PTR()> body)
{
    // exchange sets the flag and reports its old value, so only the first start on a kit succeeds;
    // later calls fail and return.
    if (m_started.exchange(true)) {
        ADD_FAILURE() << "the kit runs one thing at a time";
        return;
    }
    std::promise<void> ready;
    auto readyFuture = ready.get_future();
    // `ready` is captured by reference; it outlives its use because this function waits on its
    // future before returning.
    m_thread = std::thread([this, body = std::move(body), &ready] {
        m_uiThreadId = GetGuiThreadId();
        WNDCLASS port {};
        port.lpfnWndProc = PortProc;
        port.lpszClassName = kPortClass;
        RegisterClass(&port);
        // A hidden window of the thread through which the test runs code there.
        m_port = CreateWindowEx(0, kPortClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        // Signalled only after the port window exists, so RunOnUiThread can reach the thread once
        // StartThread returns.
        ready.set_value();
        INT_PTR result = body();
        // The result is stored before m_finished is set, so Result never reads m_result while it
        // is still being written.
        m_result = result;
        m_finished.store(true);
    });
    // The test thread resumes only when the port exists and what was started has settled into
    // idleness.
    readyFuture.wait();
    WaitIdle();
}

void CUiTestKit::Run(std::function<int()> program)
{
    StartThread([program = std::move(program)] { return static_cast<INT_PTR>(program()); });
}

void CUiTestKit::Start(std::function<void()> start)
{
    StartThread([start = std::move(start)] {
        start();
        MSG msg;
        // Pumps until GetMessage returns 0 on WM_QUIT (or -1). The WM_QUIT wParam becomes the
        // result.
        while (GetMessage(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return static_cast<INT_PTR>(msg.wParam);
    });
}

void CUiTestKit::StartDialog(LPCWSTR templateName, DLGPROC procedure, LPARAM param)
{
    StartThread([templateName, procedure, param] {
        // The dialog has no owner; DialogBoxParam returns only when the dialog ends, giving its
        // result.
        return DialogBoxParam(nullptr, templateName, nullptr, procedure, param);
    });
}

std::optional<INT_PTR> CUiTestKit::Result() const
{
    if (!m_finished.load())
        return std::nullopt;
    return m_result;
}

void CUiTestKit::RunOnUiThread(const std::function<void()>& work)
{
    HWND port = m_port.load();
    // Refuses before the port exists or after the body has returned, when no loop would handle the
    // message.
    if (!port || m_finished.load()) {
        ADD_FAILURE() << "the user-interface thread is not running";
        return;
    }
    // SendMessage blocks until the UI thread runs `work`, so the caller's locals captured by
    // reference stay valid. A modal loop pumping messages also handles it.
    SendMessage(port, kMsgRun, 0, reinterpret_cast<LPARAM>(&work));
}

bool CUiTestKit::WaitIdle()
{
    bool idle = WaitForAllThreadsIdle(kIdleTimeoutMs);
    EXPECT_TRUE(idle) << "the user interface did not become idle";
    return idle;
}

void CUiTestKit::AdvanceClock(unsigned milliseconds)
{
    CGuiClock::Advance(milliseconds);
    WaitIdle();
}

HWND CUiTestKit::Find(const CUiQuery& query) const
{
    struct Search {
        const CUiQuery* query;
        HWND found;
    } search { &query, nullptr };
    // Returns TRUE to keep enumerating and FALSE at the first match. Filters are checked in order:
    // visibility, id (0 skips), class name ignoring case, then exact case-sensitive whole text.
    auto visit = [](HWND hwnd, LPARAM lParam) -> BOOL {
        auto& state = *reinterpret_cast<Search*>(lParam);
        const CUiQuery& wanted = *state.query;
        if (wanted.m_visibleOnly && !IsWindowVisible(hwnd))
            return TRUE;
        if (wanted.m_id && GetDlgCtrlID(hwnd) != wanted.m_id)
            return TRUE;
        if (!wanted.m_className.empty() && !SameName(ClassName(hwnd), wanted.m_className))
            return TRUE;
        if (!wanted.m_text.empty() && Text(hwnd) != wanted.m_text)
            return TRUE;
        state.found = hwnd;
        return FALSE;
    };
    if (query.m_within) {
        // EnumChildWindows also visits descendants of children, so any depth below m_within
        // matches.
        EnumChildWindows(query.m_within, visit, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // Top-level windows first, then each one's descendants.
    std::vector<HWND> topLevel;
    // Top-level windows are collected first, so a matching top-level window wins over any child
    // window.
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) {
            reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&topLevel));
    for (HWND top : topLevel) {
        if (!visit(top, reinterpret_cast<LPARAM>(&search)))
            return search.found;
    }
    // Children are searched one top-level window at a time, in enumeration order, returning the
    // first hit.
    for (HWND top : topLevel) {
        EnumChildWindows(top, visit, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return search.found;
    }
    return nullptr;
}

HWND CUiTestKit::Focus() const
{
    // The focus of the thread that gets the keyboard: the foreground window's.
    HWND foreground = GetForegroundWindow();
    if (!foreground)
        return nullptr;
    // GetFocus answers for the calling thread, so it must run on the UI thread. It is asked only
    // when the foreground window belongs to that thread and the thread still runs; otherwise the
    // result is null.
    DWORD thread = GetWindowThreadProcessId(foreground, nullptr);
    HWND focus = nullptr;
    if (thread == m_uiThreadId.load() && m_port.load() && !m_finished.load())
        focus = const_cast<CUiTestKit*>(this)->OnUiThread([] { return GetFocus(); });
    return focus;
}

POINT CUiTestKit::Centre(HWND window)
{
    RECT rect {};
    GetWindowRect(window, &rect);
    // Integer midpoint in screen coordinates: left 10 and right 111 give x 60.
    return POINT { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
}

void CUiTestKit::Tap(HWND window)
{
    // The expectation is non-fatal; the tap is injected anyway.
    EXPECT_TRUE(IsWindowVisible(window)) << "tapping a window that is not shown";
    TapScreen(Centre(window));
}

void CUiTestKit::Tap(HWND window, POINT client)
{
    ClientToScreen(window, &client);
    TapScreen(client);
}

void CUiTestKit::TapScreen(POINT screen)
{
    // Waiting between down and up lets the press be handled before the release arrives.
    InjectPointerDown(screen.x, screen.y);
    WaitIdle();
    InjectPointerUp(screen.x, screen.y);
    WaitIdle();
}

void CUiTestKit::LongPress(HWND window, std::optional<POINT> client)
{
    // Defaults to the window centre; a given client point replaces it once converted to the
    // screen.
    POINT screen = Centre(window);
    if (client) {
        screen = *client;
        ClientToScreen(window, &screen);
    }
    InjectPointerDown(screen.x, screen.y);
    WaitIdle();
    if (m_options.m_manualClock)
        AdvanceClock(kTapAndHoldMs + 1);
    InjectPointerUp(screen.x, screen.y);
    WaitIdle();
}

void CUiTestKit::Drag(HWND window, POINT from, POINT to, int steps)
{
    ClientToScreen(window, &from);
    ClientToScreen(window, &to);
    InjectPointerDown(from.x, from.y);
    WaitIdle();
    for (int i = 1; i <= steps; ++i) {
        // Linear steps with integer division; the last move lands exactly on `to`. From x 0 to 10
        // in 4 steps gives 2, 5, 7 and 10. With steps ≤ 0 no move is sent.
        InjectPointerMove(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        WaitIdle();
    }
    InjectPointerUp(to.x, to.y);
    WaitIdle();
}

void CUiTestKit::Key(UINT virtualKey)
{
    InjectKeyDown(virtualKey);
    WaitIdle();
    InjectKeyUp(virtualKey);
    WaitIdle();
}

void CUiTestKit::KeyDown(UINT virtualKey)
{
    InjectKeyDown(virtualKey);
    WaitIdle();
}

void CUiTestKit::KeyUp(UINT virtualKey)
{
    InjectKeyUp(virtualKey);
    WaitIdle();
}

void CUiTestKit::Chord(std::initializer_list<UINT> modifiers, UINT virtualKey)
{
    // All presses and releases are injected back to back, with one wait at the end. Modifiers are
    // released in the order they were pressed.
    for (UINT modifier : modifiers)
        InjectKeyDown(modifier);
    InjectKeyDown(virtualKey);
    InjectKeyUp(virtualKey);
    for (UINT modifier : modifiers)
        InjectKeyUp(modifier);
    WaitIdle();
}

void CUiTestKit::Type(const std::wstring& text)
{
    InjectText(text.c_str());
    WaitIdle();
}

void CUiTestKit::SoftKey(int index)
{
    InjectSoftKey(index);
    WaitIdle();
}

void CUiTestKit::TapTitleOk()
{
    RECT ok = CChrome::Instance().OkButtonRect();
    // The chrome's OK rectangle is used as screen coordinates, and its centre is tapped.
    TapScreen(POINT { (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2 });
}

std::wstring CUiTestKit::Text(HWND window)
{
    int length = GetWindowTextLength(window);
    // One extra character for the terminator. The string is then cut to the count GetWindowText
    // actually copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowText(window, text.data(), length + 1)));
    return text;
}

std::wstring CUiTestKit::ClassName(HWND window)
{
    // Class names longer than 255 characters come back truncated.
    wchar_t name[256] = {};
    GetClassName(window, name, 256);
    return name;
}

UINT CUiTestKit::Check(HWND window) { return static_cast<UINT>(SendMessage(window, BM_GETCHECK, 0, 0)); }

std::vector<std::wstring> CUiTestKit::Items(HWND window)
{
    // Combo boxes and list boxes answer the same questions with different messages, chosen here by
    // class name.
    bool combo = SameName(ClassName(window), WC_COMBOBOX);
    UINT countMessage = combo ? CB_GETCOUNT : LB_GETCOUNT;
    UINT lengthMessage = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    UINT textMessage = combo ? CB_GETLBTEXT : LB_GETTEXT;
    std::vector<std::wstring> items;
    LRESULT count = SendMessage(window, countMessage, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendMessage(window, lengthMessage, static_cast<WPARAM>(i), 0);
        // A negative length (an error answer) is treated as 0, and the text is cut to what was
        // copied.
        std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
        LRESULT got = SendMessage(window, textMessage, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
        items.push_back(text);
    }
    return items;
}

HWND CUiTestKit::ForegroundMessageBox()
{
    HWND foreground = GetForegroundWindow();
    // Unlike Find, this compares the class name case-sensitively.
    return foreground && ClassName(foreground) == CMessageBoxWindow::kClassName ? foreground : nullptr;
}

std::wstring CUiTestKit::MessageBoxText(HWND box) { return CMessageBoxWindow::TextOf(box); }

bool CUiTestKit::ChooseEntry(HWND combo, const std::wstring& text)
{
    auto const items = Items(combo);
    // The first item exactly equal to `text` is chosen.
    auto const found = std::find(items.begin(), items.end(), text);
    if (found == items.end())
        return false;
    Tap(combo);
    // Home selects the first entry, then one Down per preceding item: for items A, B, C and text
    // "C" that is Home, Down, Down, Enter.
    Key(VK_HOME);
    for (auto i = items.begin(); i != found; ++i)
        Key(VK_DOWN);
    Key(VK_RETURN);
    return Text(combo) == text;
}

std::wstring CUiTestKit::SoftKeyText(int index)
{
    HWND foreground = GetForegroundWindow();
    // The soft key bar is looked up from the root ancestor of the foreground window. No foreground
    // window, no bar or an index outside 0..1 gives empty text.
    HWND bar = foreground ? GetSoftKeyBar(GetAncestor(foreground, GA_ROOT)) : nullptr;
    auto keys = bar ? CSoftKeyBar::FromWindow(bar) : nullptr;
    if (!keys || index < 0 || index > 1)
        return {};
    return keys->m_keys[static_cast<std::size_t>(index)].m_text;
}

std::string CUiTestKit::Screenshot(const std::string& name)
{
    // Folder "screenshots" beside KELBRA_BIN_DIR, created when missing. The path is returned even
    // if writing failed.
    std::filesystem::path directory = std::filesystem::path(KELBRA_BIN_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(directory);
    std::string path = (directory / (name + ".png")).string();
    if (!SaveScreenshot(path))
        ADD_FAILURE() << "cannot write " << path;
    return path;
}
