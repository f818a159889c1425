// The shared figures, texts and flags of a running operation.
#include "operations/ProgressState.h"

#include "platform/system/Threads.h"

// The lock lives as long as the object, which cannot be copied.
CProgressState::CProgressState() { InitializeCriticalSection(&m_lock); }

CProgressState::~CProgressState() { DeleteCriticalSection(&m_lock); }

// Both fields change under one lock, so Figures never pairs a new total with the old count.
void CProgressState::SetTotal(UInt64 total)
{
    CCriticalSectionLock lock(m_lock);
    m_completed = 0;
    m_total = total;
}

void CProgressState::SetCompleted(UInt64 completed)
{
    CCriticalSectionLock lock(m_lock);
    m_completed = completed;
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

// The flags are copied under the lock and the sleep runs outside it, so the dialog can set them
// meanwhile; cancel is checked before pause, so a cancel ends a pause within about kPausePollMs.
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

// One lock for both fields gives a consistent pair.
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

// Nothing clears the flag again.
void CProgressState::Cancel()
{
    CCriticalSectionLock lock(m_lock);
    m_cancelled = true;
}

// Flip and read happen under one lock, so two callers each get the state they set.
bool CProgressState::TogglePause()
{
    CCriticalSectionLock lock(m_lock);
    m_paused = !m_paused;
    return m_paused;
}
