// Drawing the progress line.
#include "cli/ProgressLine.h"

#include "cli/TextFormat.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

// Redraws are at least this far apart: the line must not cost time itself.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

}

CProgressLine::CProgressLine(bool enabled)
    : m_enabled(enabled && isatty(STDERR_FILENO))
    , m_start(std::chrono::steady_clock::now())
{
}

void CProgressLine::SetTotal(UInt64 total)
{
    m_total = total;
    Draw(false);
}

void CProgressLine::SetCompleted(UInt64 completed)
{
    m_completed = completed;
    Draw(false);
}

// Example: 512 MiB done of 1 GiB after 10 s gives "50% 512.0 MiB / 1.0 GiB  51.2 MiB/s  0:10
// left". With a total of 0 there is no percentage and no total; speed and time left wait for half
// a second and some bytes done.
std::string CProgressLine::Format(UInt64 completed, UInt64 total, double seconds)
{
    std::string line;
    if (total > 0) {
        UInt64 const percent = completed >= total ? 100 : completed * 100 / total;
        line += std::to_string(percent) + "% ";
    }
    line += SizeText(completed);
    if (total > 0)
        line += " / " + SizeText(total);
    if (seconds >= 0.5 && completed > 0) {
        double const speed = static_cast<double>(completed) / seconds;
        line += "  " + SizeText(static_cast<UInt64>(speed)) + "/s";
        if (total > completed && speed > 0) {
            auto const left = static_cast<UInt64>(std::llround(static_cast<double>(total - completed) / speed));
            line += "  " + DurationText(left) + " left";
        }
    }
    return line;
}

void CProgressLine::Draw(bool force)
{
    if (!m_enabled)
        return;
    auto const now = std::chrono::steady_clock::now();
    // Redraws closer than the interval are dropped unless forced; the figures are still stored, so
    // the next draw shows them.
    if (!force && now - m_lastDraw < kRedrawInterval)
        return;
    m_lastDraw = now;
    double const seconds = std::chrono::duration<double>(now - m_start).count();
    std::string line = Format(m_completed, m_total, seconds);
    std::size_t const length = line.size();
    // Spaces cover the rest of a longer line drawn before, since the carriage return does not
    // erase it.
    if (length < m_shownLength)
        line.append(m_shownLength - length, ' ');
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    m_shownLength = length;
}

void CProgressLine::Clear()
{
    if (!m_enabled || m_shownLength == 0)
        return;
    // Overwrites the shown width with spaces and returns to the line start; m_shownLength 0 makes
    // a second Clear do nothing.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(m_shownLength), "");
    std::fflush(stderr);
    m_shownLength = 0;
}
