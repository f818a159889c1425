// Showing, hiding, moving, sizing and stacking windows, and coordinate
// conversion. SetWindowPos is the one place that changes geometry: it sends
// WM_WINDOWPOSCHANGING, applies the change, repaints what was uncovered and
// what moved, and sends WM_WINDOWPOSCHANGED (whose default handling sends
// WM_MOVE and WM_SIZE).
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/SystemMessages.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

#include <algorithm>

namespace {

// Commands that make a newly shown top-level window the foreground one. ShowWindow passes
// SWP_NOACTIVATE for every other command, SW_HIDE included, so SW_SHOWNA or SW_SHOWNOACTIVATE show
// the window without activating it.
bool ActivatesOnShow(int command)
{
    return command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE || command == SW_SHOWDEFAULT
        || command == SW_MAXIMIZE;
}

// The front of the sibling list is the top of the z-order, since HWND_BOTTOM appends at the back.
// Among top-level siblings, topmost windows stay in front of normal ones. HWND_NOTOPMOST clears
// the flag and then places the window at the top of the normal band. A node missing from its
// sibling list is left untouched.
void MoveInZOrder(CWindowManager& manager, CWindowNode& node, HWND insertAfter)
{
    auto& siblings = manager.Siblings(node);
    auto self = std::find_if(siblings.begin(), siblings.end(), [&](const NodePtr& p) { return p.get() == &node; });
    if (self == siblings.end())
        return;
    // This copy of the shared pointer keeps the node alive between its erase and its reinsertion
    // into the list.
    NodePtr keep = *self;
    siblings.erase(self);
    if (insertAfter == HWND_TOPMOST)
        keep->m_exStyle |= WS_EX_TOPMOST;
    else if (insertAfter == HWND_NOTOPMOST)
        keep->m_exStyle &= ~WS_EX_TOPMOST;

    // This is a lambda so the first non-topmost sibling is searched after the erase, at the moment
    // of insertion.
    auto firstNormal = [&] {
        return std::find_if(siblings.begin(), siblings.end(),
                            [](const NodePtr& p) { return !(p->m_exStyle & WS_EX_TOPMOST); });
    };
    bool topLevel = keep->m_parent == nullptr;
    if (insertAfter == HWND_BOTTOM) {
        siblings.push_back(keep);
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        // Topmost and child windows go to the very front. A normal top-level window goes just
        // below the topmost band. Example: with siblings [T1 topmost, A, B] and HWND_TOP on B, the
        // erase gives [T1, A], firstNormal finds A, and the result is [T1, B, A].
        if (topLevel && !(keep->m_exStyle & WS_EX_TOPMOST))
            siblings.insert(firstNormal(), keep);
        else
            siblings.insert(siblings.begin(), keep);
    } else {
        // If insertAfter names the node itself, the node is already erased and so not found. Like
        // any unknown handle, it then lands at the front.
        auto after = std::find_if(siblings.begin(), siblings.end(),
                                  [&](const NodePtr& p) { return p->m_handle == insertAfter; });
        if (after == siblings.end())
            siblings.insert(siblings.begin(), keep);
        else
            siblings.insert(after + 1, keep);
    }
}

}

// The caller already holds the lock. Raising can only uncover parts of this window, so only the
// region visible now but not before is repainted.
void RaiseTopLevel(CWindowNode& node, const WindowLock& lock)
{
    auto& manager = CWindowManager::Instance();
    CRegion before = manager.VisibleRegion(node, CWindowManager::Area::Window, CWindowManager::Children::Include);
    MoveInZOrder(manager, node, HWND_TOP);
    CRegion after = manager.VisibleRegion(node, CWindowManager::Area::Window, CWindowManager::Children::Include);
    manager.ExposeScreenRegion(after.Combined(before, CRegion::Operation::Diff), lock);
}

// The lock is taken twice because WM_WINDOWPOSCHANGING runs the window procedure, which may edit
// the WINDOWPOS. The second scope applies whatever the handler left there.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    auto& manager = CWindowManager::Instance();
    NodePtr node;
    WINDOWPOS position {};
    {
        auto lock = manager.Lock();
        node = manager.FindLive(hwnd, lock);
        if (!node) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        const RECT& r = node->m_windowRect;
        // With SWP_NOMOVE or SWP_NOSIZE, the current values are filled in so the WINDOWPOS always
        // carries a complete rectangle. Negative sizes are clamped to zero.
        if (flags & SWP_NOMOVE) {
            x = r.left;
            y = r.top;
        }
        if (flags & SWP_NOSIZE) {
            width = r.right - r.left;
            height = r.bottom - r.top;
        }
        position = WINDOWPOS { hwnd, insertAfter, x, y, std::max(0, width), std::max(0, height), flags };
    }
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));

    bool activate = false;
    bool hidActive = false;
    bool changed = false;
    {
        auto lock = manager.Lock();
        // The window can be destroyed while WM_WINDOWPOSCHANGING is handled. The held node pointer
        // stays valid, but nothing is applied to it.
        if (node->m_state == CWindowNode::State::Destroyed)
            return FALSE;
        RECT old = node->m_windowRect;
        bool wasVisible = (node->m_style & WS_VISIBLE) != 0;
        CRegion before = manager.VisibleRegion(*node, CWindowManager::Area::Window, CWindowManager::Children::Include);

        RECT next { position.x, position.y, position.x + position.cx, position.y + position.cy };
        bool moved = next.left != old.left || next.top != old.top;
        bool sized = (next.right - next.left) != (old.right - old.left) || (next.bottom - next.top) != (old.bottom - old.top);
        node->m_windowRect = next;
        // SWP_FRAMECHANGED recomputes the client rect even at the same size, for example after a
        // scroll-bar style was toggled.
        if (sized || (flags & SWP_FRAMECHANGED))
            node->m_clientRect = ComputeClientRect(node->m_style, node->m_exStyle, position.cx, position.cy);
        if (flags & SWP_SHOWWINDOW)
            node->m_style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW)
            node->m_style &= ~WS_VISIBLE;
        bool restacked = false;
        if (!(flags & SWP_NOZORDER)) {
            MoveInZOrder(manager, *node, position.hwndInsertAfter);
            restacked = true;
        }
        bool nowVisible = (node->m_style & WS_VISIBLE) != 0;
        CRegion after = manager.VisibleRegion(*node, CWindowManager::Area::Window, CWindowManager::Children::Include);
        // SWP_NOREDRAW is ignored when visibility changes. A move or size repaints both the old
        // and new areas. A restack or show/hide repaints only the area whose coverage changed;
        // when showing a hidden window, before is empty, so the XOR is just its new area.
        if (!(flags & SWP_NOREDRAW) || wasVisible != nowVisible) {
            if (moved || sized || (flags & SWP_FRAMECHANGED))
                manager.ExposeScreenRegion(before.Combined(after, CRegion::Operation::Or), lock);
            else if (restacked || wasVisible != nowVisible)
                manager.ExposeScreenRegion(before.Combined(after, CRegion::Operation::Xor), lock);
        }
        // When nothing changed, WM_WINDOWPOSCHANGED is not sent at all.
        changed = moved || sized || restacked || wasVisible != nowVisible || (flags & SWP_FRAMECHANGED);
        // The flags sent with WM_WINDOWPOSCHANGED report SWP_NOMOVE and SWP_NOSIZE for whatever
        // stayed the same, even when the caller passed neither flag.
        if (!moved)
            position.flags |= SWP_NOMOVE;
        // A changed frame (a scroll bar came or went) changes the client size.
        if (!sized && !(flags & SWP_FRAMECHANGED))
            position.flags |= SWP_NOSIZE;
        bool topLevel = node->m_parent == nullptr;
        // Activation happens only for a top-level window shown through SWP_SHOWWINDOW, and only
        // when neither SWP_NOACTIVATE nor WS_EX_NOACTIVATE forbids it.
        activate = topLevel && (flags & SWP_SHOWWINDOW) && !(flags & SWP_NOACTIVATE)
            && !(node->m_exStyle & WS_EX_NOACTIVATE);
        // This covers hiding the top-level window that was active in its queue or in the
        // foreground. Another window is activated only after WM_WINDOWPOSCHANGED has been sent.
        hidActive = topLevel && (flags & SWP_HIDEWINDOW) && wasVisible
            && (node->m_queue->m_active == hwnd || manager.m_foreground == hwnd);
    }
    // The foreground change and the messages run outside the lock, after the new state is stored.
    if (activate)
        SetForegroundWindow(hwnd);
    if (changed)
        SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    if (hidActive)
        ActivateNextWindow(hwnd);
    return TRUE;
}

// The return value is the previous visibility. If the window is already in the requested state, no
// messages are sent, but an activating show command still brings an already visible top-level
// window to the foreground.
BOOL ShowWindow(HWND hwnd, int command)
{
    auto& manager = CWindowManager::Instance();
    bool wasVisible;
    {
        auto lock = manager.Lock();
        auto node = manager.FindOrFail(hwnd, lock);
        if (!node)
            return FALSE;
        wasVisible = (node->m_style & WS_VISIBLE) != 0;
    }
    bool show = command != SW_HIDE;
    UINT noActivate = ActivatesOnShow(command) ? 0 : SWP_NOACTIVATE;
    if (show == wasVisible) {
        if (show && !noActivate && !GetParent(hwnd))
            SetForegroundWindow(hwnd);
        return wasVisible ? TRUE : FALSE;
    }
    // WM_SHOWWINDOW is sent before the style bit changes.
    SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | noActivate | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    return wasVisible ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // Keeps the z-order and activation. A repaint of FALSE becomes SWP_NOREDRAW, although a
    // visibility change still repaints.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd)
{
    // Top-level non-child windows are raised through SetForegroundWindow. Others are restacked to
    // HWND_TOP. SetWindowPos activates only together with SWP_SHOWWINDOW, so this does not
    // activate them.
    if (!GetParent(hwnd) && !(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
        return SetForegroundWindow(hwnd);
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

// Answers a rectangle of a live window.
BOOL ReadRect(HWND hwnd, RECT* rect, RECT (*read)(const CWindowManager&, const CWindowNode&))
{
    // The lock is held while read runs, so read sees a consistent node.
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindOrFail(hwnd, lock);
    if (!node || !rect)
        return FALSE;
    *rect = read(manager, *node);
    return TRUE;
}

}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    return ReadRect(hwnd, rect, [](const CWindowManager& manager, const CWindowNode& node) {
        return manager.ScreenWindowRect(node);
    });
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    // The client rectangle is rebased to (0,0). Example: m_clientRect {8,30,208,130} gives
    // {0,0,200,100}.
    return ReadRect(hwnd, rect, [](const CWindowManager&, const CWindowNode& node) {
        return RECT { 0, 0, node.m_clientRect.right - node.m_clientRect.left,
                      node.m_clientRect.bottom - node.m_clientRect.top };
    });
}

// A null handle stands for the screen, whose origin stays (0,0). Every point is shifted by the
// source client origin minus the target client origin. Example: from a window whose client origin
// is (100,50) to the screen, (10,10) becomes (110,60).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    POINT fromOrigin {};
    POINT toOrigin {};
    if (from) {
        auto node = manager.FindOrFail(from, lock);
        if (!node)
            return 0;
        fromOrigin = manager.ClientOrigin(*node);
    }
    if (to) {
        auto node = manager.FindOrFail(to, lock);
        if (!node)
            return 0;
        toOrigin = manager.ClientOrigin(*node);
    }
    int dx = fromOrigin.x - toOrigin.x;
    int dy = fromOrigin.y - toOrigin.y;
    // A null array or a count of zero only computes and returns the offset.
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The error is cleared because a zero return is also a valid offset. Callers tell it from
    // failure through the last error.
    SetLastError(ERROR_SUCCESS);
    // The return packs dx into the low word and dy into the high word, 16 bits each, so negative
    // offsets arrive in two's-complement form.
    return static_cast<int>(MAKELONG(static_cast<unsigned>(dx), static_cast<unsigned>(dy)));
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    // The handle is validated here because MapWindowPoints returns 0 both on failure and for a
    // zero offset.
    if (!point || !IsWindow(hwnd))
        return FALSE;
    MapWindowPoints(hwnd, nullptr, point, 1);
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    if (!point || !IsWindow(hwnd))
        return FALSE;
    MapWindowPoints(nullptr, hwnd, point, 1);
    return TRUE;
}
