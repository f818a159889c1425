// CGuiClock: the millisecond clock of the window system. Timers, message time
// stamps and tap-and-hold recognition read it. It normally follows the
// monotonic system clock; tests switch it to a manual clock that moves only
// when they advance it, so timer behaviour is exact and needs no sleeping.
#pragma once

#include "platform/base/Types.h"

#include <cstdint>

class CGuiClock {
public:
    static std::uint64_t NowMs();
    static bool IsManual();
    // Switches to a manual clock starting at startMs (or back to real time).
    static void UseManualClock(std::uint64_t startMs);
    static void UseRealClock();
    // Moves the manual clock forward and wakes every message loop so that
    // timers that became due fire. Has no effect on the real clock.
    static void Advance(std::uint64_t ms);
};
