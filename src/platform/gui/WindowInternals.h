// Helpers shared by the files that implement the window functions; not for
// use outside the window system.
#pragma once

#include "platform/gui/WindowManager.h"

constexpr DWORD kErrorCannotFindWindowClass = 1407;
constexpr DWORD kErrorInvalidIndex = 1413;
constexpr DWORD kErrorInvalidThreadId = 1444;
constexpr DWORD kErrorInvalidMenuHandle = 1401;
constexpr DWORD kErrorWindowOfOtherThread = 1408;

// The client rectangle, relative to the window's corner, for a window of that
// size and style: a border or client edge takes one pixel on each side.
RECT ComputeClientRect(DWORD style, DWORD exStyle, int width, int height);

// Calls a window procedure on the calling thread (which must own the window).
LRESULT CallProcedure(const NodePtr& node, UINT message, WPARAM wParam, LPARAM lParam);

// Chooses and activates the next window when the active window of a thread
// goes away or hides: its owner when it can take it, else the topmost
// visible, enabled top-level window of the thread.
void ActivateNextWindow(HWND leaving);

// Brings a top-level window to the top of the z-order (lock held) and
// repaints what it uncovered.
void RaiseTopLevel(CWindowNode& node, const WindowLock& lock);

// Sets the foreground window (lock held) and lets the chrome follow.
void SetForegroundLocked(HWND hwnd, const WindowLock& lock);

// Creates the device context of a window (BeginPaint, GetDC): drawing goes to
// the screen at the origin, clipped to the screen region.
HDC CreateScreenDC(HWND hwnd, POINT origin, const CRegion& clip);

// Validates a window's update region after a WM_PAINT that did not call
// BeginPaint, so the window does not get WM_PAINT forever.
void FinishPaintMessage(HWND hwnd);

// Waits until the calling thread has input queued or the window-system clock
// reaches deadlineMs, handling messages sent from other threads meanwhile.
void WaitForInputUntil(std::uint64_t deadlineMs);

// The rectangle of a window's scroll bar (SB_HORZ or SB_VERT), relative to
// the window's corner; empty when the window shows none.
RECT WindowScrollBarRect(const CWindowNode& node, int bar);
// Draws the window's scroll bars when they are dirty (before its WM_PAINT).
void PaintDirtyScrollBars(HWND hwnd);
// Runs the stylus on a window's scroll bar until it lifts, sending
// WM_VSCROLL or WM_HSCROLL (DefWindowProc of WM_NCLBUTTONDOWN).
void TrackWindowScrollBar(HWND hwnd, int bar, POINT screen);
