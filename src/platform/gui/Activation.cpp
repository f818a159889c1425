// Activation, keyboard focus and pointer capture.
//
// As on Windows, each thread has its own active window and focus window; the
// foreground window (the one whose thread gets keyboard input, and whose title
// the chrome shows) is shared. Activation messages for a window are always
// sent on the window's own thread: making another thread's window the
// foreground posts it a request that its thread carries out.
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/SystemMessages.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

// The caller holds the window lock, and the change callback runs under it. An unchanged foreground
// returns early, so the callback fires only on a real change.
void SetForegroundLocked(HWND hwnd, const WindowLock& lock)
{
    auto& manager = CWindowManager::Instance();
    if (manager.m_foreground == hwnd)
        return;
    manager.m_foreground = hwnd;
    if (manager.m_onForegroundChanged)
        manager.m_onForegroundChanged(lock);
}

HWND SetActiveWindow(HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    HWND old = nullptr;
    HWND otherThreadForeground = nullptr;
    {
        // The lock lives only in this block. All activation messages are sent after it ends, so
        // the window procedures they run are not called while it is held.
        auto lock = manager.Lock();
        auto queue = manager.CurrentQueue(lock);
        old = queue->m_active;
        // Clearing activation also clears the foreground, but only when the foreground was this
        // thread's previously active window.
        if (!hwnd) {
            queue->m_active = nullptr;
            if (manager.m_foreground == old)
                SetForegroundLocked(nullptr, lock);
        } else {
            auto node = manager.FindOrFail(hwnd, lock);
            if (!node)
                return nullptr;
            // Activation always goes to the top-level root, so passing a child activates its
            // top-level window. That window must belong to the calling thread.
            CWindowNode* root = manager.Root(*node);
            if (root->m_queue != queue) {
                SetLastError(kErrorWindowOfOtherThread);
                return nullptr;
            }
            hwnd = root->m_handle;
            // A foreground window owned by another thread is remembered so it can be told below
            // that it lost activation.
            if (auto previous = manager.FindLive(manager.m_foreground, lock);
                previous && previous->m_queue != queue && previous->m_handle != hwnd)
                otherThreadForeground = previous->m_handle;
            SetForegroundLocked(hwnd, lock);
            RaiseTopLevel(*root, lock);
            // Re-activating the current active window still updates the foreground and raises it,
            // but sends no messages.
            if (old == hwnd)
                return old;
            queue->m_active = hwnd;
        }
    }
    // The old window may have been destroyed after the lock was released, so it is checked again
    // before being messaged.
    if (old && IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    }
    if (otherThreadForeground) {
        // The window of the other thread is told without waiting for it.
        SendNotifyMessage(otherThreadForeground, WM_NCACTIVATE, FALSE, 0);
        SendNotifyMessage(otherThreadForeground, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0),
                          reinterpret_cast<LPARAM>(hwnd));
    }
    // The new window is activated only after the old one has been deactivated. Each receives the
    // other's handle in lParam.
    if (hwnd) {
        SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
        SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    }
    return old;
}

namespace {

// The calling thread's active or focus window, if it still exists.
HWND ThreadWindow(HWND CThreadQueue::*slot)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    // The member pointer picks either m_active or m_focus from the calling thread's queue.
    HWND hwnd = manager.CurrentQueue(lock).get()->*slot;
    return manager.FindLive(hwnd, lock) ? hwnd : nullptr;
}

}

HWND GetActiveWindow() { return ThreadWindow(&CThreadQueue::m_active); }

BOOL SetForegroundWindow(HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    {
        auto lock = manager.Lock();
        auto node = manager.FindOrFail(hwnd, lock);
        if (!node)
            return FALSE;
        CWindowNode* root = manager.Root(*node);
        // For another thread's window, this sets the foreground and raises it, then posts
        // kMsgActivateRequest and wakes that queue. TRUE returns without waiting for that thread
        // to activate it.
        if (root->m_queue != manager.CurrentQueue(lock)) {
            SetForegroundLocked(root->m_handle, lock);
            RaiseTopLevel(*root, lock);
            CQueuedMessage request;
            request.m_msg = MSG { root->m_handle, kMsgActivateRequest, 0, 0, 0, {} };
            root->m_queue->m_posted.push_back(request);
            manager.Wake(*root->m_queue, lock);
            return TRUE;
        }
        // For the calling thread, the handle becomes the root and SetActiveWindow runs after the
        // lock is released.
        hwnd = root->m_handle;
    }
    SetActiveWindow(hwnd);
    return TRUE;
}

HWND GetForegroundWindow()
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    return manager.FindLive(manager.m_foreground, lock) ? manager.m_foreground : nullptr;
}

void ActivateNextWindow(HWND leaving)
{
    auto& manager = CWindowManager::Instance();
    HWND next = nullptr;
    bool sameThread = false;
    {
        auto lock = manager.Lock();
        auto queue = manager.CurrentQueue(lock);
        if (queue->m_active == leaving)
            queue->m_active = nullptr;
        auto usable = [&](const CWindowNode& node) {
            return node.m_state == CWindowNode::State::Alive && (node.m_style & WS_VISIBLE)
                && !(node.m_style & WS_DISABLED) && !(node.m_exStyle & WS_EX_NOACTIVATE);
        };
        // Choice order: the leaving window's owner if it is usable, then the first usable
        // top-level window of this thread in TopLevel order. If neither exists, the foreground is
        // cleared when it was the leaving window.
        auto leavingNode = manager.Find(leaving, lock);
        if (leavingNode && leavingNode->m_owner) {
            if (auto owner = manager.FindLive(leavingNode->m_owner, lock); owner && usable(*owner))
                next = owner->m_handle;
        }
        if (!next) {
            for (auto& top : manager.TopLevel()) {
                if (top->m_handle != leaving && top->m_queue == queue && usable(*top)) {
                    next = top->m_handle;
                    break;
                }
            }
        }
        if (!next) {
            if (manager.m_foreground == leaving)
                SetForegroundLocked(nullptr, lock);
            return;
        }
        // FindLive cannot fail here because `next` was just found alive under the same lock.
        sameThread = manager.FindLive(next, lock)->m_queue == queue;
    }
    // Only an owner can belong to another thread; that case goes through SetForegroundWindow,
    // which posts the activation request.
    if (sameThread)
        SetActiveWindow(next);
    else
        SetForegroundWindow(next);
}

HWND SetFocus(HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    HWND old = nullptr;
    if (hwnd) {
        HWND root = nullptr;
        {
            auto lock = manager.Lock();
            auto node = manager.FindOrFail(hwnd, lock);
            if (!node)
                return nullptr;
            auto queue = manager.CurrentQueue(lock);
            if (node->m_queue != queue) {
                SetLastError(kErrorWindowOfOtherThread);
                return nullptr;
            }
            // Focusing the window that already has focus returns it without sending any messages.
            if (queue->m_focus == hwnd)
                return hwnd;
            CWindowNode* rootNode = manager.Root(*node);
            if (queue->m_active != rootNode->m_handle)
                root = rootNode->m_handle;
        }
        // Focus moves into another top-level window: activate it first.
        if (root)
            SetActiveWindow(root);
    }
    {
        // The lock is taken again because SetActiveWindow ran window procedures that may have
        // moved focus or destroyed `hwnd`.
        auto lock = manager.Lock();
        auto queue = manager.CurrentQueue(lock);
        old = queue->m_focus;
        if (old == hwnd)
            return old;
        if (hwnd && !manager.FindLive(hwnd, lock))
            return nullptr;
        queue->m_focus = hwnd;
    }
    // WM_KILLFOCUS to the old window always precedes WM_SETFOCUS to the new one, and each names
    // the other in wParam.
    if (old && IsWindow(old))
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && IsWindow(hwnd))
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return ThreadWindow(&CThreadQueue::m_focus); }

HWND SetCapture(HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    HWND old;
    bool oldIsOurs;
    {
        auto lock = manager.Lock();
        auto node = manager.FindOrFail(hwnd, lock);
        if (!node)
            return nullptr;
        // Capture is a single manager-wide field, not per thread. The previous capture is returned
        // only if it belonged to the calling thread.
        old = manager.m_capture;
        auto oldNode = manager.FindLive(old, lock);
        oldIsOurs = oldNode && oldNode->m_queue == manager.CurrentQueue(lock);
        manager.m_capture = hwnd;
    }
    // The old window may belong to another thread, so it is notified without waiting.
    if (old && old != hwnd && IsWindow(old))
        SendNotifyMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return oldIsOurs ? old : nullptr;
}

BOOL ReleaseCapture()
{
    auto& manager = CWindowManager::Instance();
    HWND old;
    {
        auto lock = manager.Lock();
        old = manager.m_capture;
        auto node = manager.FindLive(old, lock);
        // A capture window that no longer exists is cleared and counts as released.
        if (!node) {
            manager.m_capture = nullptr;
            return TRUE;
        }
        // Another thread's capture is left in place, yet the call still reports TRUE.
        if (node->m_queue != manager.CurrentQueue(lock))
            return TRUE;
        manager.m_capture = nullptr;
    }
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(manager.m_capture, lock);
    // A capture held by another thread reads as none to the calling thread.
    if (!node || node->m_queue != manager.CurrentQueue(lock))
        return nullptr;
    return node->m_handle;
}
