// CSoftKeyBar: the window class behind the soft-key bar. Each bar is a
// top-level window of its owner's thread lying over the soft-key strip; the
// chrome shows the bar of the foreground window and hides the others.
#pragma once

#include "platform/gui/WindowManager.h"
#include "platform/gui/WindowObject.h"

#include <array>
#include <atomic>
#include <string>

struct SOFTKEYINFO;
struct TBBUTTONINFO;

class CSoftKeyBar final : public CWindowObject {
public:
    static constexpr wchar_t kClassName[] = L"KelbraSoftKeyBar";

    struct Key {
        std::wstring m_text;
        UINT m_command = 0;
        HMENU m_popup = nullptr;
        bool m_enabled = true;
    };

    // What CreateWindowEx passes to a new bar.
    struct CreateParams {
        HWND m_owner;
        const SOFTKEYINFO* m_left;
        const SOFTKEYINFO* m_right;
    };

    CSoftKeyBar(HWND hwnd, const CREATESTRUCT& create);
    ~CSoftKeyBar() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    static ATOM RegisterWindowClass();
    // The bar whose owner is the foreground window (lock held).
    static HWND BarOfForeground(const WindowLock& lock);
    // Shows the foreground window's bar and hides the others (lock held).
    static void UpdateVisibility(const WindowLock& lock);
    static std::shared_ptr<CSoftKeyBar> FromWindow(HWND bar);
    static void AssignKey(Key& key, const SOFTKEYINFO* info);

    std::array<Key, 2> m_keys;
    HWND m_owner = nullptr;
    int m_pressed = -1;
    // SHCMBM_OVERRIDEKEY for the Back key: read by the input router.
    std::atomic<bool> m_backNotify { false };
    std::atomic<bool> m_backNoDefault { false };
    // The bar of the foreground window when its owner takes the Back key
    // (lock held).
    static std::shared_ptr<CSoftKeyBar> BackKeyBarOfForeground(const WindowLock& lock);

private:
    void Paint();
    void Press(int index);
    // The key with that command id (or index with byIndex), or null.
    Key* KeyOf(UINT idOrIndex, bool byIndex);
    LRESULT SetButtonInfo(WPARAM wParam, const TBBUTTONINFO* info);
    LRESULT GetButtonInfo(WPARAM wParam, TBBUTTONINFO* info);
};
