// Dispatch of the command ids that arrive at the main window: pane commands
// go to the current pane (pane 2 when no pane is shown), commands between the
// panes to the main frame, and every other id through one table to its
// handler; an id that is in none of them is ignored.
#pragma once

#include "platform/gui/WinUser.h"

// True when the command was taken by a pane, the frame or a table handler.
bool DispatchCommand(HWND mainWindow, UINT id);

bool IsPaneCommand(UINT id);
bool IsFrameCommand(UINT id);
// The table's range that holds `id`, for tests: true when the table knows it.
bool IsTableCommand(UINT id);
