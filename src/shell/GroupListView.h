// CGroupListView: the window class behind the home, password manager and
// options views, a list of large two-line rows that send their command to the
// main window when tapped.
//
// FIXME: the rows, their painting, taps, keys and scrolling arrive with the
// grouped command list; until then the view is an empty white panel under its
// class name, and the main frame already creates, places, shows and destroys
// it like the finished view.
#pragma once

#include "shell/Window.h"

class CGroupListView : public CWindow {
public:
    bool OnPaint(WPARAM wParam, LPARAM lParam) override;
    bool OnEraseBackground(HDC hdc) override;
    bool OnKeyDown(UINT virtualKey, LPARAM lParam) override;
};
