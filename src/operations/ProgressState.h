// CProgressState: what a worker thread and the progress dialog share while an
// operation runs: the cancel and pause flags, the total and completed byte
// counts, the name shown in the dialog's title and the status line.
//
// The worker writes figures and texts and polls the flags; the dialog's timer
// reads figures and texts and the dialog's keys set the flags. Every access
// takes the lock and holds it only for the copy of one or two fields, so
// neither side ever waits for the other's work.
#pragma once

#include "core/StringBase.h"
#include "platform/base/HResult.h"
#include "platform/system/Synchronization.h"


// The figures of one moment: total (kTotalUnset while unknown) and completed.
struct CProgressFigures {
    UInt64 total;
    UInt64 completed;
};

class CProgressState {
public:
    static constexpr UInt64 kTotalUnset = ~UInt64(0);
    // How long the worker sleeps between two looks at the flags while paused.
    static constexpr DWORD kPausePollMs = 100;

    CProgressState();
    ~CProgressState();
    CProgressState(CProgressState const&) = delete;
    CProgressState& operator=(CProgressState const&) = delete;

    // --- The worker's side --------------------------------------------------------
    // A new total: completed starts again at 0.
    void SetTotal(UInt64 total);
    void SetCompleted(UInt64 completed);
    void SetCurrentName(CWideString const& name);
    void SetStatusText(CWideString const& text);
    bool IsCancelled() const;
    bool IsPaused() const;
    // The worker's cancellation point: E_ABORT as soon as the operation is
    // cancelled (also while paused); while paused it sleeps in short steps and
    // looks again; S_OK while running.
    HRESULT CheckBreak() const;

    // --- The dialog's side --------------------------------------------------------
    CProgressFigures Figures() const;
    CWideString CurrentName() const;
    CWideString StatusText() const;
    void Cancel();
    // Flips the pause flag and answers the new state.
    bool TogglePause();

private:
    mutable CRITICAL_SECTION m_lock;
    bool m_cancelled { false };
    bool m_paused { false };
    UInt64 m_total { kTotalUnset };
    UInt64 m_completed { 0 };
    CWideString m_currentName;
    CWideString m_statusText;
};
