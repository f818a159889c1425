// SetTimer and KillTimer. A timer belongs to the queue of the thread that set
// it; the queue makes WM_TIMER when one is due (MessageQueue.cpp), on the
// window system's clock (GuiClock.h).
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/GuiClock.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

#include <algorithm>

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto queue = manager.CurrentQueue(lock);
    if (hwnd) {
        auto node = manager.FindOrFail(hwnd, lock);
        if (!node)
            return 0;
        if (node->m_queue != queue) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    } else {
        // Thread timers get an id of their own unless an existing one is reset.
        bool exists = std::any_of(queue->m_timers.begin(), queue->m_timers.end(),
                                  [&](const CTimer& timer) { return !timer.m_hwnd && timer.m_id == id; });
        if (!exists || id == 0) {
            static UINT_PTR nextThreadTimer = 0x7F00;
            id = ++nextThreadTimer;
        }
    }
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, 0x7FFFFFFF);
    std::uint64_t due = CGuiClock::NowMs() + elapse;
    auto it = std::find_if(queue->m_timers.begin(), queue->m_timers.end(),
                           [&](const CTimer& timer) { return timer.m_hwnd == hwnd && timer.m_id == id; });
    if (it != queue->m_timers.end()) {
        it->m_period = elapse;
        it->m_due = due;
        it->m_procedure = procedure;
    } else {
        queue->m_timers.push_back(CTimer { hwnd, id, elapse, due, procedure });
    }
    manager.Wake(*queue, lock);
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto queue = manager.CurrentQueue(lock);
    auto it = std::find_if(queue->m_timers.begin(), queue->m_timers.end(),
                           [&](const CTimer& timer) { return timer.m_hwnd == hwnd && timer.m_id == id; });
    if (it == queue->m_timers.end())
        return FALSE;
    queue->m_timers.erase(it);
    return TRUE;
}
