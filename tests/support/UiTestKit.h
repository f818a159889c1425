// CUiTestKit: drives the user interface on the headless display the way a
// user does, for every user-interface test.
//
// The kit opens a fresh headless display (480 × 640 at 192 dpi and a manual
// clock by default) and starts what is tested on a user-interface thread of
// its own: a dialog (StartDialog), any windows a function makes followed by a
// message loop (Start), or a whole program with its own message loop (Run).
// The test thread then acts through the display's input path, exactly where
// the desktop window's events enter: taps, long presses, drags, keys, typed
// text and the soft keys. WaitIdle returns once every thread that has windows
// idles in its message loop with nothing left to do, so no test ever sleeps.
// Texts, states and items are read back through the windows' own messages.
// When a test has failed, the kit writes a screenshot named after it into the
// build tree's screenshots/ folder as it ends.
//
// Timers move only with AdvanceClock while the manual clock is on.
#pragma once

#include "platform/gui/Screen.h"
#include "platform/gui/WinUser.h"

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What to look for: every field that is set must match.
struct CUiQuery {
    int m_id = 0;                // control id (0: any)
    std::wstring m_className {}; // class name, any case (empty: any)
    std::wstring m_text {};      // the whole window text (empty: any)
    HWND m_within = nullptr;     // a descendant of this window (null: any window)
    bool m_visibleOnly = true;
};

class CUiTestKit {
public:
    struct Options {
        int m_width = 480;
        int m_height = 640;
        int m_dpi = 192;
        bool m_manualClock = true;
    };

    CUiTestKit();
    explicit CUiTestKit(Options options);
    ~CUiTestKit();
    CUiTestKit(const CUiTestKit&) = delete;
    CUiTestKit& operator=(const CUiTestKit&) = delete;

    // --- Starting what is tested, on the kit's user-interface thread --------
    // Runs `program` there (it runs its own message loop and returns an exit
    // code), then waits until idle.
    void Run(std::function<int()> program);
    // Runs `start` there (it makes windows), then a plain message loop.
    void Start(std::function<void()> start);
    // Opens a modal dialog from a registered template (DialogBoxParam).
    void StartDialog(LPCWSTR templateName, DLGPROC procedure, LPARAM param = 0);
    // Whether what Run/Start/StartDialog began has returned, and its result
    // (the exit code, or the dialog's result).
    bool Finished() const { return m_finished.load(); }
    std::optional<INT_PTR> Result() const;
    DWORD UiThreadId() const { return m_uiThreadId; }
    // Runs a function on the user-interface thread (between two of its
    // messages, also inside modal loops) and returns what it returns.
    template<typename Function>
    auto OnUiThread(Function function) -> decltype(function());

    // --- Waiting --------------------------------------------------------------
    // Until every thread with windows idles; false (and a test failure) after
    // a generous timeout, which only a hang reaches.
    bool WaitIdle();
    // Moves the manual clock on (timers that became due fire), then WaitIdle.
    void AdvanceClock(unsigned milliseconds);

    // --- Finding windows --------------------------------------------------------
    HWND Find(const CUiQuery& query) const;
    HWND FindById(int id, HWND within = nullptr) const { return Find(CUiQuery { id, {}, {}, within }); }
    HWND FindByText(const std::wstring& text, HWND within = nullptr) const
    {
        return Find(CUiQuery { 0, {}, text, within });
    }
    HWND FindByClass(const std::wstring& className, HWND within = nullptr) const
    {
        return Find(CUiQuery { 0, className, {}, within });
    }
    // The window the user is working in (the one the title strip names).
    HWND Foreground() const { return GetForegroundWindow(); }
    HWND Focus() const;

    // --- Acting as the user, then waiting until idle --------------------------------
    void Tap(HWND window);
    // At a point of the window's client area.
    void Tap(HWND window, POINT client);
    void TapScreen(POINT screen);
    // The stylus held still until the shell recognises tap-and-hold, then lifted.
    void LongPress(HWND window, std::optional<POINT> client = std::nullopt);
    // Down at one client point, through `steps` moves, up at another.
    void Drag(HWND window, POINT from, POINT to, int steps = 4);
    void Key(UINT virtualKey);
    void KeyDown(UINT virtualKey);
    void KeyUp(UINT virtualKey);
    // A key with modifiers held (VK_SHIFT, VK_CONTROL).
    void Chord(std::initializer_list<UINT> modifiers, UINT virtualKey);
    // Text as a keyboard or an input method delivers it (Chinese included).
    void Type(const std::wstring& text);
    // The left (0) or right (1) soft key of the foreground window.
    void SoftKey(int index);
    // Picks the entry `text` of a drop-down list as a user does: a tap opens
    // the list, the arrow keys walk to the entry, Enter takes it. False when
    // the list has no such entry or the box does not show it afterwards.
    bool ChooseEntry(HWND combo, const std::wstring& text);
    // The OK button in the title strip.
    void TapTitleOk();

    // --- Reading back ----------------------------------------------------------------
    static std::wstring Text(HWND window);
    static std::wstring ClassName(HWND window);
    // BM_GETCHECK: BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE.
    static UINT Check(HWND window);
    // The items of a list box or a combo box's list.
    static std::vector<std::wstring> Items(HWND window);
    // The text of soft key 0 or 1 of the foreground window (empty without one).
    static std::wstring SoftKeyText(int index);
    // The centre of a window, on the screen.
    static POINT Centre(HWND window);
    // The message box in the foreground, or null; the text it shows (its
    // window text is the caption).
    static HWND ForegroundMessageBox();
    static std::wstring MessageBoxText(HWND box);

    // --- Screenshots --------------------------------------------------------------------
    // Writes the screen to build/screenshots/<name>.png; answers the path.
    static std::string Screenshot(const std::string& name);

private:
    void StartThread(std::function<INT_PTR()> body);
    void RunOnUiThread(const std::function<void()>& work);
    static LRESULT CALLBACK PortProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    Options m_options;
    std::thread m_thread;
    std::atomic<DWORD> m_uiThreadId { 0 };
    std::atomic<HWND> m_port { nullptr };
    std::atomic<bool> m_finished { false };
    std::atomic<bool> m_started { false };
    std::optional<INT_PTR> m_result;
};

template<typename Function>
auto CUiTestKit::OnUiThread(Function function) -> decltype(function())
{
    using Result = decltype(function());
    if constexpr (std::is_void_v<Result>) {
        RunOnUiThread([&] { function(); });
    } else {
        std::optional<Result> result;
        RunOnUiThread([&] { result.emplace(function()); });
        return std::move(*result);
    }
}
