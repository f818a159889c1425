// Window texts: setting them from the string table (LoadResString is in
// resources/StringTable.h) and reading them.
#pragma once

#include "platform/gui/WinUser.h"
#include "resources/StringTable.h"

#include <span>

struct CControlText {
    int controlId;
    UINT stringId;
};

// Sets the window's text to string `stringId`.
BOOL SetWindowTextFromResource(HWND hwnd, UINT stringId);
// Sets the text of each listed child control of `parent`.
void SetControlTextsFromResource(HWND parent, std::span<const CControlText> texts);
// The whole text of a window or control, built at its final size.
CWideString WindowTextOf(HWND hwnd);
