// The screen, its layout and the desktop behind all windows.
#include "platform/gui/Display.h"

#include "platform/gui/DisplayBackend.h"
#include "platform/gui/SystemColors.h"
#include "platform/gui/SystemMessages.h"
#include "platform/gui/UserConstants.h"
#include "platform/gui/WindowManager.h"

#include <algorithm>

namespace {

// Heights of the title strip and the soft-key strip at 96 dpi, as on a Pocket PC.
constexpr int kTitleBarHeight = 26;
constexpr int kSoftKeyBarHeight = 26;

}

CDisplay& CDisplay::Instance()
{
    static CDisplay display;
    return display;
}

CDisplay::CDisplay()
    : m_screen(480, 640)
{
}

RECT CDisplay::TitleBarRect() const { return RECT { 0, 0, Width(), std::min(Height(), Scale(kTitleBarHeight)) }; }

RECT CDisplay::SoftKeyBarRect() const
{
    int top = std::max(TitleBarRect().bottom, Height() - Scale(kSoftKeyBarHeight));
    return RECT { 0, top, Width(), Height() };
}

RECT CDisplay::WorkArea() const { return RECT { 0, TitleBarRect().bottom, Width(), Height() }; }

RECT CDisplay::AreaAboveSoftKeys() const { return RECT { 0, TitleBarRect().bottom, Width(), SoftKeyBarRect().top }; }

void CDisplay::PaintDesktop(const CRegion& screenRegion)
{
    // The application area is white; the soft-key strip shows an empty bar
    // until a window puts its soft keys there.
    RECT work = WorkArea();
    RECT keys = SoftKeyBarRect();
    Pixel white = PixelFromColor(CSystemColors::Get(COLOR_WINDOW));
    Pixel bar = PixelFromColor(CSystemColors::Get(COLOR_MENUBAR));
    Pixel line = PixelFromColor(CSystemColors::Get(COLOR_BTNSHADOW));
    CRegion area = screenRegion.Intersected(work).Intersected(m_screen.Bounds());
    for (const RECT& rect : area.Rects()) {
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            Pixel color = y < keys.top ? white : (y == keys.top ? line : bar);
            Pixel* row = m_screen.Row(y);
            std::fill(row + rect.left, row + rect.right, color);
        }
    }
}

void CDisplay::MarkChanged() { m_changes.fetch_add(1); }

void CDisplay::Configure(int width, int height, int dpi)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    {
        std::lock_guard screenLock(m_screenMutex);
        m_width.store(width);
        m_height.store(height);
        m_dpi.store(dpi);
        m_screen.Resize(width, height);
    }
    // Windows that fill the application area follow it, each on its thread,
    // and every top-level window hears that the screen changed.
    for (auto& top : manager.TopLevel()) {
        for (UINT message : { kMsgScreenChanged, static_cast<UINT>(WM_SETTINGCHANGE) }) {
            CQueuedMessage entry;
            entry.m_msg = MSG { top->m_handle, message, 0, 0, 0, {} };
            top->m_queue->m_posted.push_back(entry);
        }
        manager.Wake(*top->m_queue, lock);
    }
    manager.InvalidateEverything(lock);
}

void CDisplay::SetBackend(std::shared_ptr<IDisplayBackend> backend)
{
    std::shared_ptr<IDisplayBackend> old;
    {
        std::lock_guard lock(m_backendMutex);
        old = std::move(m_backend);
        m_backend = std::move(backend);
    }
    if (old)
        old->Stop();
}

std::shared_ptr<IDisplayBackend> CDisplay::Backend() const
{
    std::lock_guard lock(m_backendMutex);
    return m_backend;
}
