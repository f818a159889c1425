// Shared pieces of the window-system tests: a fixture that opens a fresh
// headless display with a manual clock for every test, a message loop helper,
// and CRecorder, a window procedure that records the messages its windows get
// and lets a test answer some of them.
#pragma once

#include "platform/gui/Screen.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CRecorder {
public:
    using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

    CRecorder();
    HWND Create(DWORD style, RECT rect, HWND parent = nullptr, DWORD exStyle = 0, LPCWSTR title = L"",
                UINT_PTR id = 0);
    // A top-level window of the default size (CW_USEDEFAULT).
    HWND CreateDefaultSize(DWORD style, LPCWSTR title);
    // Messages recorded so far (for one window, or all), optionally only
    // those in the list.
    std::vector<UINT> Messages(HWND hwnd = nullptr, const std::vector<UINT>& only = {}) const;
    std::vector<std::pair<HWND, UINT>> Log() const;
    int Count(UINT message, HWND hwnd = nullptr) const;
    void Clear();
    void SetHandler(Handler handler);

    static constexpr wchar_t kClassName[] = L"TestRecorder";
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<HWND, UINT>> m_log;
    Handler m_handler;
};

class CGuiTest : public ::testing::Test {
public:
    // Handles everything queued for this thread (paint and due timers included)
    // and returns when nothing is left.
    static void Pump();
    // Runs the loop until the condition holds (or the step limit is reached).
    static bool PumpUntil(const std::function<bool()>& condition, int maxSteps = 10000);

protected:
    void SetUp() override;
    void TearDown() override;
    // The screen's resolution in the fixture (pixels equal 96-dpi units).
    static constexpr int kDpi = 96;
    // Outlives the windows: they are destroyed in TearDown, before members go.
    CRecorder m_recorder;
};

// The colour of a screen pixel.
COLORREF ScreenColor(int x, int y);
// Where screenshots written by tests go (inside the build tree).
std::string ScreenshotPath(const std::string& name);
