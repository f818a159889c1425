// Kernel objects and the handle table.
//
// Files, find handles, events, threads, processes, mappings and change
// notifications are kernel objects: each lives behind a HANDLE from one
// process-wide table, so CloseHandle works on any of them and the waits work
// on every object that can be signalled. Handle values are never reused, so a
// stale handle is refused (ERROR_INVALID_HANDLE) instead of reaching another
// object. Signal states change only under the one wait lock, and every change
// wakes the waiters.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Synchronization.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

enum class KernelObjectKind { File, Find, Event, Thread, Process, Mapping, ChangeNotification };

class CKernelObject {
public:
    virtual ~CKernelObject() = default;
    virtual KernelObjectKind Kind() const = 0;

    // ---- Waiting (all called with the wait lock held) ----
    virtual bool IsWaitable() const { return false; }
    // Signalled for a waiter that started when the object's pulse count was `startPulse`.
    virtual bool IsSignaledLocked(UInt64 /*startPulse*/) const { return false; }
    // Takes what a satisfied wait takes (an auto-reset event resets).
    virtual void ConsumeLocked() {}
    // Checks and consumes in one step; false when not signalled.
    virtual bool TryAcquireLocked(UInt64 startPulse)
    {
        if (!IsSignaledLocked(startPulse))
            return false;
        ConsumeLocked();
        return true;
    }
    virtual UInt64 PulseCountLocked() const { return 0; }
    virtual void BeginWaitLocked() {}
    virtual void EndWaitLocked() {}
    // Objects whose state another process changes cannot wake the in-process
    // waiters; waits that include them look again every few milliseconds.
    virtual bool NeedsPolling() const { return false; }
    // A wait on this object alone that the object carries out itself (without
    // the wait lock); std::nullopt to use the common wait.
    virtual std::optional<DWORD> WaitAlone(DWORD /*milliseconds*/) { return std::nullopt; }
};

// A kernel object signalled once, when what it stands for ends (a thread, a
// process), that keeps its exit code.
class CCompletionObject : public CKernelObject {
public:
    bool IsWaitable() const override { return true; }
    bool IsSignaledLocked(UInt64) const override { return m_finished; }

    void Finish(DWORD exitCode);
    // STILL_ACTIVE until Finish.
    DWORD ExitCode() const;

private:
    bool m_finished { false };
    DWORD m_exitCode { 0 };
};

HANDLE InsertHandle(std::shared_ptr<CKernelObject> object);
std::shared_ptr<CKernelObject> LookupHandle(HANDLE handle);

// The object behind a handle if it is of the given kind; else null and
// ERROR_INVALID_HANDLE as the last error.
template<typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle, KernelObjectKind kind);

// The lock under which signal states change, and the wake-up of all waiters
// (call after changing a state, with or without the lock held).
std::mutex& WaitLock();
std::condition_variable& WaitChanged();
void NotifyWaiters();

void SetLastErrorInvalidHandle();

template<typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle, KernelObjectKind kind)
{
    std::shared_ptr<CKernelObject> object = LookupHandle(handle);
    if (!object || object->Kind() != kind) {
        SetLastErrorInvalidHandle();
        return nullptr;
    }
    return std::static_pointer_cast<T>(object);
}
