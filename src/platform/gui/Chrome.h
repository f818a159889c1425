// CChrome: the shell's title strip across the top of the screen. It shows the
// title of the foreground window and, when that window asks for one
// (WS_EX_CAPTIONOKBTN, a full-screen dialog), an OK button that sends it IDOK.
// The window system draws it; it is no window of any thread. When the
// foreground changes it also shows the soft-key bar of the new foreground
// window and hides the others.
#pragma once

#include "platform/gui/WindowManager.h"

class CChrome {
public:
    static CChrome& Instance();

    bool Contains(POINT point) const;
    RECT OkButtonRect() const;
    // Repaints the strip and re-shows soft-key bars; called by the window
    // manager (lock held) whenever the foreground window or its title changes.
    void Update(const WindowLock& lock);
    void Tap(POINT point, const WindowLock& lock);

private:
    CChrome() = default;
    void Paint(const WindowLock& lock);
};
