// CInputRouter: turns display input (stylus, keys, typed text, soft keys) into
// input messages in the queue of the thread that owns the target window. One
// screen serves the windows of every thread: pointer input goes to the window
// with the capture or the window under the stylus, keyboard input to the
// focus window of the foreground window's thread. Both backends and the
// injection functions feed it; it may be called from any thread.
#pragma once

#include "platform/gui/WindowManager.h"

class CInputRouter {
public:
    enum class Press { Tap, Hold };
    enum class KeyText { Translate, DeliveredSeparately };

    static CInputRouter& Instance();

    void PointerDown(POINT point, Press press);
    void PointerMove(POINT point);
    void PointerUp(POINT point);
    void KeyDown(UINT virtualKey, KeyText text);
    void KeyUp(UINT virtualKey);
    void Character(wchar_t character);
    // Presses soft key 0 (left) or 1 (right) of the foreground window.
    void SoftKey(int index);
    // Forgets any press in progress (when the display closes).
    void Reset();

private:
    CInputRouter() = default;
    void PostInput(CWindowNode& target, UINT message, WPARAM wParam, LPARAM lParam, LPARAM extraInfo,
                   const WindowLock& lock);
    void PostPointer(CWindowNode& target, UINT message, POINT screen, LPARAM extraInfo, const WindowLock& lock);
    // The window with the capture, or the enabled window under the point.
    CWindowNode* PointerTarget(POINT point, const WindowLock& lock);
    CWindowNode* KeyboardTarget(const WindowLock& lock);
    WPARAM PointerKeyFlags(const WindowLock& lock) const;
    // The Back key of a window whose menu bar overrides it: WM_HOTKEY to the
    // owner when asked; true when the focus window is not to get the key.
    bool BackKeyOverridden(bool release, const WindowLock& lock);

    bool m_pointerDown = false;
    bool m_pressOnChrome = false;
};
