// Events (in-process and named), the common wait, critical sections.
#include "platform/system/Synchronization.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/KernelObject.h"
#include "platform/system/SharedSegment.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <type_traits>
#include <vector>

namespace {

// How often a wait that includes a named event looks at it again.
constexpr auto kPollSlice = std::chrono::milliseconds(2);

// Event whose state lives only in this process and is read and changed under the shared WaitLock.
// Besides the set flag it counts pulses, so that a pulse releases only threads that were already
// waiting: each wait compares the pulse count it saw at its start with m_pulses.
class CEventObject final : public CKernelObject {
public:
    CEventObject(bool manualReset, bool signaled) : m_manualReset(manualReset), m_signaled(signaled) {}

    KernelObjectKind Kind() const override { return KernelObjectKind::Event; }
    bool IsWaitable() const override { return true; }
    bool IsSignaledLocked(UInt64 startPulse) const override
    {
        // Signalled if set, or if a pulse came after this waiter began. A manual-reset pulse
        // releases every such waiter; an auto-reset pulse releases one only while its single token
        // is unspent.
        return m_signaled || (startPulse != m_pulses && (m_manualReset || m_pulseTokens > 0));
    }
    void ConsumeLocked() override
    {
        // An auto-reset event that is set is used up by one waiter. An auto-reset pulse spends its
        // token instead, so a second waiter stays blocked.
        if (m_signaled) {
            if (!m_manualReset)
                m_signaled = false;
        } else if (!m_manualReset && m_pulseTokens > 0) {
            --m_pulseTokens;
        }
    }
    UInt64 PulseCountLocked() const override { return m_pulses; }
    void BeginWaitLocked() override { ++m_waiters; }
    void EndWaitLocked() override
    {
        // When the last waiter leaves, any unspent pulse token is dropped.
        if (--m_waiters == 0)
            m_pulseTokens = 0;
    }

    virtual void Set()
    {
        {
            std::lock_guard guard(WaitLock());
            m_signaled = true;
        }
        // NotifyWaiters is called after the guard's scope has closed, so WaitLock is not held
        // during the call. Reset has no such call because becoming unsignalled releases nobody.
        NotifyWaiters();
    }
    virtual void Reset()
    {
        std::lock_guard guard(WaitLock());
        m_signaled = false;
    }
    virtual void Pulse()
    {
        {
            std::lock_guard guard(WaitLock());
            m_signaled = false;
            // With no waiter, a pulse only resets the event and the pulse count does not move, so
            // no later wait sees it. With two auto-reset waiters, m_pulses rises and the token is
            // 1: the first waiter to consume it returns and the other keeps waiting.
            if (m_waiters > 0) {
                ++m_pulses;
                m_pulseTokens = m_manualReset ? 0 : 1;
            }
        }
        NotifyWaiters();
    }

protected:
    bool m_manualReset;
    bool m_signaled;
    // Counts the pulses that found waiters. Each wait remembers this value from its start.
    UInt64 m_pulses { 0 };
    UInt32 m_pulseTokens { 0 };
    // Number of waits between BeginWaitLocked and EndWaitLocked.
    UInt32 m_waiters { 0 };
};

// Layout of the shared segment's payload, seen by every process that maps it. signaled is 0 or 1
// and is also the futex word.
struct NamedEventState {
    std::atomic<UInt32> signaled;
    UInt32 manualReset;
};
// An atomic in memory shared between processes works only if it needs no hidden lock, so the build
// requires this.
static_assert(std::atomic<UInt32>::is_always_lock_free);

// Futex system call on the atomic's 32-bit word. The last two arguments are not used by the wait
// and wake operations called in this file.
long Futex(std::atomic<UInt32>* word, int operation, UInt32 value, const timespec* timeout)
{
    return syscall(SYS_futex, reinterpret_cast<UInt32*>(word), operation, value, timeout, nullptr, 0);
}

// Named event whose whole state is the word in the shared segment. Another process can change that
// word without touching this process's WaitLock, so NeedsPolling makes mixed waits check it again
// every kPollSlice.
class CNamedEventObject final : public CKernelObject {
public:
    explicit CNamedEventObject(std::unique_ptr<CSharedSegment> segment) : m_segment(std::move(segment)) {}

    KernelObjectKind Kind() const override { return KernelObjectKind::Event; }
    bool IsWaitable() const override { return true; }
    bool NeedsPolling() const override { return true; }
    // The start pulse is ignored because the shared word keeps no pulse history.
    bool IsSignaledLocked(UInt64) const override { return State().signaled.load() != 0; }
    void ConsumeLocked() override
    {
        if (!State().manualReset)
            State().signaled.store(0);
    }
    bool TryAcquireLocked(UInt64) override { return TryAcquire(); }

    std::optional<DWORD> WaitAlone(DWORD milliseconds) override
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (true) {
            // FUTEX_WAIT with expected value 0 returns at once if the word is already 1, so a Set
            // that lands between this check and the sleep is not lost. Any wake (Set, timeout,
            // signal or spurious) loops back here and tries again.
            if (TryAcquire())
                return WAIT_OBJECT_0;
            timespec timeout {};
            timespec* timeoutPointer = nullptr;
            if (milliseconds != INFINITE) {
                auto const left = deadline - std::chrono::steady_clock::now();
                if (left <= std::chrono::steady_clock::duration::zero())
                    return WAIT_TIMEOUT;
                // Remaining time becomes a relative timeout. For example, 1.5 s left gives tv_sec
                // 1 and tv_nsec 500000000.
                auto const nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
                timeout.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
                timeout.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
                timeoutPointer = &timeout;
            }
            // Shared (not private) futex: the word lives in memory other processes map.
            Futex(&State().signaled, FUTEX_WAIT, 0, timeoutPointer);
        }
    }

    void Set()
    {
        // The store comes before the wake so that woken sleepers see 1. Every futex sleeper is
        // woken; for auto-reset, only the one whose compare-exchange wins returns and the rest
        // sleep again. NotifyWaiters reaches polling waits in this process.
        State().signaled.store(1);
        Futex(&State().signaled, FUTEX_WAKE, INT_MAX, nullptr);
        NotifyWaiters();
    }
    void Reset() { State().signaled.store(0); }

private:
    NamedEventState& State() const { return *static_cast<NamedEventState*>(m_segment->Payload()); }

    bool TryAcquire()
    {
        if (State().manualReset)
            return State().signaled.load() != 0;
        // Compare-exchange from 1 to 0 lets exactly one acquirer take a single Set. In manual
        // mode, a read is enough and the event stays set.
        UInt32 expected = 1;
        return State().signaled.compare_exchange_strong(expected, 0);
    }

    std::unique_ptr<CSharedSegment> m_segment;
};

// Creates or opens the segment for the name. On failure the segment's error becomes the last error
// and null is returned.
HANDLE OpenNamedEvent(LPCWSTR name, CSharedSegment::Disposition disposition, bool manualReset, bool initialState)
{
    bool existed = false;
    DWORD error = 0;
    auto segment = CSharedSegment::Open(CSharedSegment::Kind::Event, name, sizeof(NamedEventState), disposition,
                                        existed, error);
    if (!segment) {
        SetLastError(error);
        return nullptr;
    }
    auto* state = static_cast<NamedEventState*>(segment->Payload());
    // Only the process that created the segment writes the mode and initial state; an opener keeps
    // what is already there.
    if (!existed) {
        state->manualReset = manualReset ? 1 : 0;
        state->signaled.store(initialState ? 1 : 0);
    }
    HANDLE handle = InsertHandle(std::make_shared<CNamedEventObject>(std::move(segment)));
    // Set after InsertHandle, so the last error the caller sees is the one chosen here.
    SetLastError(existed && disposition == CSharedSegment::Disposition::CreateOrOpen ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
    return handle;
}

// Looks up the handle and runs the action on its concrete event type. An unknown handle or one of
// another kind gives FALSE and ERROR_INVALID_HANDLE.
template<typename Action>
BOOL WithEvent(HANDLE handle, Action action)
{
    std::shared_ptr<CKernelObject> object = LookupHandle(handle);
    if (!object || object->Kind() != KernelObjectKind::Event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Any Event-kind object that is not a named event is treated as CEventObject.
    if (auto* named = dynamic_cast<CNamedEventObject*>(object.get()))
        action(*named);
    else
        action(static_cast<CEventObject&>(*object));
    return TRUE;
}

} // namespace

HANDLE CreateEvent(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    // An empty name counts as no name and gives a private event.
    if (name != nullptr && *name != 0)
        return OpenNamedEvent(name, CSharedSegment::Disposition::CreateOrOpen, manualReset, initialState);
    // Any nonzero BOOL counts as true.
    HANDLE handle = InsertHandle(std::make_shared<CEventObject>(manualReset != FALSE, initialState != FALSE));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

HANDLE OpenEvent(DWORD, BOOL, LPCWSTR name)
{
    if (name == nullptr || *name == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Access and inherit arguments are ignored. The false, false mode and state are used only if
    // the segment did not already exist.
    return OpenNamedEvent(name, CSharedSegment::Disposition::OpenExisting, false, false);
}

BOOL SetEvent(HANDLE event)
{
    return WithEvent(event, [](auto& object) { object.Set(); });
}

BOOL ResetEvent(HANDLE event)
{
    return WithEvent(event, [](auto& object) { object.Reset(); });
}

BOOL PulseEvent(HANDLE event)
{
    return WithEvent(event, [](auto& object) {
        // if constexpr chooses per instantiation of the generic lambda, so Pulse is named only for
        // CEventObject, which has it.
        if constexpr (std::is_same_v<std::decay_t<decltype(object)>, CNamedEventObject>) {
            // Waiters in other processes cannot be counted: set, wake, reset.
            object.Set();
            object.Reset();
        } else {
            object.Pulse();
        }
    });
}

DWORD WaitForMultipleObjects(DWORD count, HANDLE const* handles, BOOL waitAll, DWORD milliseconds)
{
    // For example, a count of 65 fails before any handle is looked up.
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<CKernelObject>> objects;
    bool polling = false;
    // Every handle is checked before any waiting starts. One bad handle fails the whole call with
    // nothing consumed.
    for (DWORD i = 0; i < count; ++i) {
        auto object = LookupHandle(handles[i]);
        if (!object || !object->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        polling = polling || object->NeedsPolling();
        objects.push_back(std::move(object));
    }
    // A nullopt from WaitAlone means the object has no direct wait, and the general loop below
    // handles it.
    if (count == 1) {
        if (auto result = objects[0]->WaitAlone(milliseconds))
            return *result;
    }
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(WaitLock());
    std::vector<UInt64> startPulses;
    // Registering and taking pulse counts under the lock means a pulse from here on releases this
    // wait and an earlier pulse does not.
    for (auto& object : objects) {
        object->BeginWaitLocked();
        startPulses.push_back(object->PulseCountLocked());
    }
    DWORD result = WAIT_TIMEOUT;
    while (true) {
        // All objects are tested before any is consumed, so if only some are ready, none of them
        // changes.
        if (waitAll) {
            bool all = true;
            for (DWORD i = 0; i < count && all; ++i)
                all = objects[i]->IsSignaledLocked(startPulses[i]);
            if (all) {
                for (auto& object : objects)
                    object->ConsumeLocked();
                result = WAIT_OBJECT_0;
                break;
            }
        } else {
            bool found = false;
            // Handles are tried in order and the first that acquires wins. With objects 1 and 2
            // both set, the result is WAIT_OBJECT_0 + 1 and object 2 stays set.
            for (DWORD i = 0; i < count && !found; ++i) {
                if (objects[i]->TryAcquireLocked(startPulses[i])) {
                    result = WAIT_OBJECT_0 + i;
                    found = true;
                }
            }
            if (found)
                break;
        }
        auto const now = std::chrono::steady_clock::now();
        // The timeout is checked after one pass, so a zero timeout still tests the objects once.
        if (milliseconds != INFINITE && now >= deadline)
            break;
        if (polling) {
            // The sleep lasts at most kPollSlice and never passes the deadline: with 5 ms left it
            // sleeps 2 ms, with 1 ms left it sleeps until the deadline.
            auto wake = now + kPollSlice;
            if (milliseconds != INFINITE && deadline < wake)
                wake = deadline;
            WaitChanged().wait_until(lock, wake);
        } else if (milliseconds == INFINITE) {
            WaitChanged().wait(lock);
        } else {
            WaitChanged().wait_until(lock, deadline);
        }
    }
    // Every object registered above is unregistered, whichever way the loop ended.
    for (auto& object : objects)
        object->EndWaitLocked();
    return result;
}

// A single wait uses the any-of path, so acquiring goes through TryAcquireLocked.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) { return WaitForMultipleObjects(1, &handle, FALSE, milliseconds); }

void InitializeCriticalSection(CRITICAL_SECTION* section)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive, so a thread may enter a section it already holds; each Enter needs its own Leave.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->mutex); }
void EnterCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_lock(&section->mutex); }
void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(&section->mutex); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) { return pthread_mutex_trylock(&section->mutex) == 0; }
