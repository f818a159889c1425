// The progress dialog's timer work.
#include "operations/ProgressDisplay.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <mutex>

namespace {

using Wide = unsigned __int128;

// The largest bar value, the top of a signed 32-bit range.
constexpr UInt64 kBarLimit = 0x7FFFFFFF;

// One observer for all displays, set and called under the mutex, so a test may replace it while a
// tick runs.
std::mutex g_observerLock;
CProgressDisplay::FigureObserver g_observer;

// Multiplied in 128 bits so that completed × 100 cannot overflow; a total of 0 divides by 1.
// Example: 250 of 1000 gives 25.
int Percentage(CProgressFigures const& figures)
{
    UInt64 const divisor = figures.total == 0 ? 1 : figures.total;
    return static_cast<int>(static_cast<Wide>(figures.completed) * 100 / divisor);
}

}

// The shown values are set to sentinels no tick produces, so the first tick shows the elapsed
// time, speed and titles.
void CProgressDisplay::Start(UInt64 nowMs)
{
    m_displayedTotal = CProgressState::kTotalUnset;
    m_lastBarPosition = CProgressState::kTotalUnset;
    m_barShift = 0;
    m_shownPercentage = -1;
    m_elapsedMs = 0;
    m_lastTick = nowMs;
    m_shownElapsedSeconds = ~UInt64(0);
    m_shownRemainingSeconds = ~UInt64(0);
    m_remainingCleared = false;
    m_shownSpeed = { 0, ~UInt64(0) };
    m_lastName.Empty();
    m_lastStatus.Empty();
}

// Shifts until the total fits the bar: for 2^33 bytes the shift is 3 and the range 1073741824.
// Resetting the last position makes the next MoveBar show its position.
void CProgressDisplay::ShowNewTotal(UInt64 total, IProgressView& view)
{
    m_displayedTotal = total;
    m_lastBarPosition = CProgressState::kTotalUnset;
    m_barShift = 0;
    while ((total >> m_barShift) > kBarLimit)
        ++m_barShift;
    view.SetBarRange(static_cast<UInt32>(total >> m_barShift));
    view.ShowTotal(ProgressSizeText(total));
}

void CProgressDisplay::MoveBar(UInt64 position, IProgressView& view)
{
    // Small steps forward are left out: about 1024 moves a run at most.
    if (m_lastBarPosition < position && position < m_displayedTotal
        && position - m_lastBarPosition < m_displayedTotal / 1024)
        return;
    // A step is skipped only when it moves forward, stays below the total and is smaller than
    // total / 1024: with a total of 1048576 a step of 900 is skipped, one of 1024 shown.
    view.SetBarPosition(static_cast<UInt32>(std::min<UInt64>(position >> m_barShift, kBarLimit)));
    m_lastBarPosition = position;
}

void CProgressDisplay::Tick(CProgressState const& state, UInt64 nowMs, IProgressView& view)
{
    // Returns before touching the clock; PauseChanged accounts for the paused time instead.
    if (state.IsPaused())
        return;
    CProgressFigures const figures = state.Figures();
    {
        std::lock_guard lock(g_observerLock);
        if (g_observer)
            g_observer(figures);
    }
    bool const totalUnset = figures.total == CProgressState::kTotalUnset;
    if (totalUnset) {
        // The size field shows how much has been done while no total is known.
        if (m_displayedTotal != figures.completed)
            ShowNewTotal(figures.completed, view);
        MoveBar(0, view);
    } else {
        if (m_displayedTotal != figures.total)
            ShowNewTotal(figures.total, view);
        MoveBar(figures.completed, view);
    }

    m_elapsedMs += nowMs - m_lastTick;
    m_lastTick = nowMs;
    UInt64 const seconds = m_elapsedMs / 1000;
    bool const secondsChanged = seconds != m_shownElapsedSeconds;
    if (secondsChanged) {
        view.ShowElapsed(ProgressTimeText(seconds));
        m_shownElapsedSeconds = seconds;
    }

    // Remaining time and speed change at most once a second and need completed and elapsed to be
    // nonzero, as both divide by them.
    if (figures.completed != 0 && secondsChanged && m_elapsedMs != 0) {
        if (totalUnset) {
            if (!m_remainingCleared) {
                view.ShowRemaining(CWideString());
                m_remainingCleared = true;
                // Reset so that the first estimate after a total arrives is shown.
                m_shownRemainingSeconds = ~UInt64(0);
            }
        } else {
            // Elapsed × (total − completed) / completed: 20000 ms with 250 of 1000 done gives
            // 60000 ms, shown as 00:01:00; done or past the total gives 0.
            UInt64 remainingMs = 0;
            if (figures.completed < figures.total)
                remainingMs = static_cast<UInt64>(static_cast<Wide>(m_elapsedMs) * (figures.total - figures.completed)
                                                  / figures.completed);
            UInt64 const remainingSeconds = remainingMs / 1000;
            if (remainingSeconds != m_shownRemainingSeconds) {
                view.ShowRemaining(ProgressTimeText(remainingSeconds));
                m_shownRemainingSeconds = remainingSeconds;
                m_remainingCleared = false;
            }
        }
        // Bytes per second: 5000000 bytes in 2000 ms give 2500000, shown as 2441 KB/s.
        UInt64 const speed = static_cast<UInt64>(static_cast<Wide>(figures.completed) * 1000 / m_elapsedMs);
        CSpeedFigure const figure = SpeedFigure(speed);
        if (figure != m_shownSpeed) {
            view.ShowSpeed(SpeedText(figure));
            m_shownSpeed = figure;
        }
    }

    int const percentage = Percentage(figures);
    CWideString const name = state.CurrentName();
    if (percentage != m_shownPercentage || name != m_lastName) {
        m_shownPercentage = percentage;
        m_lastName = name;
        // Not paused, since a paused display returned above.
        ShowTitles(false, view);
    }

    CWideString const status = state.StatusText();
    if (status != m_lastStatus) {
        view.ShowStatus(ShortenText(status, kStatusLimit));
        m_lastStatus = status;
    }
}

void CProgressDisplay::PauseChanged(bool paused, UInt64 nowMs)
{
    // A pause adds the time since the last tick; a continue only moves the last tick to now, so
    // the pause itself is never counted.
    if (paused)
        m_elapsedMs += nowMs - m_lastTick;
    m_lastTick = nowMs;
}

void CProgressDisplay::ShowTitles(bool paused, IProgressView& view) const
{
    // With the paused word and 42 the prefix is the word, a space, "42%" and a space; the window
    // title joins prefix, operation line and caption with no separator added.
    CWideString prefix;
    if (paused) {
        prefix = m_titles.pausedWord;
        prefix += L' ';
    }
    if (m_shownPercentage != -1) {
        wchar_t number[16];
        std::swprintf(number, std::size(number), L"%d%%", m_shownPercentage);
        prefix += number;
    }
    prefix += L' ';
    CWideString title = prefix;
    title += m_titles.operationTitle;
    if (!m_lastName.IsEmpty()) {
        title += L' ';
        title += ShortenText(m_lastName, kNameLimit);
    }
    view.ShowTitle(title);
    if (m_titles.hasTitleWindow) {
        CWideString windowTitle = prefix;
        windowTitle += m_titles.operationLine;
        windowTitle += m_titles.caption;
        view.ShowWindowTitle(windowTitle);
    }
}

void CProgressDisplay::SetFigureObserverForTesting(FigureObserver observer)
{
    std::lock_guard lock(g_observerLock);
    g_observer = std::move(observer);
}
