// The white panel a view shows while its content has not arrived, with an
// optional grey caption in its top left corner, and the keys such a view
// passes on (Left and Right switch views).
#pragma once

#include "core/StringBase.h"
#include "platform/gui/WinUser.h"

void PaintEmptyPanel(HWND hwnd, CWideString const& caption);
// Left and Right go to the main window as key-down; true when passed on.
bool ForwardViewSwitchKey(UINT virtualKey, LPARAM lParam);
