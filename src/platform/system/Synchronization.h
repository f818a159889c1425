// Events, waits and critical sections.
//
// Events are manual- or auto-reset. An unnamed event lives in this process; a
// named one lives in shared memory (see SharedSegment.h) so that another
// process can open it by name and set it: its state is a word there, set and
// cleared atomically and woken with a shared futex. Waits work on every kernel
// object that can be signalled: events, threads, processes and change
// notifications.
#pragma once

#include "platform/base/Types.h"

#include <pthread.h>

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;

// Security attributes are accepted and ignored (pass null).
struct SECURITY_ATTRIBUTES;

// Closes any kernel object handle: file, find, event, thread, process, mapping
// or change notification.
BOOL CloseHandle(HANDLE handle);

// A named event that exists already is opened (its reset mode and state kept)
// and ERROR_ALREADY_EXISTS is left as the last error; else the last error is 0.
HANDLE CreateEvent(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
// Null with ERROR_FILE_NOT_FOUND when no event has that name.
HANDLE OpenEvent(DWORD access, BOOL inheritHandle, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the threads waiting now (all for a manual-reset event, one for an
// auto-reset event) and leaves the event reset.
BOOL PulseEvent(HANDLE event);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// WAIT_OBJECT_0 + i for the first signalled object i (or when all are, with
// `waitAll`), WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
DWORD WaitForMultipleObjects(DWORD count, HANDLE const* handles, BOOL waitAll, DWORD milliseconds);

struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);

// Holds a critical section for the length of a scope.
class CCriticalSectionLock {
public:
    explicit CCriticalSectionLock(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
    ~CCriticalSectionLock() { LeaveCriticalSection(&m_section); }
    CCriticalSectionLock(CCriticalSectionLock const&) = delete;
    CCriticalSectionLock& operator=(CCriticalSectionLock const&) = delete;

private:
    CRITICAL_SECTION& m_section;
};
