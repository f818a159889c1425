// The window messages of a pane besides the system's: what the pane's own
// code, its header bar, the watchers of opened copies and the shell send it.
#pragma once

#include "platform/base/Types.h"

// Reload the current folder with the saved focus and selection.
constexpr UINT kPaneReloadSavedState = 1026;
// Copy a changed temporary file back (lParam: the watcher's record); the
// answer is 1 on success.
constexpr UINT kPaneWriteBack = 1028;
// wParam 1: re-sort by the sort setting; wParam 0: go to the path in lParam.
constexpr UINT kPaneSortOrPath = 1029;
// The shell reported changes in the watched temporary folders.
constexpr UINT kPaneShellChange = 0x8101;
