// CWindow: a C++ object bound to one system window. The common window
// procedure finds the object through the window's user data and hands every
// message to WindowProc, whose dispatcher calls one virtual operation per
// message; a derived window overrides the operations it cares about.
//
// The object is attached when the creation message (WM_CREATE) arrives, so a
// message sent before it (a size query during creation) gets default
// processing. It is detached at WM_NCDESTROY, the last message a window gets,
// and its handle cleared, so that no message and no call reaches a window
// that is gone.
#pragma once

#include "platform/gui/WinUser.h"

class CWindow {
public:
    CWindow() = default;
    virtual ~CWindow();
    CWindow(CWindow const&) = delete;
    CWindow& operator=(CWindow const&) = delete;

    // Registers `className` for the instance with the common window procedure
    // the first time, then creates the window with this object attached.
    bool Create(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width, int height,
                HWND parent, HMENU menuOrId, HINSTANCE instance);

    HWND Handle() const { return m_hWnd; }

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool OnCreate(LPARAM lParam, WPARAM wParam);
    virtual bool OnCommand(WORD notifyCode, WORD id, HWND control);
    virtual bool OnCommandRaw(WPARAM wParam, LPARAM lParam, LRESULT& result);
    // WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP.
    virtual bool OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool OnSize(UINT sizeType, int width, int height);
    virtual bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Default: ends the message loop.
    virtual void OnDestroy();
    // Default: destroys the window.
    virtual void OnClose();
    virtual bool OnPaint(WPARAM wParam, LPARAM lParam);
    virtual bool OnKeyDown(UINT virtualKey, LPARAM lParam);
    virtual bool OnEraseBackground(HDC hdc);
    virtual bool OnVScroll(int code, int position, HWND scrollBar);
    virtual bool OnSettingChange(WPARAM wParam, LPARAM lParam);
    virtual bool OnTimer(UINT_PTR timerId, LPARAM lParam);
    virtual bool OnMenuLoopEnd(WPARAM wParam);
    virtual bool OnInitMenuPopup(HMENU menu, LPARAM lParam);

    // The window procedure of every class registered by Create.
    static LRESULT CALLBACK CommonWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The object attached to a window, or null.
    static CWindow* FromHandle(HWND hwnd);

protected:
    HWND m_hWnd = nullptr;
};
