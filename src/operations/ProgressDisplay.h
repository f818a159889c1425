// CProgressDisplay: what the progress dialog's 300 ms timer makes of the
// shared figures: the bar (its range shifted so that any 64-bit total fits a
// 31-bit control, moved at most about 1024 times a run), the size, elapsed,
// remaining and speed fields, the status line and the titles. A text is
// handed to the view only when it changed; time spent paused is not counted.
//
// The dialog owns one display and is its view; tests drive a display with a
// recording view and a clock of their own.
#pragma once

#include "core/StringBase.h"
#include "operations/ProgressState.h"
#include "operations/ProgressTexts.h"

#include <functional>

// Where the display shows its figures (the progress dialog's controls).
class IProgressView {
public:
    virtual ~IProgressView() = default;
    virtual void SetBarRange(UInt32 maximum) = 0;
    virtual void SetBarPosition(UInt32 position) = 0;
    virtual void ShowTotal(CWideString const& text) = 0;
    virtual void ShowElapsed(CWideString const& text) = 0;
    virtual void ShowRemaining(CWideString const& text) = 0;
    virtual void ShowSpeed(CWideString const& text) = 0;
    virtual void ShowStatus(CWideString const& text) = 0;
    // The dialog's own title, and the title of the window that also shows
    // the progress (only called when the display has one).
    virtual void ShowTitle(CWideString const& title) = 0;
    virtual void ShowWindowTitle(CWideString const& title) = 0;
};

// The fixed parts of the titles.
struct CProgressTitleParts {
    CWideString pausedWord;     // before the percentage while paused
    CWideString operationTitle; // the dialog's title after the percentage
    // Folder operations also show the progress in their pane's window:
    // percentage, operation line and caption.
    bool hasTitleWindow { false };
    CWideString operationLine;
    CWideString caption;
};

class CProgressDisplay {
public:
    static constexpr int kStatusLimit = 68;
    static constexpr int kNameLimit = 36;

    CProgressTitleParts& TitleParts() { return m_titles; }

    // The dialog appears: nothing shown yet, the clock starts at `nowMs`.
    void Start(UInt64 nowMs);
    // One timer tick: reads the state and shows what changed. Nothing happens
    // while the operation is paused.
    void Tick(CProgressState const& state, UInt64 nowMs, IProgressView& view);
    // The pause flag changed to `paused` at `nowMs`: a pause ends the elapsed
    // time's count, a continue restarts it from now.
    void PauseChanged(bool paused, UInt64 nowMs);
    // Shows the titles with the last percentage and name.
    void ShowTitles(bool paused, IProgressView& view) const;

    // -1 until the first tick has computed one.
    int ShownPercentage() const { return m_shownPercentage; }
    UInt64 ElapsedMs() const { return m_elapsedMs; }
    // The right shift applied to the total and every bar position.
    int BarShift() const { return m_barShift; }

    // Every figure a tick shows (total and completed as read), in order, for
    // tests that check the figures of a whole run; null turns it off. Called
    // on the thread that ticks.
    using FigureObserver = std::function<void(CProgressFigures const&)>;
    static void SetFigureObserverForTesting(FigureObserver observer);

private:
    void ShowNewTotal(UInt64 total, IProgressView& view);
    void MoveBar(UInt64 position, IProgressView& view);

    CProgressTitleParts m_titles;
    UInt64 m_displayedTotal { CProgressState::kTotalUnset };
    UInt64 m_lastBarPosition { CProgressState::kTotalUnset };
    int m_barShift { 0 };
    UInt64 m_elapsedMs { 0 };
    UInt64 m_lastTick { 0 };
    UInt64 m_shownElapsedSeconds { ~UInt64(0) };
    UInt64 m_shownRemainingSeconds { ~UInt64(0) };
    bool m_remainingCleared { false };
    CSpeedFigure m_shownSpeed { 0, ~UInt64(0) };
    int m_shownPercentage { -1 };
    CWideString m_lastName;
    CWideString m_lastStatus;
};
