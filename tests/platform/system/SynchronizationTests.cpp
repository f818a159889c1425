// Events, waits, threads and critical sections.
#include "platform/system/Synchronization.h"
#include "platform/system/Threads.h"
#include "platform/system/TimeApi.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(Events, ManualAndAutoReset)
{
    // manual is manual-reset and starts unset; automatic is auto-reset and starts set. A timeout
    // of 0 only polls.
    HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(manual, nullptr);
    ASSERT_NE(automatic, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0) << "a manual-reset event stays set";
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0) << "created set";
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT) << "the satisfied wait reset it";
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST(Events, WaitForSeveralReportsTheIndex)
{
    HANDLE events[3];
    for (auto& event : events)
        event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // With all three auto-reset events unset, waiting for any times out after 10 ms.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 10), WAIT_TIMEOUT);
    SetEvent(events[2]);
    // This satisfied wait resets events[2] again.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
    SetEvent(events[1]);
    SetEvent(events[2]);
    // Only events[1] is consumed here, and events[2] stays set.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1) << "the lowest signalled index";
    // A wait-all that fails consumes nothing, so events[2] is still set for the next step.
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_TIMEOUT) << "not all are set";
    SetEvent(events[0]);
    SetEvent(events[1]);
    // events[2] has been set since its second SetEvent, so all three are set now.
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT) << "waiting for all took all";
    for (auto& event : events)
        CloseHandle(event);
    // Waiting on a closed handle fails with WAIT_FAILED and ERROR_INVALID_HANDLE.
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

namespace {

// The thread sets started; the test sets release to let the thread end.
struct Handshake {
    HANDLE started;
    HANDLE release;
};

DWORD SignalThenWait(void* parameter)
{
    auto* handshake = static_cast<Handshake*>(parameter);
    // The pause makes the test's wait block before started is set.
    Sleep(30);
    SetEvent(handshake->started);
    WaitForSingleObject(handshake->release, INFINITE);
    // Exit code 7 is what GetExitCodeThread must report.
    return 7;
}

} // namespace

TEST(Threads, RunSignalAndReportTheirExitCode)
{
    Handshake handshake { CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, TRUE, FALSE, nullptr) };
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, SignalThenWait, &handshake, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    HANDLE both[2] = { thread, handshake.started };
    // Index 1 means started was set while the thread was still alive, because it now blocks on
    // release.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), WAIT_OBJECT_0 + 1) << "the thread still runs";
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    SetEvent(handshake.release);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
    CloseHandle(handshake.started);
    CloseHandle(handshake.release);
}

TEST(Threads, SuspendedUntilResumed)
{
    // ran is static so the captureless lambda can reach it and convert to a thread function
    // pointer.
    static std::atomic<int> ran { 0 };
    ran = 0;
    HANDLE thread = CreateThread(nullptr, 0, [](void*) -> DWORD { ran = 1; return 0; }, nullptr, CREATE_SUSPENDED,
                                 nullptr);
    Sleep(20);
    EXPECT_EQ(ran.load(), 0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    // A suspended thread has not ended, so its exit code reads STILL_ACTIVE.
    EXPECT_EQ(code, STILL_ACTIVE);
    // ResumeThread returns the suspend count from before the call: 1 for a thread created
    // suspended.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(ran.load(), 1);
    CloseHandle(thread);
}

TEST(Events, TimeOutsAreHonoured)
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ULONGLONG const start = GetTickCount64();
    // The wait must last at least the full 50 ms as GetTickCount64 measures it.
    EXPECT_EQ(WaitForSingleObject(event, 50), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount64() - start, 50u);
    CloseHandle(event);
}

namespace {

struct PulseRun {
    HANDLE event;
    HANDLE ready;
};

// The wait result becomes the exit code: WAIT_OBJECT_0 if a pulse released it, WAIT_TIMEOUT after
// 5 s.
DWORD WaitForPulse(void* parameter)
{
    auto* run = static_cast<PulseRun*>(parameter);
    SetEvent(run->ready);
    return WaitForSingleObject(run->event, 5000);
}

} // namespace

TEST(Events, PulseReleasesTheWaitersAndLeavesTheEventReset)
{
    // The pulse test runs once with a manual-reset event and once with an auto-reset one.
    for (BOOL manual : { TRUE, FALSE }) {
        PulseRun run { CreateEvent(nullptr, manual, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr) };
        HANDLE thread = CreateThread(nullptr, 0, WaitForPulse, &run, 0, nullptr);
        ASSERT_EQ(WaitForSingleObject(run.ready, 5000), WAIT_OBJECT_0);
        // The waiter may not have started its wait yet: pulse until it is released.
        DWORD result = WAIT_TIMEOUT;
        // Up to 500 pulses, with a 10 ms wait after each, so a pulse sent before the thread began
        // waiting is retried.
        for (int i = 0; i < 500 && result == WAIT_TIMEOUT; ++i) {
            PulseEvent(run.event);
            result = WaitForSingleObject(thread, 10);
        }
        EXPECT_EQ(result, WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeThread(thread, &code);
        EXPECT_EQ(code, WAIT_OBJECT_0) << "released by a pulse, not by its time-out";
        EXPECT_EQ(WaitForSingleObject(run.event, 0), WAIT_TIMEOUT) << "pulsing leaves it reset";
        CloseHandle(thread);
        CloseHandle(run.event);
        CloseHandle(run.ready);
    }
}

TEST(CriticalSection, ExcludesAndNests)
{
    // The section and counter are static so the captureless lambdas can use them. Four threads
    // each add 20000 under two nested locks, so the total must be exactly 80000.
    static CRITICAL_SECTION section;
    static long counter = 0;
    InitializeCriticalSection(&section);
    counter = 0;
    auto work = [](void*) -> DWORD {
        for (int i = 0; i < 20000; ++i) {
            CCriticalSectionLock outer(section);
            CCriticalSectionLock inner(section); // recursive entry by the owner
            ++counter;
        }
        return 0;
    };
    HANDLE threads[4];
    for (auto& thread : threads)
        thread = CreateThread(nullptr, 0, work, nullptr, 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, 20000), WAIT_OBJECT_0);
    EXPECT_EQ(counter, 80000);
    for (auto& thread : threads)
        CloseHandle(thread);
    EnterCriticalSection(&section);
    // The thread's exit code is TryEnterCriticalSection's result while the main thread holds the
    // section.
    HANDLE other = CreateThread(nullptr, 0, [](void*) -> DWORD { return TryEnterCriticalSection(&section); },
                                nullptr, 0, nullptr);
    WaitForSingleObject(other, 5000);
    // entered starts at 1 so a failed GetExitCodeThread cannot pass the check.
    DWORD entered = 1;
    GetExitCodeThread(other, &entered);
    EXPECT_EQ(entered, 0u) << "held by another thread";
    CloseHandle(other);
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);
}

TEST(Ticks, AdvanceInMilliseconds)
{
    ULONGLONG const start = GetTickCount64();
    Sleep(20);
    ULONGLONG const elapsed = GetTickCount64() - start;
    EXPECT_GE(elapsed, 20u);
    // GetTickCount must equal the low 32 bits of GetTickCount64.
    EXPECT_EQ(static_cast<DWORD>(GetTickCount64()) - GetTickCount(), 0u);
}
