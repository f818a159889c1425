// The Pocket PC shell pieces of the platform: the soft-key bar at the bottom
// of the screen, full-screen dialogs with an OK button in the title strip, and
// tap-and-hold recognition.
#pragma once

#include "platform/gui/UserConstants.h"

// --- Soft-key bar ----------------------------------------------------------------
// One key of the bar: its text and either the command sent to the owner as
// WM_COMMAND (wParam = command, lParam = the bar) or a popup menu it opens
// above the key (the owner gets WM_INITMENUPOPUP first and the chosen
// command as WM_COMMAND). The bar owns the popup from then on and destroys it
// with itself.
struct SOFTKEYINFO {
    LPCWSTR text;
    UINT command;
    HMENU popup;
};

// Creates the soft-key bar of a top-level window. It shows at the bottom of
// the screen whenever its owner is the foreground window; F1 and F2 press its
// keys. Returns the bar's window, which the owner destroys (DestroyWindow) or
// which goes away with the owner.
HWND CreateSoftKeyBar(HWND owner, const SOFTKEYINFO* left, const SOFTKEYINFO* right);
HWND GetSoftKeyBar(HWND owner);
BOOL SetSoftKey(HWND bar, int index, const SOFTKEYINFO* key);
BOOL SetSoftKeyText(HWND bar, int index, LPCWSTR text);
BOOL EnableSoftKey(HWND bar, int index, BOOL enable);
HMENU GetSoftKeyMenu(HWND bar, int index);

// --- Full-screen dialogs -------------------------------------------------------------
constexpr DWORD SHIDIM_FLAGS = 0x0001;
constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};

// SHIDIF_DONEBUTTON puts the OK button in the title strip; the sizing flags
// make the window fill the application area (above the soft-key strip with
// SHIDIF_SIZEDLG, the whole area otherwise) and follow it.
BOOL SHInitDialog(SHINITDLGINFO* info);

// --- Tap-and-hold --------------------------------------------------------------------
constexpr DWORD SHRG_RETURNCMD = 0x0001;
constexpr DWORD SHRG_NOTIFYPARENT = 0x0002;
constexpr DWORD SHRG_LONGDELAY = 0x0008;
constexpr DWORD GN_CONTEXTMENU = 1000;

struct SHRGINFO {
    DWORD cbSize;
    HWND hwndClient;
    POINT ptDown;
    DWORD dwFlags;
};

// Called on a pointer-down: answers GN_CONTEXTMENU when the press turns out to
// be a tap-and-hold (the stylus stays down and still for the hold time, or the
// display reported a hold, such as a right click), else 0 as soon as the
// stylus lifts or moves away. The pointer messages stay in the queue.
DWORD SHRecognizeGesture(SHRGINFO* info);
// The hold time of tap-and-hold, in milliseconds.
constexpr UINT kTapAndHoldMs = 600;
