// Opening the display, and driving it from tests and scripts.
//
// A program parses the display options from its command line (--backend
// sdl|headless, --screen WxH@DPI; KELBRA_BACKEND chooses the backend when the
// command line does not), opens the display, and runs its windows. Without a
// display, OpenDisplay explains that and names the headless options.
//
// The injection functions feed input as the user would give it (through the
// same routing as the SDL backend's events) and work with either backend;
// they may be called from any thread.
#pragma once

#include "platform/gui/Surface.h"
#include "platform/gui/WinDefs.h"

#include <string>
#include <vector>

enum class DisplayBackendKind { Sdl, Headless };

struct CDisplayOptions {
    DisplayBackendKind m_backend = DisplayBackendKind::Sdl;
    int m_width = 480;
    int m_height = 640;
    int m_dpi = 192;
    // Manual clock (tests): timers move only when the clock is advanced.
    bool m_manualClock = false;
};

// Takes the display options out of the arguments (argv[0] excluded); the
// others are returned in rest. False with a message for a bad option.
bool ParseDisplayOptions(const std::vector<std::string>& arguments, CDisplayOptions& options,
                         std::vector<std::string>& rest, std::string& error);
// The options' description for a program's usage text.
std::string DisplayOptionsHelp();
bool OpenDisplay(const CDisplayOptions& options, std::string& error);
// Closes every window, forgets every class the program registered and stops
// the backend, so that the display can be opened afresh.
void CloseDisplay();
const char* DisplayBackendName();
// Gives the screen a new size at the same resolution (the desktop window was
// resized, or a test turns the device): windows that fill the application
// area follow, and every top-level window gets WM_SETTINGCHANGE.
bool ResizeScreen(int width, int height);

// --- Input injection -------------------------------------------------------------
void InjectPointerDown(int x, int y);
void InjectPointerMove(int x, int y);
void InjectPointerUp(int x, int y);
// A pointer-down and -up at the same point.
void InjectTap(int x, int y);
// Tap-and-hold: a press the display recognised as held, then the release.
void InjectHold(int x, int y);
void InjectKeyDown(UINT virtualKey);
void InjectKeyUp(UINT virtualKey);
void InjectKey(UINT virtualKey);
void InjectChar(wchar_t character);
// Typed text, as an input method delivers it (one WM_CHAR per character).
void InjectText(const wchar_t* text);
// Soft key 0 (left) or 1 (right) of the foreground window (F1 / F2).
void InjectSoftKey(int index);

// --- Observation -------------------------------------------------------------------
// Waits until the thread idles in a message loop with nothing left to handle.
bool WaitForThreadIdle(DWORD threadId, unsigned timeoutMs);
// Waits until every thread that has windows idles so (a dialog opened by a
// worker thread too), with no message sent between threads left unanswered.
bool WaitForAllThreadsIdle(unsigned timeoutMs);
CSurface CopyScreen();
COLORREF ScreenPixel(int x, int y);
bool SaveScreenshot(const std::string& path);
