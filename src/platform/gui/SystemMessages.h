// Message numbers the window system uses between its own parts. They lie in
// the range Windows reserves for the system (below WM_USER) where Windows
// defines nothing, so no application message collides with them; DispatchMessage
// handles the ones addressed to application windows itself.
#pragma once

#include "platform/gui/WinDefs.h"

// Posted to a window of another thread that became the foreground window:
// its own thread activates it (activation messages belong to that thread).
constexpr UINT kMsgActivateRequest = 0x03F0;
// Posted to a window that fills the application area when the screen changed
// size: it is resized on its own thread.
constexpr UINT kMsgScreenChanged = 0x03F1;
// Posted to a soft-key bar: press key wParam (0 left, 1 right).
constexpr UINT kMsgSoftKey = 0x03F2;
// Posted to a popup-menu window to close the menu (EndMenu from any thread).
constexpr UINT kMsgEndMenu = 0x03F3;

// Bit 25 of a key message's lParam (reserved on Windows): the character of
// this key arrives separately as WM_CHAR (text input), so TranslateMessage
// makes none.
constexpr LPARAM kKeyTextDelivered = LPARAM(1) << 25;

// GetMessageExtraInfo of a pointer-down that the display recognised as
// tap-and-hold (a right click or a held stylus).
constexpr LPARAM kExtraInfoHold = 0x4B484F4C;
