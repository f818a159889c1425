// CX11WindowWatch: keeps an eye on the X11 window behind the SDL desktop
// window. Another program may destroy that window outright (a window manager's
// "destroy", `xdotool windowclose`); the watch then tells the display thread,
// which closes the program as closing the window would, and keeps Xlib from
// ending the whole process over the requests SDL still makes to the window
// that is gone. Under any other video driver it watches nothing.
//
// The watch is made before SDL starts and ends after SDL has quit: SDL keeps
// the error handler it found and hands every error on to it, also while it
// closes its connections.
#pragma once

#include <SDL.h>

class CX11WindowWatch {
public:
    CX11WindowWatch();
    ~CX11WindowWatch();
    CX11WindowWatch(const CX11WindowWatch&) = delete;
    CX11WindowWatch& operator=(const CX11WindowWatch&) = delete;

    // Watches the window, and asks SDL for the window system's events it
    // does not handle itself.
    void Watch(SDL_Window* window);
    // Looks at each event for the window's destruction.
    void Notice(const SDL_Event& event);
    // Whether the window is known to be gone (nothing more is drawn into it).
    bool Gone() const;

private:
    bool m_active = false;
};
