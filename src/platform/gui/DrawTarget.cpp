// Locking for drawing calls.
#include "platform/gui/DrawTarget.h"

#include "platform/gui/Display.h"

// A source handle that fails to resolve empties the whole target, so it tests false; the screen
// lock is held when either context draws on or reads from the screen.
CDrawTarget::CDrawTarget(HDC hdc, HDC source)
    : m_context(FindDeviceContext(hdc))
{
    if (!m_context)
        return;
    if (source) {
        m_source = FindDeviceContext(source);
        if (!m_source) {
            m_context.reset();
            return;
        }
    }
    m_drawsOnScreen = m_context->DrawsOnScreen();
    if (m_drawsOnScreen || (m_source && m_source->DrawsOnScreen()))
        m_screenLock = std::unique_lock(CDisplay::Instance().ScreenMutex());
}

CDrawTarget::~CDrawTarget()
{
    // Only drawing onto the screen counts as a change; the mark happens while the screen lock
    // member is still held.
    if (m_drawsOnScreen)
        CDisplay::Instance().MarkChanged();
}
