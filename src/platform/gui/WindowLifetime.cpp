// Window classes, creation and destruction, with the message sequences Win32
// gives them:
//   creation: WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, (WM_PARENTNOTIFY to
//   the parent), then for WS_VISIBLE the show sequence (WM_SHOWWINDOW,
//   WM_WINDOWPOSCHANGING, activation, WM_WINDOWPOSCHANGED); the first WM_PAINT
//   follows from the message loop;
//   destruction: owned windows first, then WM_DESTROY to the window, its
//   children destroyed the same way, and WM_NCDESTROY last.
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/GuiClock.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"
#include "platform/gui/WindowObject.h"

#include <algorithm>
#include <cwchar>

RECT ComputeClientRect(DWORD style, DWORD exStyle, int width, int height)
{
    // A border and a client edge add up, so WS_BORDER with WS_EX_CLIENTEDGE on a 100 x 50 window
    // gives border 2 and a client rectangle of {2, 2, 98, 48}; a vertical or horizontal scroll bar
    // then takes its system-metric width or height off the right or bottom edge.
    int border = ((style & WS_BORDER) ? 1 : 0) + ((exStyle & WS_EX_CLIENTEDGE) ? 1 : 0);
    RECT client { border, border, width - border, height - border };
    if (style & WS_VSCROLL)
        client.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
        client.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // A window too small for its frame and bars gets an empty client rectangle, not an inverted
    // one: width 1 with border 1 gives left 1 and right 0, and right is raised to 1.
    if (client.right < client.left)
        client.right = client.left;
    if (client.bottom < client.top)
        client.bottom = client.top;
    return client;
}

LRESULT CallProcedure(const NodePtr& node, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The procedure is read under the lock and called after the lock is released, so it can call
    // window functions that take the lock; a null procedure falls back to DefWindowProc.
    WNDPROC procedure;
    {
        auto lock = CWindowManager::Instance().Lock();
        procedure = node->m_procedure;
    }
    if (!procedure)
        return DefWindowProc(node->m_handle, message, wParam, lParam);
    return procedure(node->m_handle, message, wParam, lParam);
}

ATOM RegisterClass(const WNDCLASS* windowClass)
{
    if (!windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    ATOM atom = manager.RegisterClass(*windowClass, false, lock);
    // The manager reports failure as atom 0; when both the name and the procedure are present, the
    // failure is taken to be a name already registered.
    if (!atom)
        SetLastError(windowClass->lpszClassName && windowClass->lpfnWndProc ? ERROR_CLASS_ALREADY_EXISTS
                                                                            : ERROR_INVALID_PARAMETER);
    return atom;
}

BOOL UnregisterClass(LPCWSTR className, HINSTANCE)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto entry = manager.FindClass(className, lock);
    // The instance argument is ignored. Classes marked m_system cannot be removed by the
    // application and are reported as not found.
    if (!entry || entry->m_system) {
        SetLastError(kErrorCannotFindWindowClass);
        return FALSE;
    }
    manager.UnregisterClass(entry->m_name, lock);
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCWSTR className, WNDCLASS* windowClass)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto entry = manager.FindClass(className, lock);
    // A null output pointer is reported with the same not-found error as a missing class; the
    // returned lpszClassName points into the class entry's own string.
    if (!entry || !windowClass) {
        SetLastError(kErrorCannotFindWindowClass);
        return FALSE;
    }
    *windowClass = WNDCLASS { entry->m_style, entry->m_procedure, entry->m_classExtra, entry->m_windowExtra,
                              entry->m_instance, entry->m_icon, entry->m_cursor, entry->m_background,
                              nullptr, entry->m_name.c_str() };
    return TRUE;
}

namespace {

// The front of the sibling list is the top of the z-order, so children and topmost windows go
// straight to the top.
void InsertIntoZOrder(CWindowManager& manager, const NodePtr& node)
{
    auto& siblings = manager.Siblings(*node);
    if (node->m_parent || (node->m_exStyle & WS_EX_TOPMOST)) {
        siblings.insert(siblings.begin(), node);
        return;
    }
    // A normal top-level window goes below the topmost ones.
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [](const NodePtr& sibling) { return !(sibling->m_exStyle & WS_EX_TOPMOST); });
    siblings.insert(it, node);
}

// The destruction of one window and its subtree, after the caller took care of
// visibility and activation.
void DestroySubtree(const NodePtr& node)
{
    auto& manager = CWindowManager::Instance();
    // WM_DESTROY reaches the parent before any child and WM_NCDESTROY after all of them; the
    // children are copied under the lock because destroying one removes it from m_children.
    CallProcedure(node, WM_DESTROY, 0, 0);
    std::vector<NodePtr> children;
    {
        auto lock = manager.Lock();
        children = node->m_children;
    }
    for (auto& child : children) {
        {
            auto lock = manager.Lock();
            // A child already destroyed by a handler, or being destroyed, is skipped. Marking it
            // Destroying before the recursion makes a nested DestroyWindow on it return FALSE.
            if (child->m_state == CWindowNode::State::Destroyed || child->m_state == CWindowNode::State::Destroying)
                continue;
            child->m_state = CWindowNode::State::Destroying;
        }
        DestroySubtree(child);
    }
    CallProcedure(node, WM_NCDESTROY, 0, 0);

    // Declared before the lock: the object goes after the lock is released.
    std::shared_ptr<CWindowObject> object;
    auto lock = manager.Lock();
    object = std::move(node->m_object);
    DetachWindowObject(object);
    node->m_state = CWindowNode::State::Destroyed;
    // Pending timers and posted or input messages for the handle are dropped, so nothing is
    // delivered to it later; focus, activation and capture that still name it are cleared.
    auto& queue = *node->m_queue;
    queue.m_timers.erase(std::remove_if(queue.m_timers.begin(), queue.m_timers.end(),
                                        [&](const CTimer& timer) { return timer.m_hwnd == node->m_handle; }),
                         queue.m_timers.end());
    queue.m_posted.erase(std::remove_if(queue.m_posted.begin(), queue.m_posted.end(),
                                        [&](const CQueuedMessage& entry) { return entry.m_msg.hwnd == node->m_handle; }),
                         queue.m_posted.end());
    queue.m_input.erase(std::remove_if(queue.m_input.begin(), queue.m_input.end(),
                                       [&](const CQueuedMessage& entry) { return entry.m_msg.hwnd == node->m_handle; }),
                        queue.m_input.end());
    if (queue.m_focus == node->m_handle)
        queue.m_focus = nullptr;
    if (queue.m_active == node->m_handle)
        queue.m_active = nullptr;
    if (manager.m_capture == node->m_handle)
        manager.m_capture = nullptr;
    // Children are already out of the tree; take this one out too.
    manager.RemoveNode(*node, lock);
}

}

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    auto& manager = CWindowManager::Instance();
    NodePtr node;
    // WS_VISIBLE is kept out of the stored style and applied by ShowWindow at the end, so the show
    // sequence runs only after WM_CREATE has succeeded.
    bool wantVisible = (style & WS_VISIBLE) != 0;
    {
        auto lock = manager.Lock();
        auto windowClass = manager.FindClass(className, lock);
        if (!windowClass) {
            SetLastError(kErrorCannotFindWindowClass);
            return nullptr;
        }
        NodePtr parentNode;
        // A given parent must be a live window, and a WS_CHILD window without one fails with the
        // same error.
        if (parent) {
            parentNode = manager.FindLive(parent, lock);
            if (!parentNode) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
        } else if (style & WS_CHILD) {
            // A child needs a parent.
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }

        node = manager.AddNode(lock);
        node->m_class = windowClass;
        node->m_queue = manager.CurrentQueue(lock);
        node->m_procedure = windowClass->m_procedure;
        node->m_style = style & ~WS_VISIBLE;
        node->m_exStyle = exStyle;
        node->m_instance = instance;
        node->m_extra.assign(static_cast<std::size_t>(windowClass->m_windowExtra), 0);
        // For a child, menuOrId is its control id. A top-level window given a parent is owned by
        // the Root of that parent rather than by the parent itself.
        if (style & WS_CHILD) {
            node->m_parent = parentNode.get();
            node->m_id = static_cast<LONG_PTR>(reinterpret_cast<std::uintptr_t>(menuOrId));
        } else if (parentNode) {
            node->m_owner = manager.Root(*parentNode)->m_handle;
        }

        // With a work area of {0, 20, 240, 320}, CW_USEDEFAULT for x and width gives x 0, y 20,
        // width 240 and height 300, and marks the window as filling the work area; a default width
        // alone takes the work area's size at the given position. Child defaults become 0.
        if (style & WS_CHILD) {
            if (x == CW_USEDEFAULT)
                x = y = 0;
            if (width == CW_USEDEFAULT)
                width = height = 0;
        } else {
            RECT work = manager.WorkArea();
            if (x == CW_USEDEFAULT) {
                x = work.left;
                y = work.top;
                if (width == CW_USEDEFAULT) {
                    node->m_fillsWorkArea = true;
                    width = work.right - work.left;
                    height = work.bottom - work.top;
                }
            }
            if (width == CW_USEDEFAULT) {
                width = work.right - work.left;
                height = work.bottom - work.top;
            }
        }
        width = std::max(0, width);
        height = std::max(0, height);
        node->m_windowRect = RECT { x, y, x + width, y + height };
        node->m_clientRect = ComputeClientRect(node->m_style, exStyle, width, height);
        InsertIntoZOrder(manager, node);
    }

    HWND hwnd = node->m_handle;
    // The fields follow the Win32 CREATESTRUCT order, so height comes before width and y before x.
    CREATESTRUCT create { param, instance, menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
                          windowName, className, exStyle };
    // A zero answer to WM_NCCREATE aborts creation: the window gets WM_NCDESTROY but no
    // WM_DESTROY, and is taken out of the tree before nullptr is returned.
    if (!CallProcedure(node, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        {
            auto lock = manager.Lock();
            node->m_state = CWindowNode::State::Destroying;
        }
        CallProcedure(node, WM_NCDESTROY, 0, 0);
        std::shared_ptr<CWindowObject> object;
        auto lock = manager.Lock();
        object = std::move(node->m_object);
        DetachWindowObject(object);
        node->m_state = CWindowNode::State::Destroyed;
        manager.RemoveNode(*node, lock);
        return nullptr;
    }
    // Unlike a WM_NCCREATE failure, -1 from WM_CREATE goes through DestroyWindow, which accepts a
    // window still Creating, so WM_DESTROY and WM_NCDESTROY are both sent.
    if (CallProcedure(node, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    RECT client {};
    POINT origin {};
    {
        auto lock = manager.Lock();
        // A WM_CREATE handler may have destroyed the window itself.
        if (node->m_state == CWindowNode::State::Destroyed)
            return nullptr;
        node->m_state = CWindowNode::State::Alive;
        node->m_sizeMoveSent = true;
        client = node->m_clientRect;
        // WM_MOVE reports the client area's corner: a window at (10, 20) with a one-pixel border
        // reports (11, 21).
        origin = POINT { node->m_windowRect.left + client.left, node->m_windowRect.top + client.top };
    }
    CallProcedure(node, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    CallProcedure(node, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY) && parent)
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<unsigned>(node->m_id)),
                    reinterpret_cast<LPARAM>(hwnd));
    // A child is shown with SW_SHOWNA so that creating it does not activate anything; a top-level
    // window is activated by SW_SHOW.
    if (wantVisible && IsWindow(hwnd))
        ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
    // Handlers of WM_SIZE, WM_MOVE, WM_PARENTNOTIFY or the show sequence may destroy the window,
    // so a handle is returned only if it is still live.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    NodePtr node;
    std::vector<HWND> owned;
    bool wasActive = false;
    bool wasForeground = false;
    {
        auto lock = manager.Lock();
        node = manager.FindLive(hwnd, lock);
        if (!node) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Only the thread whose queue owns the window may destroy it.
        if (node->m_queue != manager.CurrentQueue(lock)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // FindLive still finds a window being destroyed, so a nested call during its destruction
        // fails here.
        if (node->m_state == CWindowNode::State::Destroying)
            return FALSE;
        // Only top-level windows have owned windows; those on the same queue are destroyed first,
        // with the lock released, each through this same function.
        if (!node->m_parent) {
            for (auto& top : manager.TopLevel()) {
                if (top->m_owner == hwnd && top->m_queue == node->m_queue)
                    owned.push_back(top->m_handle);
            }
        }
    }
    for (HWND child : owned)
        DestroyWindow(child);

    {
        auto lock = manager.Lock();
        // Handlers of the owned windows may have destroyed this window meanwhile.
        if (node->m_state != CWindowNode::State::Alive && node->m_state != CWindowNode::State::Creating)
            return FALSE;
        node->m_state = CWindowNode::State::Destroying;
        // Hide it first, so that what lies beneath repaints.
        CRegion area = manager.VisibleRegion(*node, CWindowManager::Area::Window, CWindowManager::Children::Include);
        node->m_style &= ~WS_VISIBLE;
        manager.ExposeScreenRegion(area, lock);
        auto& queue = *node->m_queue;
        // Activation and foreground are recorded now and handed on only after the subtree is gone,
        // so the next window chosen is never part of it.
        wasActive = queue.m_active == hwnd;
        wasForeground = manager.m_foreground == hwnd;
        // Focus inside the window goes nowhere.
        if (auto focus = manager.FindLive(queue.m_focus, lock);
            focus && (focus == node || manager.IsDescendant(*focus, *node)))
            queue.m_focus = nullptr;
        // Capture held by the window or any descendant is released as well.
        if (auto capture = manager.FindLive(manager.m_capture, lock);
            capture && (capture == node || manager.IsDescendant(*capture, *node)))
            manager.m_capture = nullptr;
    }
    DestroySubtree(node);
    if (wasActive || wasForeground)
        ActivateNextWindow(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    // A window counts as live from its creation until DestroySubtree marks it Destroyed, including
    // while it handles WM_DESTROY.
    return manager.FindLive(hwnd, lock) ? TRUE : FALSE;
}
