// The Pocket PC look of the program's dialogs: full screen with the OK button
// in the title strip, and two soft keys from a menu-bar resource whose
// popups the dialog fills when they open.
#pragma once

#include "platform/gui/WinUser.h"

#include <initializer_list>

// Makes `dialog` full screen with the title's OK button and gives it the soft
// keys of menu-bar resource `menuBarId`: the left key without text, the right
// one with string `rightTextId`. Answers the bar, or null when it could not be
// made.
HWND InitDialogSoftKeys(HWND dialog, UINT menuBarId, UINT rightTextId);

// For WM_INITMENUPOPUP: when `menu` is the popup of the bar's key
// `popupCommand`, empties it and answers true; the dialog then appends its
// entries.
bool ClearSoftKeyPopup(HWND bar, HMENU menu, UINT popupCommand);

// An entry of a key's popup: its command and the string of its text.
struct CPopupEntry {
    UINT command;
    UINT textId;
};
// For WM_INITMENUPOPUP: when `menu` is the popup of the bar's key
// `popupCommand`, replaces its entries by `entries` and answers true.
bool FillSoftKeyPopup(HWND bar, HMENU menu, UINT popupCommand, std::initializer_list<CPopupEntry> entries);
