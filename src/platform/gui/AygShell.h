// The Pocket PC shell pieces of the platform: the menu bar (two soft keys at
// the bottom of the screen, made from a menu-bar resource or in code),
// full-screen dialogs with an OK button in the title strip, tap-and-hold
// recognition, the activation and setting-change helpers, and the input panel
// (accepted; this screen has none).
#pragma once

#include "platform/gui/UserConstants.h"

#include <span>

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

// --- Menu bars from menu-bar resources ----------------------------------------------
// A menu-bar resource: two soft keys, each with its command id, the string-table
// id of its text (0: no text) and, for a key that opens a popup, the popup's
// items (command id and string id; a command of 0 is a separator). The command
// id of a popup key names the key (TB_SETBUTTONINFO, SHCMBM_GETSUBMENU); the
// owner gets WM_INITMENUPOPUP for the popup before it opens.
struct CMenuBarItem {
    UINT m_command;
    UINT m_textId;
};

struct CMenuBarKey {
    UINT m_command;
    UINT m_textId;
    bool m_popup = false;
    std::span<const CMenuBarItem> m_items = {};
};

struct CMenuBarResource {
    UINT m_id;
    CMenuBarKey m_left;
    CMenuBarKey m_right;
};

// Registers menu-bar resources by id; the tables must live as long as the program.
void RegisterMenuBarResources(std::span<const CMenuBarResource> resources);

constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
constexpr DWORD SHCMBF_HIDDEN = 0x0002;
constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;
constexpr DWORD SHCMBF_COLORBK = 0x0008;
constexpr DWORD SHCMBF_HMENU = 0x0010;

struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;
    COLORREF clrBk;
};

// Creates the menu bar of a top-level window from the menu-bar resource
// nToolBarId (or an empty bar with SHCMBF_EMPTYBAR); hwndMB receives it.
// FALSE when the window or the resource is missing.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
HWND SHFindMenuBar(HWND owner);

// Messages to a menu bar. TB_SETBUTTONINFO / TB_GETBUTTONINFO address a key by
// its command id (or by its index 0 or 1 with TBIF_BYINDEX).
constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
constexpr UINT TB_GETBUTTONINFO = WM_USER + 63;
constexpr UINT TB_SETBUTTONINFO = WM_USER + 64;
constexpr UINT SHCMBM_GETSUBMENU = WM_USER + 401;
constexpr UINT SHCMBM_GETMENU = WM_USER + 402;
constexpr UINT SHCMBM_OVERRIDEKEY = WM_USER + 403;

constexpr DWORD TBIF_IMAGE = 0x00000001;
constexpr DWORD TBIF_TEXT = 0x00000002;
constexpr DWORD TBIF_STATE = 0x00000004;
constexpr DWORD TBIF_STYLE = 0x00000008;
constexpr DWORD TBIF_LPARAM = 0x00000010;
constexpr DWORD TBIF_COMMAND = 0x00000020;
constexpr DWORD TBIF_SIZE = 0x00000040;
constexpr DWORD TBIF_BYINDEX = 0x80000000;
constexpr BYTE TBSTATE_ENABLED = 0x04;

struct TBBUTTONINFO {
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    DWORD_PTR lParam;
    LPWSTR pszText;
    int cchText;
};

// SHCMBM_OVERRIDEKEY: lParam MAKELPARAM(mask, value) of these flags. With
// SHMBOF_NOTIFY the Back key (VK_TBACK, Escape on a keyboard) reaches the
// bar's owner as WM_HOTKEY (lParam MAKELPARAM(modifiers, VK_TBACK), MOD_KEYUP
// on release); with SHMBOF_NODEFAULT the focus window no longer gets it.
constexpr UINT SHMBOF_NODEFAULT = 0x00000001;
constexpr UINT SHMBOF_NOTIFY = 0x00000002;
constexpr UINT MOD_KEYUP = 0x1000;

// --- Full-screen dialogs -------------------------------------------------------------
constexpr DWORD SHIDIM_FLAGS = 0x0001;
constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
constexpr DWORD SHIDIF_EMPTYMENU = 0x0008;
constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;

struct SHINITDLGINFO {
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};

// SHIDIF_DONEBUTTON puts the OK button in the title strip; the sizing flags
// make the window fill the application area (above the soft-key strip with
// SHIDIF_SIZEDLG, the whole area otherwise) and follow it; SHIDIF_EMPTYMENU
// gives the dialog an empty menu bar.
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

// The notification of a recognised gesture (WM_NOTIFY with code
// GN_CONTEXTMENU): where it happened, in the client coordinates of the window
// that saw it, and which item of that window it concerns (controls that have
// items say which; 0 otherwise).
struct NMRGINFO {
    NMHDR hdr;
    POINT ptAction;
    DWORD dwItemSpec;
};

// Called on a pointer-down: answers GN_CONTEXTMENU when the press turns out to
// be a tap-and-hold (the stylus stays down and still for the hold time, or the
// display reported a hold, such as a right click), else 0 as soon as the
// stylus lifts or moves away. The pointer messages stay in the queue.
DWORD SHRecognizeGesture(SHRGINFO* info);
// The hold time of tap-and-hold, in milliseconds.
constexpr UINT kTapAndHoldMs = 600;

// --- Activation, setting changes, extra controls, input panel ---------------------------
struct SHACTIVATEINFO {
    DWORD cbSize;
    HWND hwndLastFocus;
    UINT fSipUp : 1;
    UINT fSipOnDeactivation : 1;
    UINT fActive : 1;
    UINT fReserved : 29;
};

// WM_ACTIVATE: remembers the focus when the window goes inactive and gives it
// back when it becomes active again. WM_SETTINGCHANGE: a window that fills the
// application area follows it. Both answer TRUE.
BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info, DWORD flags);
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info);
// Registers the shell's extra control classes: "SIPPREF", the input-panel
// preference control that dialog templates may hold (a hidden control here).
BOOL SHInitExtraControls();
inline constexpr wchar_t WC_SIPPREF[] = L"SIPPREF";

enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };
// The input panel: accepted and answered TRUE; there is none to raise here.
BOOL SHSipPreference(HWND hwnd, SIPSTATE state);
