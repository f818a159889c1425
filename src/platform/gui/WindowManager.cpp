// The window manager's bookkeeping: threads and their queues, classes, the
// window tree and its geometry, visible regions and invalidation. The Win32
// functions built on it live in the Window*.cpp, Message*.cpp and Paint*.cpp
// files.
#include "platform/gui/WindowManager.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/Display.h"
#include "platform/gui/GuiClock.h"
#include "platform/gui/HandleTable.h"
#include "platform/gui/SystemColors.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"
#include "platform/gui/WindowObject.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <sys/syscall.h>
#include <unistd.h>

// Holds the calling thread's queue and tells the window manager when the
// thread ends.
class CThreadQueueHolder {
public:
    // Runs when a thread that owns this thread_local holder ends. Only threads that called
    // CurrentQueue have a queue, so only those report their exit.
    ~CThreadQueueHolder()
    {
        if (m_queue)
            CWindowManager::Instance().OnThreadExit(m_queue);
    }
    std::shared_ptr<CThreadQueue> m_queue;
};

namespace {

// One holder per thread. Its destruction at thread end hands the queue to OnThreadExit, which
// takes the manager's lock itself.
thread_local CThreadQueueHolder t_queueHolder;

// Compares the names without regard to case, with b read up to its terminating zero. For example
// "Button" and L"BUTTON" match, while "Btn" and L"Btnx" do not.
bool SameClassName(const std::wstring& a, LPCWSTR b)
{
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == 0 || std::towupper(static_cast<wint_t>(a[i])) != std::towupper(static_cast<wint_t>(b[i])))
            return false;
    }
    // The names match only when b ends exactly where a does, so a prefix of b is not enough.
    return b[i] == 0;
}

}

CWindowManager& CWindowManager::Instance()
{
    static CWindowManager manager;
    return manager;
}

DWORD CWindowManager::CurrentThreadId()
{
    // Caches the kernel thread id in each thread on first use. It is the key under which m_queues
    // stores that thread's queue.
    thread_local DWORD const id = static_cast<DWORD>(::syscall(SYS_gettid));
    return id;
}

std::shared_ptr<CThreadQueue> CWindowManager::CurrentQueue(const WindowLock&)
{
    // The queue is made on first use and registered in m_queues so that QueueOfThread finds it.
    // The holder keeps it too, so that the thread's end can be reported.
    if (!t_queueHolder.m_queue) {
        auto queue = std::make_shared<CThreadQueue>(CurrentThreadId());
        m_queues[queue->m_threadId] = queue;
        t_queueHolder.m_queue = queue;
    }
    return t_queueHolder.m_queue;
}

std::shared_ptr<CThreadQueue> CWindowManager::QueueOfThread(DWORD threadId, const WindowLock&)
{
    auto it = m_queues.find(threadId);
    // Null for a thread that never made a queue, and for a thread that has ended, because
    // OnThreadExit erases it.
    return it == m_queues.end() ? nullptr : it->second;
}

void CWindowManager::Wake(CThreadQueue& queue, const WindowLock&)
{
    // A woken thread is busy until it has looked at what woke it and waits
    // again (the clock may have moved past a deadline it sleeps towards).
    queue.m_idle = false;
    queue.m_wake.notify_all();
    // Also wakes the WaitForIdle and WaitForAllIdle callers, so they test their conditions again.
    m_idleChanged.notify_all();
}

void CWindowManager::WakeAllQueues()
{
    // Takes the lock itself, unlike Wake. It must not be called with the lock already held,
    // because std::mutex is not recursive.
    auto lock = Lock();
    for (auto& [id, queue] : m_queues) {
        queue->m_idle = false;
        queue->m_wake.notify_all();
    }
    m_idleChanged.notify_all();
}

bool CWindowManager::HasWork(CThreadQueue& queue, const WindowLock&)
{
    // Sent messages and input always count. While the thread waits only for input, posted
    // messages, quit, paint and timers do not.
    if (!queue.m_inbound.empty() || !queue.m_input.empty())
        return true;
    if (queue.m_waitingForInput)
        return false;
    if (!queue.m_posted.empty() || queue.m_quitPosted)
        return true;
    if (NextWindowToPaint(queue, nullptr))
        return true;
    std::uint64_t now = CGuiClock::NowMs();
    for (const CTimer& timer : queue.m_timers) {
        // A timer counts once its due time is reached. A due time equal to now already counts.
        if (timer.m_due <= now)
            return true;
    }
    return false;
}

bool CWindowManager::WaitForIdle(DWORD threadId, unsigned timeoutMs)
{
    auto lock = Lock();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The predicate is checked again on each notification. It returns false at the timeout if the
    // thread is still busy, has no queue or is unknown.
    return m_idleChanged.wait_until(lock, deadline, [&] {
        auto queue = QueueOfThread(threadId, lock);
        return queue && queue->m_idle && !HasWork(*queue, lock);
    });
}

bool CWindowManager::WaitForAllIdle(unsigned timeoutMs)
{
    auto lock = Lock();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    return m_idleChanged.wait_until(lock, deadline, [&] {
        for (auto& [id, queue] : m_queues) {
            // A message waiting to be received blocks idleness even on a thread that has no
            // windows.
            if (!queue->m_inbound.empty())
                return false;
            bool hasWindows = false;
            // This linear scan of all nodes runs for each queue on each check, so its cost grows
            // as queues times windows.
            for (auto& [value, node] : m_nodes) {
                if (node->m_queue == queue && node->m_state != CWindowNode::State::Destroyed) {
                    hasWindows = true;
                    break;
                }
            }
            if (hasWindows && (!queue->m_idle || HasWork(*queue, lock)))
                return false;
        }
        return true;
    });
}

void CWindowManager::OnThreadExit(const std::shared_ptr<CThreadQueue>& queue)
{
    // The objects of the dropped windows go once the lock is released.
    std::vector<std::shared_ptr<CWindowObject>> released;
    // The lock is declared after released, so it unlocks first. The released window objects are
    // destroyed only afterwards, outside the lock.
    auto lock = Lock();
    queue->m_alive = false;
    for (auto& sent : queue->m_inbound) {
        // Each thread waiting on a message sent here is marked done and woken, so it stops waiting
        // on this thread.
        sent->m_done = true;
        if (sent->m_sender)
            Wake(*sent->m_sender, lock);
    }
    queue->m_inbound.clear();

    // Windows of the thread vanish without messages, as on Windows when a
    // thread ends with windows still open.
    std::vector<NodePtr> roots;
    // Each top-level window of the thread is dropped together with its whole subtree.
    for (auto& node : m_topLevel) {
        if (node->m_queue == queue)
            roots.push_back(node);
    }
    std::vector<NodePtr> children;
    // The thread's windows under another thread's parent are unlinked on their own, since their
    // parent stays. The list is gathered before anything is erased, because ForEachWindow walks
    // the tree that drop changes.
    ForEachWindow([&](CWindowNode& node) {
        if (node.m_queue == queue && node.m_parent && node.m_parent->m_queue != queue)
            children.push_back(m_nodes[reinterpret_cast<std::uintptr_t>(node.m_handle)]);
    });
    auto drop = [&](const NodePtr& node) {
        // The area is taken while the window is still in the tree and visible, children included,
        // so the pixels it leaves can be exposed afterwards.
        CRegion area = VisibleRegion(*node, Area::Window, Children::Include);
        std::function<void(CWindowNode&)> forget = [&](CWindowNode& n) {
            // The walk goes into every child, including windows that belong to other threads.
            for (auto& child : n.m_children)
                forget(*child);
            n.m_state = CWindowNode::State::Destroyed;
            released.push_back(std::move(n.m_object));
            DetachWindowObject(released.back());
            // Only the table entry goes here. A node stays in memory as long as someone holds a
            // pointer to it.
            m_nodes.erase(reinterpret_cast<std::uintptr_t>(n.m_handle));
        };
        forget(*node);
        auto& siblings = Siblings(*node);
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
        ExposeScreenRegion(area, lock);
    };
    for (auto& node : children)
        drop(node);
    for (auto& node : roots)
        drop(node);
    // Clears the foreground and capture handles if they named a window dropped above.
    if (!FindLive(m_foreground, lock))
        m_foreground = nullptr;
    if (!FindLive(m_capture, lock))
        m_capture = nullptr;
    queue->m_timers.clear();
    m_queues.erase(queue->m_threadId);
    // Invoked with the lock held.
    if (m_onForegroundChanged)
        m_onForegroundChanged(lock);
    m_idleChanged.notify_all();
}

ATOM CWindowManager::RegisterClass(const WNDCLASS& windowClass, bool system, const WindowLock&)
{
    // Fails with 0 for a missing or atom-form name, a missing procedure, or a name that is already
    // registered in any case. Atoms increase from m_nextAtom and are never reused.
    if (!windowClass.lpszClassName || IS_INTRESOURCE(windowClass.lpszClassName) || !windowClass.lpfnWndProc)
        return 0;
    for (auto& existing : m_classes) {
        if (SameClassName(existing->m_name, windowClass.lpszClassName))
            return 0;
    }
    auto entry = std::make_shared<CWindowClass>();
    entry->m_name = windowClass.lpszClassName;
    entry->m_atom = m_nextAtom++;
    entry->m_style = windowClass.style;
    entry->m_procedure = windowClass.lpfnWndProc;
    // Negative extra byte counts are clamped to 0.
    entry->m_classExtra = std::max(0, windowClass.cbClsExtra);
    entry->m_windowExtra = std::max(0, windowClass.cbWndExtra);
    entry->m_instance = windowClass.hInstance;
    entry->m_icon = windowClass.hIcon;
    entry->m_cursor = windowClass.hCursor;
    entry->m_background = windowClass.hbrBackground;
    entry->m_system = system;
    m_classes.push_back(entry);
    return entry->m_atom;
}

bool CWindowManager::UnregisterClass(const std::wstring& name, const WindowLock&)
{
    // Removes the first class whose name matches, ignoring case.
    auto it = std::find_if(m_classes.begin(), m_classes.end(),
                           [&](const auto& entry) { return SameClassName(entry->m_name, name.c_str()); });
    if (it == m_classes.end())
        return false;
    m_classes.erase(it);
    return true;
}

std::shared_ptr<CWindowClass> CWindowManager::FindClass(LPCWSTR name, const WindowLock&) const
{
    if (!name)
        return nullptr;
    for (auto& entry : m_classes) {
        // An atom-form name is compared by its value with m_atom, and a string name by text. For
        // example, MAKEINTATOM of the first atom handed out finds the first class registered.
        if (IS_INTRESOURCE(name) ? entry->m_atom == reinterpret_cast<std::uintptr_t>(name)
                                 : SameClassName(entry->m_name, name))
            return entry;
    }
    return nullptr;
}

NodePtr CWindowManager::Find(HWND hwnd, const WindowLock&) const
{
    // Returns any node still in the table, whatever its state.
    auto it = m_nodes.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == m_nodes.end() ? nullptr : it->second;
}

NodePtr CWindowManager::FindLive(HWND hwnd, const WindowLock& lock) const
{
    auto node = Find(hwnd, lock);
    if (!node || node->m_state == CWindowNode::State::Destroyed)
        return nullptr;
    return node;
}

NodePtr CWindowManager::FindOrFail(HWND hwnd, const WindowLock& lock) const
{
    auto node = FindLive(hwnd, lock);
    if (!node)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return node;
}

NodePtr CWindowManager::AddNode(const WindowLock&)
{
    // The node starts in State::Creating, with a fresh handle, and is in the table but not in the
    // tree. The caller links it under a parent or into m_topLevel.
    auto node = std::make_shared<CWindowNode>();
    std::uintptr_t value = NewHandleValue();
    node->m_handle = reinterpret_cast<HWND>(value);
    m_nodes.emplace(value, node);
    return node;
}

void CWindowManager::RemoveNode(CWindowNode& node, const WindowLock&)
{
    // Siblings follows m_parent, so the parent link must still be set here. The node's children
    // are left untouched.
    auto& siblings = Siblings(node);
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](const NodePtr& p) { return p.get() == &node; }),
                   siblings.end());
    m_nodes.erase(reinterpret_cast<std::uintptr_t>(node.m_handle));
}

std::vector<NodePtr>& CWindowManager::Siblings(CWindowNode& node)
{
    return node.m_parent ? node.m_parent->m_children : m_topLevel;
}

void CWindowManager::ForEachWindow(const std::function<void(CWindowNode&)>& visit)
{
    // Walks depth-first with parents before children, and checks neither state nor visibility, so
    // callers filter.
    std::function<void(CWindowNode&)> walk = [&](CWindowNode& node) {
        visit(node);
        for (auto& child : node.m_children)
            walk(*child);
    };
    for (auto& node : m_topLevel)
        walk(*node);
}

CWindowNode* CWindowManager::Root(CWindowNode& node)
{
    CWindowNode* current = &node;
    while (current->m_parent)
        current = current->m_parent;
    return current;
}

bool CWindowManager::IsDescendant(const CWindowNode& node, const CWindowNode& ancestor) const
{
    // Checks strict ancestors only, so a node is never its own descendant.
    for (const CWindowNode* current = node.m_parent; current; current = current->m_parent) {
        if (current == &ancestor)
            return true;
    }
    return false;
}

POINT CWindowManager::WindowOrigin(const CWindowNode& node) const
{
    if (!node.m_parent)
        return POINT { node.m_windowRect.left, node.m_windowRect.top };
    // The position is resolved recursively through each ancestor's client origin. For example, a
    // parent client origin of (100,50) and a window rect top-left of (10,20) give (110,70).
    POINT parent = ClientOrigin(*node.m_parent);
    return POINT { parent.x + node.m_windowRect.left, parent.y + node.m_windowRect.top };
}

POINT CWindowManager::ClientOrigin(const CWindowNode& node) const
{
    POINT origin = WindowOrigin(node);
    // For example, a window origin of (110,70) with a client rect top-left of (4,24) gives
    // (114,94).
    return POINT { origin.x + node.m_clientRect.left, origin.y + node.m_clientRect.top };
}

RECT CWindowManager::ScreenWindowRect(const CWindowNode& node) const
{
    POINT origin = WindowOrigin(node);
    return RECT { origin.x, origin.y, origin.x + (node.m_windowRect.right - node.m_windowRect.left),
                  origin.y + (node.m_windowRect.bottom - node.m_windowRect.top) };
}

RECT CWindowManager::ScreenClientRect(const CWindowNode& node) const
{
    POINT origin = WindowOrigin(node);
    return OffsetRectValue(node.m_clientRect, origin.x, origin.y);
}

bool CWindowManager::IsVisible(const CWindowNode& node) const
{
    // Visible only when the window and every ancestor have WS_VISIBLE and none of them is
    // destroyed.
    for (const CWindowNode* current = &node; current; current = current->m_parent) {
        if (!(current->m_style & WS_VISIBLE) || current->m_state == CWindowNode::State::Destroyed)
            return false;
    }
    return true;
}

// Checks only the window's own style, not its ancestors'.
bool CWindowManager::IsEnabled(const CWindowNode& node) const { return !(node.m_style & WS_DISABLED); }

RECT CWindowManager::WorkArea() const { return CDisplay::Instance().WorkArea(); }

// Top-level windows are clipped to the work area, both here and in WindowFromPoint.
RECT CWindowManager::TopLevelClipArea() const { return CDisplay::Instance().WorkArea(); }

CRegion CWindowManager::VisibleRegion(const CWindowNode& node, Area area, Children children) const
{
    if (!IsVisible(node))
        return CRegion();
    // The region starts as the whole rectangle and is then reduced at each level up to the top.
    CRegion region(area == Area::Client ? ScreenClientRect(node) : ScreenWindowRect(node));
    const CWindowNode* current = &node;
    for (;;) {
        const auto& siblings = current->m_parent ? current->m_parent->m_children : m_topLevel;
        // Siblings listed before the current window are above it, so their whole window rects are
        // removed. For example, a 100x100 window with a sibling above covering its left 30 pixels
        // keeps 70x100.
        for (const auto& sibling : siblings) {
            if (sibling.get() == current)
                break;
            if ((sibling->m_style & WS_VISIBLE) && sibling->m_state != CWindowNode::State::Destroyed)
                region = region.Subtracted(ScreenWindowRect(*sibling));
        }
        if (!current->m_parent)
            break;
        // Each ancestor clips to its parent's client rectangle, so an ancestor's frame also hides
        // its children.
        region = region.Intersected(ScreenClientRect(*current->m_parent));
        current = current->m_parent;
    }
    region = region.Intersected(TopLevelClipArea());
    if (children == Children::Include)
        return region;
    for (const auto& child : node.m_children) {
        if ((child->m_style & WS_VISIBLE) && child->m_state != CWindowNode::State::Destroyed)
            region = region.Subtracted(ScreenWindowRect(*child));
    }
    return region;
}

CWindowNode* CWindowManager::WindowFromPoint(POINT point, bool skipDisabled)
{
    auto contains = [&](const CWindowNode& node) {
        RECT r = ScreenWindowRect(node);
        return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
    };
    RECT clip = TopLevelClipArea();
    // Points outside the work area hit nothing.
    if (point.x < clip.left || point.x >= clip.right || point.y < clip.top || point.y >= clip.bottom)
        return nullptr;
    // The topmost visible top-level window that contains the point answers, even when the descent
    // below it finds no child.
    for (auto& top : m_topLevel) {
        if (!(top->m_style & WS_VISIBLE) || top->m_state == CWindowNode::State::Destroyed || !contains(*top))
            continue;
        CWindowNode* current = top.get();
        for (bool descended = true; descended;) {
            descended = false;
            RECT client = ScreenClientRect(*current);
            // A point in the frame outside the client area answers with the current window itself.
            if (point.x < client.left || point.x >= client.right || point.y < client.top || point.y >= client.bottom)
                break;
            for (auto& child : current->m_children) {
                if (!(child->m_style & WS_VISIBLE) || child->m_state == CWindowNode::State::Destroyed
                    || !contains(*child))
                    continue;
                // Only children are checked for WS_DISABLED. A disabled child that is hit also
                // hides the enabled siblings beneath it.
                if (skipDisabled && (child->m_style & WS_DISABLED))
                    break;
                current = child.get();
                descended = true;
                break;
            }
        }
        return current;
    }
    return nullptr;
}

void CWindowManager::Invalidate(CWindowNode& node, const CRegion& clientRegion, bool erase, const WindowLock& lock)
{
    if (node.m_state == CWindowNode::State::Destroyed || !IsVisible(node))
        return;
    // The client rect in client coordinates. For example, a client rect of (4,24,204,124) becomes
    // (0,0,200,100).
    RECT client { 0, 0, node.m_clientRect.right - node.m_clientRect.left,
                  node.m_clientRect.bottom - node.m_clientRect.top };
    CRegion area = clientRegion.Intersected(client);
    if (area.IsEmpty())
        return;
    node.m_update = node.m_update.Combined(area, CRegion::Operation::Or);
    // The erase flag is sticky: once a request asks for erasing, the flag stays set until it is
    // consumed elsewhere.
    node.m_erasePending = node.m_erasePending || erase;
    // Wakes the owner thread, so HasWork sees the paint through NextWindowToPaint.
    Wake(*node.m_queue, lock);
}

void CWindowManager::ExposeScreenRegion(const CRegion& screenRegion, const WindowLock& lock)
{
    CRegion remaining = screenRegion.Intersected(CDisplay::Instance().ScreenRect());
    if (remaining.IsEmpty())
        return;
    CRegion covered;
    // The union of the visible top-level windows. Whatever of the exposed area lies outside it is
    // desktop.
    for (auto& top : m_topLevel) {
        if ((top->m_style & WS_VISIBLE) && top->m_state != CWindowNode::State::Destroyed)
            covered = covered.United(ScreenWindowRect(*top));
    }
    ForEachWindow([&](CWindowNode& node) {
        if (!IsVisible(node))
            return;
        // With its children clipped out, each window invalidates only what it draws itself. Its
        // children are handled in their own visits.
        CRegion shown = VisibleRegion(node, Area::Client).Combined(remaining, CRegion::Operation::And);
        if (shown.IsEmpty())
            return;
        POINT origin = ClientOrigin(node);
        // Converts the screen coordinates to the window's client coordinates, which Invalidate
        // expects.
        shown.Offset(-origin.x, -origin.y);
        Invalidate(node, shown, true, lock);
    });
    // Uncovered scroll bars are drawn again before their window's next paint.
    ForEachWindow([&](CWindowNode& node) {
        if (!(node.m_style & (WS_VSCROLL | WS_HSCROLL)) || !IsVisible(node))
            return;
        POINT origin = WindowOrigin(node);
        for (int bar : { SB_HORZ, SB_VERT }) {
            RECT rect = WindowScrollBarRect(node, bar);
            OffsetRect(&rect, origin.x, origin.y);
            if (!IsRectEmpty(&rect) && remaining.Intersects(rect)) {
                node.m_scrollBarsDirty = true;
                // The internal paint flag lets NextWindowToPaint pick the window even with an
                // empty update region.
                node.m_internalPaint = true;
                Wake(*node.m_queue, lock);
            }
        }
    });
    CRegion desktop = remaining.Combined(covered, CRegion::Operation::Diff);
    CDisplay& display = CDisplay::Instance();
    // Pixels are written under the screen mutex, taken while the window lock is already held.
    std::lock_guard screenLock(display.ScreenMutex());
    if (!desktop.IsEmpty())
        display.PaintDesktop(desktop);
    // Frames of windows with a border are drawn by the system, only where
    // uncovered. The scroll bars inside the frame are no part of it: they keep
    // their pixels, and where uncovered they are drawn again (above).
    ForEachWindow([&](CWindowNode& node) {
        // This pass does not test visibility. For a hidden window, VisibleRegion is empty, so
        // nothing is drawn.
        if (!(node.m_style & WS_BORDER) && !(node.m_exStyle & WS_EX_CLIENTEDGE))
            return;
        RECT outer = ScreenWindowRect(node);
        if (!remaining.Intersects(outer))
            return;
        CRegion frame = VisibleRegion(node, Area::Window)
                            .Combined(CRegion(ScreenClientRect(node)), CRegion::Operation::Diff)
                            .Combined(remaining, CRegion::Operation::And);
        POINT origin = WindowOrigin(node);
        for (int bar : { SB_HORZ, SB_VERT }) {
            RECT rect = WindowScrollBarRect(node, bar);
            OffsetRect(&rect, origin.x, origin.y);
            frame = frame.Combined(CRegion(rect), CRegion::Operation::Diff);
        }
        Pixel color = PixelFromColor(CSystemColors::Get(COLOR_WINDOWFRAME));
        CSurface& screen = display.Screen();
        // Clipping to the surface bounds keeps the row writes inside the surface.
        CRegion onScreen = frame.Intersected(screen.Bounds());
        for (const RECT& rect : onScreen.Rects()) {
            for (LONG y = rect.top; y < rect.bottom; ++y) {
                Pixel* row = screen.Row(y);
                std::fill(row + rect.left, row + rect.right, color);
            }
        }
    });
    // Marked once, after all the drawing.
    display.MarkChanged();
}

void CWindowManager::InvalidateEverything(const WindowLock& lock)
{
    // The callback runs after the whole screen is exposed, with the lock still held.
    ExposeScreenRegion(CRegion(CDisplay::Instance().ScreenRect()), lock);
    if (m_onForegroundChanged)
        m_onForegroundChanged(lock);
}

CWindowNode* CWindowManager::NextWindowToPaint(CThreadQueue& queue, HWND filter)
{
    CWindowNode* found = nullptr;
    std::function<bool(CWindowNode&)> walk = [&](CWindowNode& node) {
        // A hidden window ends the search in its subtree, so the window filter can only be reached
        // through visible ancestors.
        if (!(node.m_style & WS_VISIBLE))
            return false;
        // A window whose redraw is suspended is skipped, but its children are still searched.
        if (node.m_queue.get() == &queue && !node.m_redrawSuspended
            && (!node.m_update.IsEmpty() || node.m_internalPaint) && (!filter || node.m_handle == filter)) {
            found = &node;
            return true;
        }
        for (auto& child : node.m_children) {
            if (walk(*child))
                return true;
        }
        return false;
    };
    for (auto& top : m_topLevel) {
        if (walk(*top))
            break;
    }
    return found;
}

void CWindowManager::Reset()
{
    // Phase one destroys the calling thread's top-level windows with DestroyWindow. The handles
    // are collected under the lock and the lock is released before the calls, since DestroyWindow
    // runs window procedures.
    std::vector<HWND> own;
    {
        auto lock = Lock();
        auto queue = CurrentQueue(lock);
        for (auto& node : m_topLevel) {
            if (node->m_queue == queue)
                own.push_back(node->m_handle);
        }
    }
    for (HWND hwnd : own)
        ::DestroyWindow(hwnd);

    std::vector<std::shared_ptr<CWindowObject>> released;
    // Declared after released, so the objects are let go after the unlock.
    auto lock = Lock();
    // Whatever is left belongs to threads that did not clean up: drop it.
    for (auto& [value, node] : m_nodes) {
        node->m_state = CWindowNode::State::Destroyed;
        released.push_back(std::move(node->m_object));
        DetachWindowObject(released.back());
    }
    m_nodes.clear();
    m_topLevel.clear();
    // Only classes registered with system set survive. m_nextAtom keeps counting.
    m_classes.erase(std::remove_if(m_classes.begin(), m_classes.end(), [](const auto& entry) { return !entry->m_system; }),
                    m_classes.end());
    // Queues stay registered and are emptied. Sent messages waiting in m_inbound are not cleared.
    for (auto& [id, queue] : m_queues) {
        queue->m_posted.clear();
        queue->m_input.clear();
        queue->m_timers.clear();
        queue->m_quitPosted = false;
        queue->m_quitCode = 0;
        queue->m_active = nullptr;
        queue->m_focus = nullptr;
        queue->m_keyState = {};
        queue->m_lastExtraInfo = 0;
    }
    m_foreground = nullptr;
    m_capture = nullptr;
    m_cursor = nullptr;
    m_pointer = POINT {};
    m_asyncKeys = {};
}
