// The texts of the progress dialog's figures: times, sizes, speeds, and long
// names shortened in the middle.
#pragma once

#include "core/StringBase.h"

// Seconds as hours:minutes:seconds, two digits each at least; the hours run
// past 24 ("26:00:05").
CWideString ProgressTimeText(UInt64 seconds);

// A byte count with the largest unit that leaves fewer than 10000 of it
// ("9999 B", "9 KB" for 10000, then MB, GB, TB, PB), truncated.
CWideString ProgressSizeText(UInt64 bytes);

// A speed in the unit that keeps the value below 10 × 1024 (B/s, KB/s, MB/s),
// truncated.
struct CSpeedFigure {
    int unit; // 0 B/s, 1 KB/s, 2 MB/s
    UInt64 value;

    bool operator==(CSpeedFigure const&) const = default;
};
CSpeedFigure SpeedFigure(UInt64 bytesPerSecond);
CWideString SpeedText(CSpeedFigure speed);

// A text longer than `limit` characters keeps its first and last limit / 2
// characters with " ... " between them.
CWideString ShortenText(CWideString const& text, int limit);
