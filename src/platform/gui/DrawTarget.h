// CDrawTarget: the scope of one drawing call. It finds the device context (and
// a source context for blits), holds the screen lock while either of them
// draws on or reads from the screen, and tells the display afterwards that the
// screen changed, so the backend presents it.
#pragma once

#include "platform/gui/DeviceContext.h"

#include <memory>
#include <mutex>

class CDrawTarget {
public:
    explicit CDrawTarget(HDC hdc, HDC source = nullptr);
    ~CDrawTarget();
    CDrawTarget(const CDrawTarget&) = delete;
    CDrawTarget& operator=(const CDrawTarget&) = delete;

    explicit operator bool() const { return m_context != nullptr; }
    bool HasSource() const { return m_source != nullptr; }
    CDeviceContext& Context() { return *m_context; }
    CDeviceContext& Source() { return *m_source; }
    CSurface& Surface() { return m_context->Target(); }
    const CRegion& Clip() { return m_context->EffectiveClip(); }

private:
    std::shared_ptr<CDeviceContext> m_context;
    std::shared_ptr<CDeviceContext> m_source;
    std::unique_lock<std::mutex> m_screenLock;
    bool m_drawsOnScreen = false;
};
