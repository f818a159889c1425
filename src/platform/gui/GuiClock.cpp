// The clock's two modes. Advancing the manual clock notifies the window
// manager, which wakes every thread waiting in a message loop.
#include "platform/gui/GuiClock.h"

#include "platform/gui/WindowManager.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<bool> g_manual { false };
std::atomic<std::uint64_t> g_manualNow { 0 };

std::uint64_t RealNow()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}

std::uint64_t CGuiClock::NowMs() { return g_manual.load() ? g_manualNow.load() : RealNow(); }

bool CGuiClock::IsManual() { return g_manual.load(); }

void CGuiClock::UseManualClock(std::uint64_t startMs)
{
    g_manualNow.store(startMs);
    g_manual.store(true);
    CWindowManager::Instance().WakeAllQueues();
}

void CGuiClock::UseRealClock()
{
    g_manual.store(false);
    CWindowManager::Instance().WakeAllQueues();
}

void CGuiClock::Advance(std::uint64_t ms)
{
    if (!g_manual.load())
        return;
    g_manualNow.fetch_add(ms);
    CWindowManager::Instance().WakeAllQueues();
}
