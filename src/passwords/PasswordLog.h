// Messages of the password manager: its message boxes and log lines. Log
// lines are written only while the main window exists.
#pragma once

#include "core/StringBase.h"
#include "platform/gui/WinUser.h"

// Logs string `stringId` at `level`.
void LogPasswordMessage(int level, UINT stringId);
// Shows string `stringId` in a message box over `owner` with `title` and
// `type` and answers the button chosen; with a log level, the text also goes
// to the log at that level.
int ShowPasswordMessage(HWND owner, UINT stringId, const wchar_t* title, UINT type, int logLevel = -1);

// Tells the user that the store could not be written or deleted (a failed
// save leaves the old file whole), with the system's reason, and logs it.
void ReportStoreFailure(HWND owner, CWideString const& path, DWORD error);
