// CDisplay: the emulated Pocket PC screen. It owns the screen's pixels (one
// surface shared by the windows of every thread), its size and resolution,
// the layout of the shell chrome (title strip at the top, soft-key strip at
// the bottom) and the display backend that shows the pixels or stands in for
// a display in tests.
//
// Locking: the screen lock guards the pixels. Window drawing takes it for each
// drawing call; the backend takes it to copy the pixels out. Lock order is
// window manager lock, then screen lock.
#pragma once

#include "platform/gui/Region.h"
#include "platform/gui/Surface.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class IDisplayBackend;

class CDisplay {
public:
    static CDisplay& Instance();

    // Makes the screen width × height pixels at dpi dots per inch, clears it to
    // the desktop and re-lays out every window that fills the application area.
    void Configure(int width, int height, int dpi);

    int Width() const { return m_width.load(); }
    int Height() const { return m_height.load(); }
    int Dpi() const { return m_dpi.load(); }
    // n pixels at 96 dpi scaled to the screen: (n × dpi + 48) / 96.
    int Scale(int n) const { return (n * Dpi() + 48) / 96; }

    RECT ScreenRect() const { return RECT { 0, 0, Width(), Height() }; }
    RECT TitleBarRect() const;
    RECT SoftKeyBarRect() const;
    // Where top-level windows live: everything below the title strip.
    RECT WorkArea() const;
    // The area above the soft-key strip, for windows that keep clear of it.
    RECT AreaAboveSoftKeys() const;

    std::mutex& ScreenMutex() { return m_screenMutex; }
    // Guarded by ScreenMutex.
    CSurface& Screen() { return m_screen; }
    // Paints the desktop (no window) into the part of the screen region below
    // the title strip. Call with the screen lock held.
    void PaintDesktop(const CRegion& screenRegion);

    // Counts changes of the pixels so the backend presents only when needed.
    void MarkChanged();
    std::uint64_t ChangeCount() const { return m_changes.load(); }

    void SetBackend(std::shared_ptr<IDisplayBackend> backend);
    std::shared_ptr<IDisplayBackend> Backend() const;

private:
    CDisplay();

    std::atomic<int> m_width { 480 };
    std::atomic<int> m_height { 640 };
    std::atomic<int> m_dpi { 192 };
    std::mutex m_screenMutex;
    CSurface m_screen;
    std::atomic<std::uint64_t> m_changes { 0 };
    mutable std::mutex m_backendMutex;
    std::shared_ptr<IDisplayBackend> m_backend;
};
