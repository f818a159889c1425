// The test fixture and the recording window procedure.
#include "GuiTestSupport.h"

#include <algorithm>
#include <filesystem>

// Every test starts on a new headless 480 × 640 display at kDpi. A failed open is a fatal failure,
// so the error text is reported and the test body does not run.
void CGuiTest::SetUp()
{
    CDisplayOptions options;
    options.m_backend = DisplayBackendKind::Headless;
    options.m_width = 480;
    options.m_height = 640;
    options.m_dpi = kDpi;
    // With the manual clock, time moves only when a test advances it, as the tap-and-hold test
    // does with CGuiClock::Advance.
    options.m_manualClock = true;
    std::string error;
    ASSERT_TRUE(OpenDisplay(options, error)) << error;
}

void CGuiTest::TearDown()
{
    // Handlers may refer to the test's locals, which are gone by now.
    m_recorder.SetHandler(nullptr);
    // This runs after the handler is cleared, so nothing dispatched while the display closes can
    // call a lambda that captured the test's locals.
    CloseDisplay();
}

// Never blocks: it handles messages until PeekMessage finds the queue empty, including any that
// handlers post along the way.
void CGuiTest::Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Each step handles one message. The condition is tested before each blocking GetMessage, so a
// condition that already holds returns at once without waiting.
bool CGuiTest::PumpUntil(const std::function<bool()>& condition, int maxSteps)
{
    for (int step = 0; step < maxSteps; ++step) {
        if (condition())
            return true;
        MSG msg;
        if (!GetMessage(&msg, nullptr, 0, 0))
            return condition();
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return condition();
}

CRecorder::CRecorder() = default;

namespace {

void RegisterRecorderClass()
{
    WNDCLASS windowClass {};
    windowClass.lpfnWndProc = CRecorder::Proc;
    windowClass.lpszClassName = CRecorder::kClassName;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
    // Registered once per display; a second registration fails harmlessly.
    RegisterClass(&windowClass);
}

}

HWND CRecorder::CreateDefaultSize(DWORD style, LPCWSTR title)
{
    RegisterRecorderClass();
    // this travels as lpCreateParams. Proc stores it at WM_NCCREATE, so each later message of the
    // window reaches this recorder.
    return CreateWindowEx(0, kClassName, title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          nullptr, nullptr, nullptr, this);
}

HWND CRecorder::Create(DWORD style, RECT rect, HWND parent, DWORD exStyle, LPCWSTR title, UINT_PTR id)
{
    RegisterRecorderClass();
    // The rectangle becomes a position and a size: {0, 26, 480, 640} gives a 480 × 614 window at
    // (0, 26). The id goes in the menu slot, where Win32 takes a child window's id.
    return CreateWindowEx(exStyle, kClassName, title, style, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(id), nullptr, this);
}

// A null hwnd matches every window and an empty only matches every message; the result keeps
// recording order.
std::vector<UINT> CRecorder::Messages(HWND hwnd, const std::vector<UINT>& only) const
{
    std::lock_guard lock(m_mutex);
    std::vector<UINT> messages;
    for (auto& [window, message] : m_log) {
        if (hwnd && window != hwnd)
            continue;
        if (!only.empty() && std::find(only.begin(), only.end(), message) == only.end())
            continue;
        messages.push_back(message);
    }
    return messages;
}

std::vector<std::pair<HWND, UINT>> CRecorder::Log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

int CRecorder::Count(UINT message, HWND hwnd) const
{
    auto messages = Messages(hwnd, { message });
    return static_cast<int>(messages.size());
}

void CRecorder::Clear()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

void CRecorder::SetHandler(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

LRESULT CALLBACK CRecorder::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive before WM_NCCREATE find no recorder pointer and go to DefWindowProc
    // unrecorded.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCT*>(lParam);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* recorder = reinterpret_cast<CRecorder*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (recorder) {
        // The handler is copied under the lock and called outside it. A handler may then call
        // SetHandler, Clear or Messages, or send messages that re-enter Proc, without deadlocking
        // on the non-recursive mutex.
        Handler handler;
        {
            std::lock_guard lock(recorder->m_mutex);
            recorder->m_log.emplace_back(hwnd, message);
            handler = recorder->m_handler;
        }
        if (handler) {
            // A nullopt falls through to DefWindowProc; any value, zero included, is returned as
            // the window's answer.
            if (auto result = handler(hwnd, message, wParam, lParam))
                return *result;
        }
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

COLORREF ScreenColor(int x, int y) { return ScreenPixel(x, y); }

std::string ScreenshotPath(const std::string& name)
{
    // The directory is a sibling of KELBRA_BIN_DIR named screenshots, so build/bin gives
    // build/screenshots. It is created if missing.
    std::filesystem::path directory = std::filesystem::path(KELBRA_BIN_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(directory);
    return (directory / name).string();
}
