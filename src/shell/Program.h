// The program's start, message loop and end, and its process-wide values:
// the instance handle, the main window (the owner of the program's message
// boxes) and its menu bar.
//
// Start: one instance per user. A second start hands its command line (a
// quoted path) to the running instance, which brings itself forward and opens
// the path in pane 1, and ends. Otherwise the settings are loaded, the theme
// fonts and shared image lists built, and the main window created with its
// menu bar, the main frame and the six views.
#pragma once

#include "core/StringBase.h"
#include "platform/gui/WinUser.h"

#include <string>

HINSTANCE ProgramInstance();
HWND MainWindowHandle();
HWND MenuBarHandle();
// The Menu popup of the right soft key (command 40003), or null.
HMENU MenuPopup();
// The text of the menu bar's left soft key.
void SetLeftSoftKeyText(const wchar_t* text);

enum class StartResult {
    Running,        // this process shows the main window
    HandedOver,     // another instance runs and has the command line
    Failed,         // the main window could not be made
};

// Hands the command line to a running instance; false when none runs.
bool HandToRunningInstance(std::wstring const& commandLine);
// The start-up sequence. `commandLine` is the text after the program name.
StartResult InitialiseProgram(HINSTANCE instance, std::wstring const& commandLine, int showCommand);
// The message loop with accelerator translation; the quit code.
int RunMessageLoop();
// Releases what the start made (the frame object, the instance channel).
void EndProgram();

// Records the current view and the panes' folders, leaves every open archive
// level and saves the settings; then, with `close`, closes the main window.
void SaveSession(HWND mainWindow, bool close);

// The main window's class name ("KELBRA") and title ("Kelbra"), strings 2 and 1.
CWideString MainWindowClassName();
CWideString MainWindowTitle();
