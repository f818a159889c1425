// Attaching window objects and finding them again.
#include "platform/gui/WindowObject.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/WindowInternals.h"

// A null object fails without setting the last error. An unknown or destroyed handle fails through
// FindOrFail.
bool AttachWindowObject(HWND hwnd, std::shared_ptr<CWindowObject> object)
{
    if (!object)
        return false;
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindOrFail(hwnd, lock);
    if (!node)
        return false;
    // Another thread's window, a window that already has an object, or an object already tied to a
    // window all fail with ERROR_ACCESS_DENIED.
    if (node->m_queue != manager.CurrentQueue(lock) || node->m_object || object->m_window) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    object->m_window = hwnd;
    node->m_object = std::move(object);
    return true;
}

std::shared_ptr<CWindowObject> WindowObjectOf(HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    // Destroying windows still answer: WM_DESTROY and WM_NCDESTROY reach the object.
    auto node = manager.Find(hwnd, lock);
    return node ? node->m_object : nullptr;
}

void DetachWindowObject(const std::shared_ptr<CWindowObject>& object)
{
    // Only the object's link back to its window is cleared. The object lives as long as anyone
    // holds it.
    if (object)
        object->m_window = nullptr;
}
