// CProgressLine: the one-line progress display of kelbra-cli on standard
// error (percentage, bytes done of the total, speed, time left), redrawn at
// most a few times a second and only when standard error is a terminal.
#pragma once

#include "platform/base/Types.h"

#include <chrono>
#include <string>

class CProgressLine {
public:
    // `enabled` false (-bd, or no terminal) makes every call do nothing.
    explicit CProgressLine(bool enabled);

    void SetTotal(UInt64 total);
    void SetCompleted(UInt64 completed);
    // Removes the line (before other output, and at the end).
    void Clear();
    bool IsEnabled() const { return m_enabled; }

    // The text shown for these figures (kept apart for the tests' sake).
    static std::string Format(UInt64 completed, UInt64 total, double seconds);

private:
    void Draw(bool force);

    bool m_enabled;
    UInt64 m_total { 0 };
    UInt64 m_completed { 0 };
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
    std::size_t m_shownLength { 0 };
};
