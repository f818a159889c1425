// The Pocket PC shell functions: full-screen dialog set-up, tap-and-hold,
// the activation and setting-change helpers, the extra controls and the
// input panel.
#include "platform/gui/AygShell.h"
#include "platform/gui/Display.h"
#include "platform/gui/GuiClock.h"
#include "platform/gui/SystemMessages.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

#include <cstdlib>

BOOL SHInitDialog(SHINITDLGINFO* info)
{
    // The mask must carry SHIDIM_FLAGS and the dialog must be live. Once past that, the call
    // returns TRUE even when dwFlags asks for nothing.
    if (!info || !(info->dwMask & SHIDIM_FLAGS) || !IsWindow(info->hDlg))
        return FALSE;
    HWND hwnd = info->hDlg;
    if (info->dwFlags & SHIDIF_DONEBUTTON)
        SetWindowLongPtr(hwnd, GWL_EXSTYLE, GetWindowLongPtr(hwnd, GWL_EXSTYLE) | WS_EX_CAPTIONOKBTN);
    // An empty soft-key bar is made only if the dialog has none yet, so repeated calls never stack
    // a second bar.
    if ((info->dwFlags & SHIDIF_EMPTYMENU) && !GetSoftKeyBar(hwnd))
        CreateSoftKeyBar(hwnd, nullptr, nullptr);
    if (info->dwFlags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) {
        // Either full-screen flag takes the whole work area. Plain SHIDIF_SIZEDLG stops above the
        // soft keys.
        bool whole = (info->dwFlags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) != 0;
        CDisplay& display = CDisplay::Instance();
        RECT area = whole ? display.WorkArea() : display.AreaAboveSoftKeys();
        {
            auto& manager = CWindowManager::Instance();
            auto lock = manager.Lock();
            // The full-screen mark is what SHHandleWMSettingChange reads later. The lock is held
            // only for this write and ends before SetWindowPos. A window that is no longer live
            // skips the mark but is still moved.
            if (auto node = manager.FindLive(hwnd, lock))
                node->m_fillsWorkArea = whole;
        }
        SetWindowPos(hwnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

DWORD SHRecognizeGesture(SHRGINFO* info)
{
    if (!info || !IsWindow(info->hwndClient))
        return 0;
    // A pointer-down already recognised as tap-and-hold skips the wait entirely.
    bool hold = GetMessageExtraInfo() == kExtraInfoHold;
    if (!hold) {
        // Wait for the stylus to lift or move away before the hold time ends.
        UINT delay = (info->dwFlags & SHRG_LONGDELAY) ? 2 * kTapAndHoldMs : kTapAndHoldMs;
        std::uint64_t deadline = CGuiClock::NowMs() + delay;
        int slop = CDisplay::Instance().Scale(5);
        POINT down = info->ptDown;
        // MSG.pt is in screen coordinates, so the down point is converted once. The ptDown field
        // itself stays in client coordinates for the notification.
        ClientToScreen(info->hwndClient, &down);
        for (;;) {
            MSG msg;
            bool ended = false;
            // Messages are only peeked, so a button-up or other ending message stays queued for
            // the caller's normal handling.
            while (PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) {
                if (msg.message != WM_MOUSEMOVE) {
                    ended = true;
                    break;
                }
                POINT at = msg.pt;
                // With a slop of 5 and the stylus down at (100,100), a move to (104,103) is
                // wobble, while (106,100) ends the gesture.
                if (std::abs(at.x - down.x) > slop || std::abs(at.y - down.y) > slop) {
                    ended = true;
                    break;
                }
                // A small wobble is part of holding: take it out and look on.
                PeekMessage(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
            }
            if (ended)
                return 0;
            if (CGuiClock::NowMs() >= deadline)
                break;
            // After each wait the queue is scanned again and the clock re-checked.
            WaitForInputUntil(deadline);
        }
    }
    // SHRG_RETURNCMD returns the gesture without sending any notification.
    if (info->dwFlags & SHRG_RETURNCMD)
        return GN_CONTEXTMENU;
    // Otherwise the window (or its parent) hears of it as a notification.
    NMRGINFO notice {};
    // With SHRG_NOTIFYPARENT a window with no parent gets no WM_NOTIFY, yet GN_CONTEXTMENU is
    // still returned. hwndFrom is always the client window.
    HWND target = (info->dwFlags & SHRG_NOTIFYPARENT) ? GetParent(info->hwndClient) : info->hwndClient;
    notice.hdr = NMHDR { info->hwndClient, static_cast<UINT_PTR>(GetDlgCtrlID(info->hwndClient)), GN_CONTEXTMENU };
    notice.ptAction = info->ptDown;
    if (target)
        SendMessage(target, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
    return GN_CONTEXTMENU;
}

BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM, SHACTIVATEINFO* info, DWORD)
{
    if (!info || !IsWindow(hwnd))
        return FALSE;
    // On deactivation, focus is remembered only when it lies inside hwnd. On activation, it is
    // restored only if that window is still a live child.
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        info->hwndLastFocus = focus && (focus == hwnd || IsChild(hwnd, focus)) ? focus : nullptr;
        info->fActive = 0;
    } else {
        info->fActive = 1;
        if (info->hwndLastFocus && IsWindow(info->hwndLastFocus) && IsChild(hwnd, info->hwndLastFocus))
            SetFocus(info->hwndLastFocus);
    }
    return TRUE;
}

// Only windows marked full-screen by SHInitDialog are resized, and they get the whole current work
// area. TRUE is returned for any live window, resized or not.
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM, LPARAM, SHACTIVATEINFO*)
{
    if (!IsWindow(hwnd))
        return FALSE;
    bool fills = false;
    {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        auto node = manager.FindLive(hwnd, lock);
        fills = node && node->m_fillsWorkArea;
    }
    if (fills) {
        RECT area = CDisplay::Instance().WorkArea();
        SetWindowPos(hwnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

namespace {

// The input-panel preference control: nothing to show, nothing to do.
LRESULT CALLBACK SipPreferenceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SHOWWINDOW)
        return 0;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}

BOOL SHInitExtraControls()
{
    // Registration runs once per process through the static's initialiser. The class manager's
    // result is discarded, so this always returns TRUE.
    static bool const registered = [] {
        WNDCLASS windowClass {};
        windowClass.lpfnWndProc = SipPreferenceProc;
        windowClass.lpszClassName = WC_SIPPREF;
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        manager.RegisterClass(windowClass, true, lock);
        return true;
    }();
    return registered ? TRUE : FALSE;
}

// The input-panel state is ignored; only the window's validity is reported.
BOOL SHSipPreference(HWND hwnd, SIPSTATE) { return IsWindow(hwnd); }
