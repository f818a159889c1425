// Threads: creation, exit codes, the current thread and process, Sleep.
//
// A thread's handle is signalled when its function returns; closing the
// handle does not stop the thread.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Synchronization.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STILL_ACTIVE = 259;

constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;

// Starts `start(parameter)` on a new thread (held back until ResumeThread with
// CREATE_SUSPENDED). The stack size is a hint and ignored.
HANDLE CreateThread(SECURITY_ATTRIBUTES* attributes, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    void* parameter, DWORD creationFlags, DWORD* threadId);
// Starts a suspended thread; returns the previous suspend count (1, then 0),
// or 0xFFFFFFFF for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread);
// STILL_ACTIVE while the thread runs, then the value its function returned.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// Priorities are recorded only: the host schedules all threads alike.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
void Sleep(DWORD milliseconds);
