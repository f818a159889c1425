// CSoftKeyBar: the window class behind the soft-key bar. Each bar is a
// top-level window of its owner's thread lying over the soft-key strip; the
// chrome shows the bar of the foreground window and hides the others.
#pragma once

#include "platform/gui/WindowManager.h"

#include <array>
#include <string>

class CSoftKeyBar {
public:
    static constexpr wchar_t kClassName[] = L"KelbraSoftKeyBar";

    struct Key {
        std::wstring m_text;
        UINT m_command = 0;
        HMENU m_popup = nullptr;
        bool m_enabled = true;
    };

    static ATOM RegisterWindowClass();
    // The bar whose owner is the foreground window (lock held).
    static HWND BarOfForeground(const WindowLock& lock);
    // Shows the foreground window's bar and hides the others (lock held).
    static void UpdateVisibility(const WindowLock& lock);
    static CSoftKeyBar* FromWindow(HWND bar);

    std::array<Key, 2> m_keys;
    HWND m_owner = nullptr;
    int m_pressed = -1;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HWND hwnd);
    void Press(HWND hwnd, int index);
};
