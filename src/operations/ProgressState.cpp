// The shared figures, texts and flags of a running operation.
#include "operations/ProgressState.h"

#include "platform/system/Threads.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex g_observerLock;
CProgressState::FigureObserver g_observer;
// Lets the worker skip the observer's lock when none is set (always, outside tests).
std::atomic<bool> g_observerSet { false };

}

CProgressState::CProgressState() { InitializeCriticalSection(&m_lock); }

CProgressState::~CProgressState() { DeleteCriticalSection(&m_lock); }

void CProgressState::SetTotal(UInt64 total)
{
    CCriticalSectionLock lock(m_lock);
    m_completed = 0;
    m_total = total;
    Notify();
}

void CProgressState::SetCompleted(UInt64 completed)
{
    CCriticalSectionLock lock(m_lock);
    m_completed = completed;
    Notify();
}

void CProgressState::SetCurrentName(CWideString const& name)
{
    CCriticalSectionLock lock(m_lock);
    m_currentName = name;
}

void CProgressState::SetStatusText(CWideString const& text)
{
    CCriticalSectionLock lock(m_lock);
    m_statusText = text;
}

bool CProgressState::IsCancelled() const
{
    CCriticalSectionLock lock(m_lock);
    return m_cancelled;
}

bool CProgressState::IsPaused() const
{
    CCriticalSectionLock lock(m_lock);
    return m_paused;
}

HRESULT CProgressState::CheckBreak() const
{
    for (;;) {
        bool cancelled = false;
        bool paused = false;
        {
            CCriticalSectionLock lock(m_lock);
            cancelled = m_cancelled;
            paused = m_paused;
        }
        if (cancelled)
            return E_ABORT;
        if (!paused)
            return S_OK;
        Sleep(kPausePollMs);
    }
}

CProgressFigures CProgressState::Figures() const
{
    CCriticalSectionLock lock(m_lock);
    return { m_total, m_completed };
}

CWideString CProgressState::CurrentName() const
{
    CCriticalSectionLock lock(m_lock);
    return m_currentName;
}

CWideString CProgressState::StatusText() const
{
    CCriticalSectionLock lock(m_lock);
    return m_statusText;
}

void CProgressState::Cancel()
{
    CCriticalSectionLock lock(m_lock);
    m_cancelled = true;
}

bool CProgressState::TogglePause()
{
    CCriticalSectionLock lock(m_lock);
    m_paused = !m_paused;
    return m_paused;
}

void CProgressState::SetFigureObserverForTesting(FigureObserver observer)
{
    std::lock_guard lock(g_observerLock);
    g_observer = std::move(observer);
    g_observerSet = static_cast<bool>(g_observer);
}

void CProgressState::Notify() const
{
    if (!g_observerSet.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(g_observerLock);
    if (g_observer)
        g_observer({ m_total, m_completed });
}
