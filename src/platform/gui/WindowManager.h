// CWindowManager: the one process-wide window manager. It owns the window
// tree, the registered classes and the thread queues, and keeps the input
// state that is shared by all threads (foreground window, pointer capture).
//
// Locking: one mutex guards all of it. The lock is never held while a window
// procedure runs — every function that calls out first copies what it needs,
// releases the lock and calls, so a procedure may call any window function and
// windows of several threads may send to each other freely.
#pragma once

#include "platform/gui/Region.h"
#include "platform/gui/ThreadQueue.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/WindowNode.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

using NodePtr = std::shared_ptr<CWindowNode>;
using WindowLock = std::unique_lock<std::mutex>;

class CWindowManager {
public:
    static CWindowManager& Instance();

    WindowLock Lock() { return WindowLock(m_mutex); }

    // --- Threads and queues -------------------------------------------------
    // The calling thread's queue, created on first use.
    std::shared_ptr<CThreadQueue> CurrentQueue(const WindowLock& lock);
    std::shared_ptr<CThreadQueue> QueueOfThread(DWORD threadId, const WindowLock& lock);
    static DWORD CurrentThreadId();
    // Called when a thread that had a queue ends: its windows go away without
    // messages and threads waiting on it get their answers (0).
    void OnThreadExit(const std::shared_ptr<CThreadQueue>& queue);
    void WakeAllQueues();
    void Wake(CThreadQueue& queue, const WindowLock& lock);
    void NotifyIdleChanged() { m_idleChanged.notify_all(); }
    // Waits until the thread with that id idles in a message loop (nothing to
    // deliver) or the timeout passes; answers whether it idles.
    bool WaitForIdle(DWORD threadId, unsigned timeoutMs);
    // Waits until every thread that has windows idles in a message loop with
    // nothing to deliver (and no thread waits for a sent message).
    bool WaitForAllIdle(unsigned timeoutMs);
    // Whether GetMessage on that queue would find something now.
    bool HasWork(CThreadQueue& queue, const WindowLock& lock);

    // --- Classes ------------------------------------------------------------
    ATOM RegisterClass(const WNDCLASS& windowClass, bool system, const WindowLock& lock);
    bool UnregisterClass(const std::wstring& name, const WindowLock& lock);
    std::shared_ptr<CWindowClass> FindClass(LPCWSTR name, const WindowLock& lock) const;

    // --- Windows ------------------------------------------------------------
    NodePtr Find(HWND hwnd, const WindowLock& lock) const;
    // A window that exists and is not yet destroyed.
    NodePtr FindLive(HWND hwnd, const WindowLock& lock) const;
    // The same, setting ERROR_INVALID_WINDOW_HANDLE when there is none.
    NodePtr FindOrFail(HWND hwnd, const WindowLock& lock) const;
    NodePtr AddNode(const WindowLock& lock);
    void RemoveNode(CWindowNode& node, const WindowLock& lock);
    std::vector<NodePtr>& Siblings(CWindowNode& node);
    std::vector<NodePtr>& TopLevel() { return m_topLevel; }
    // Every live window, top-level windows first in z-order, each followed by
    // its descendants (parents before children).
    void ForEachWindow(const std::function<void(CWindowNode&)>& visit);
    CWindowNode* Root(CWindowNode& node);
    bool IsDescendant(const CWindowNode& node, const CWindowNode& ancestor) const;

    // --- Geometry (all in screen coordinates unless named otherwise) ---------
    POINT WindowOrigin(const CWindowNode& node) const;
    POINT ClientOrigin(const CWindowNode& node) const;
    RECT ScreenWindowRect(const CWindowNode& node) const;
    RECT ScreenClientRect(const CWindowNode& node) const;
    bool IsVisible(const CWindowNode& node) const;
    bool IsEnabled(const CWindowNode& node) const;
    enum class Area { Window, Client };
    // Children::Clip leaves out what the visible children cover (the area the
    // window itself draws on); Children::Include keeps it (the area that
    // changes on the screen when the window moves, shows or hides).
    enum class Children { Clip, Include };
    // The pixels of the window (or its client area) that show on the screen:
    // clipped by every ancestor's client area and the screen, minus siblings
    // above it and above each ancestor.
    CRegion VisibleRegion(const CWindowNode& node, Area area, Children children = Children::Clip) const;
    // The deepest visible window at a screen point whose every level is
    // enabled; a disabled child answers for its parent.
    CWindowNode* WindowFromPoint(POINT point, bool skipDisabled);
    // Rectangle of the application area (screen minus the title strip).
    RECT WorkArea() const;
    RECT TopLevelClipArea() const;

    // --- Painting -----------------------------------------------------------
    // Adds a client-coordinate region to a window's update region.
    void Invalidate(CWindowNode& node, const CRegion& clientRegion, bool erase, const WindowLock& lock);
    // Screen pixels that something stopped covering: every visible window that
    // now shows there repaints it, the desktop is refilled at once.
    void ExposeScreenRegion(const CRegion& screenRegion, const WindowLock& lock);
    // Repaints everything: after a screen size change or a colour change.
    void InvalidateEverything(const WindowLock& lock);
    // The queue's next window to paint, parents before children.
    CWindowNode* NextWindowToPaint(CThreadQueue& queue, HWND filter);

    // --- Shared input state -------------------------------------------------
    HWND m_foreground = nullptr;
    HWND m_capture = nullptr;
    HCURSOR m_cursor = nullptr;
    // The last pointer position (screen) and the keyboard state right now.
    POINT m_pointer {};
    KeyStateArray m_asyncKeys {};
    // Called (lock held) when the foreground window or its title changes, so
    // the chrome can follow.
    std::function<void(const WindowLock&)> m_onForegroundChanged;

    // Destroys every window and application class and empties every queue:
    // used when the display closes so that the next one starts clean.
    void Reset();

private:
    CWindowManager() = default;

    mutable std::mutex m_mutex;
    std::condition_variable m_idleChanged;
    std::unordered_map<std::uintptr_t, NodePtr> m_nodes;
    std::vector<NodePtr> m_topLevel;
    std::vector<std::shared_ptr<CWindowClass>> m_classes;
    std::unordered_map<DWORD, std::shared_ptr<CThreadQueue>> m_queues;
    ATOM m_nextAtom = 0xC000;

    friend class CThreadQueueHolder;
};
