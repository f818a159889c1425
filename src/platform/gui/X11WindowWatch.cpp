// The X11 window watch. Xlib's error handler is one for the whole process, so
// the watched window and what is known about it live in atomics the handler
// reads; one SDL window is watched at a time.
#include "platform/gui/X11WindowWatch.h"

#include <SDL_syswm.h>

#include <atomic>

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

std::atomic<unsigned long> g_watched { 0 };
std::atomic<bool> g_gone { false };
XErrorHandler g_previous = nullptr;

// An error about the watched window means it no longer exists (nothing
// else makes requests to it fail); the request is dropped. Every other
// error goes where it went before.
int OnXError(Display* display, XErrorEvent* error)
{
    unsigned long const watched = g_watched.load();
    bool const aboutWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (watched != 0 && error->resourceid == watched && aboutWindow) {
        g_gone.store(true);
        return 0;
    }
    return g_previous ? g_previous(display, error) : 0;
}

}

CX11WindowWatch::CX11WindowWatch()
{
    g_gone.store(false);
    g_watched.store(0);
    g_previous = XSetErrorHandler(OnXError);
}

CX11WindowWatch::~CX11WindowWatch()
{
    XSetErrorHandler(g_previous);
    g_previous = nullptr;
    g_watched.store(0);
}

void CX11WindowWatch::Watch(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    m_active = true;
    g_watched.store(info.info.x11.window);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void CX11WindowWatch::Notice(const SDL_Event& event)
{
    if (!m_active || event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    XEvent const& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == g_watched.load())
        g_gone.store(true);
}

bool CX11WindowWatch::Gone() const { return m_active && g_gone.load(); }

#else

CX11WindowWatch::CX11WindowWatch() = default;

CX11WindowWatch::~CX11WindowWatch() = default;

void CX11WindowWatch::Watch(SDL_Window*) {}

void CX11WindowWatch::Notice(const SDL_Event&) {}

bool CX11WindowWatch::Gone() const { return false; }

#endif
