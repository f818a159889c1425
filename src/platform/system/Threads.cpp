// Threads as kernel objects over std::thread.
#include "platform/system/Threads.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/KernelObject.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <thread>

namespace {

// A completion object with a start gate. m_released is guarded by the base's wait lock; Release
// sets it and wakes waiters, including the new thread blocked in WaitForRelease.
class CThreadObject final : public CCompletionObject {
public:
    KernelObjectKind Kind() const override { return KernelObjectKind::Thread; }

    // Start gate of a suspended thread.
    void Release()
    {
        {
            std::lock_guard guard(WaitLock());
            m_released = true;
        }
        NotifyWaiters();
    }
    bool IsReleased()
    {
        std::lock_guard guard(WaitLock());
        return m_released;
    }
    void WaitForRelease()
    {
        std::unique_lock lock(WaitLock());
        WaitChanged().wait(lock, [&] { return m_released; });
    }

    // Stays 0 until the new thread stores its id; CreateThread waits for it to leave 0.
    std::atomic<DWORD> m_threadId { 0 };
    std::atomic<int> m_priority { THREAD_PRIORITY_NORMAL };

private:
    bool m_released { false };
};

} // namespace

HANDLE CreateThread(SECURITY_ATTRIBUTES*, std::size_t, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId)
{
    if (start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<CThreadObject>();
    // Opening the gate before the thread exists lets a thread created without CREATE_SUSPENDED
    // pass WaitForRelease at once.
    if ((creationFlags & CREATE_SUSPENDED) == 0)
        object->Release();
    try {
        // The lambda holds its own shared_ptr, so the object outlives a closed handle. The thread
        // is detached, and the function's result goes to Finish.
        std::thread([object, start, parameter] {
            object->m_threadId.store(GetCurrentThreadId());
            object->m_threadId.notify_all();
            object->WaitForRelease();
            object->Finish(start(parameter));
        }).detach();
    } catch (std::system_error const&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The new thread reports its id before it may run the caller's function.
    object->m_threadId.wait(0);
    if (threadId != nullptr)
        *threadId = object->m_threadId.load();
    return InsertHandle(std::move(object));
}

DWORD ResumeThread(HANDLE thread)
{
    auto object = LookupHandleAs<CThreadObject>(thread, KernelObjectKind::Thread);
    if (!object)
        return 0xFFFFFFFF;
    // The gate opens only once, so the result is 1 on the first call and 0 afterwards.
    if (object->IsReleased())
        return 0;
    object->Release();
    return 1;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    auto object = LookupHandleAs<CThreadObject>(thread, KernelObjectKind::Thread);
    // ERROR_INVALID_PARAMETER is set here only when the handle was a thread and exitCode was null.
    if (!object || exitCode == nullptr) {
        if (object)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *exitCode = object->ExitCode();
    return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    auto object = LookupHandleAs<CThreadObject>(thread, KernelObjectKind::Thread);
    if (!object)
        return FALSE;
    object->m_priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    auto object = LookupHandleAs<CThreadObject>(thread, KernelObjectKind::Thread);
    // 0x7FFFFFFF is returned for a handle that is not a thread.
    return object ? object->m_priority.load() : 0x7FFFFFFF;
}

// The kernel's thread id, which differs for each thread of the process.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

void Sleep(DWORD milliseconds)
{
    // Zero gives up the rest of the time slice instead of sleeping.
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
