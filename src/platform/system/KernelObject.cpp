// The handle table: a map from never-reused handle values to objects.
#include "platform/system/KernelObject.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/Threads.h"

#include <unordered_map>

namespace {

// Handle values are multiples of 4, like the platform's, starting well above
// the small numbers that uninitialised variables tend to hold.
constexpr std::uintptr_t kFirstHandle = 0x1000;
constexpr std::uintptr_t kHandleStep = 4;

struct CHandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<CKernelObject>> objects;
    std::uintptr_t next { kFirstHandle };
};

CHandleTable& Table()
{
    static CHandleTable* table = new CHandleTable; // lives past static destruction: threads may still close handles
    return *table;
}

} // namespace

HANDLE InsertHandle(std::shared_ptr<CKernelObject> object)
{
    CHandleTable& table = Table();
    std::lock_guard guard(table.lock);
    std::uintptr_t const value = table.next;
    table.next += kHandleStep;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<CKernelObject> LookupHandle(HANDLE handle)
{
    CHandleTable& table = Table();
    std::lock_guard guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second;
}

BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<CKernelObject> object;
    {
        CHandleTable& table = Table();
        std::lock_guard guard(table.lock);
        auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == table.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        table.objects.erase(it);
    }
    object.reset(); // the object's own clean-up runs outside the table lock
    return TRUE;
}

std::mutex& WaitLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::condition_variable& WaitChanged()
{
    static std::condition_variable* changed = new std::condition_variable;
    return *changed;
}

void NotifyWaiters() { WaitChanged().notify_all(); }

void SetLastErrorInvalidHandle() { SetLastError(ERROR_INVALID_HANDLE); }

void CCompletionObject::Finish(DWORD exitCode)
{
    {
        std::lock_guard guard(WaitLock());
        m_exitCode = exitCode;
        m_finished = true;
    }
    NotifyWaiters();
}

DWORD CCompletionObject::ExitCode() const
{
    std::lock_guard guard(WaitLock());
    return m_finished ? m_exitCode : STILL_ACTIVE;
}
