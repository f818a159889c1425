// Questions about the window tree: parents, owners, siblings, children,
// enumeration, hit testing and finding windows by class and title.
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

#include <algorithm>
#include <unistd.h>

// A child answers its parent. A top-level window answers its owner only when it has WS_POPUP. Any
// other top-level window answers null. If the handle is not found, the answer is also null.
HWND GetParent(HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindOrFail(hwnd, lock);
    if (!node)
        return nullptr;
    if (node->m_parent)
        return node->m_parent->m_handle;
    // A top-level pop-up answers its owner, as on Windows.
    return (node->m_style & WS_POPUP) ? node->m_owner : nullptr;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindOrFail(hwnd, lock);
    if (!node)
        return nullptr;
    // Siblings is the list the node sits in, and GW_HWNDNEXT and GW_HWNDPREV step through it from
    // the node's own position. If the node is missing from that list, self is end(), and both of
    // those relations then answer null.
    auto& siblings = manager.Siblings(*node);
    auto self = std::find(siblings.begin(), siblings.end(), node);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.empty() ? nullptr : siblings.front()->m_handle;
    case GW_HWNDLAST:
        return siblings.empty() ? nullptr : siblings.back()->m_handle;
    case GW_HWNDNEXT:
        return (self == siblings.end() || self + 1 == siblings.end()) ? nullptr : (*(self + 1))->m_handle;
    case GW_HWNDPREV:
        return (self == siblings.end() || self == siblings.begin()) ? nullptr : (*(self - 1))->m_handle;
    // The owner is answered as the stored handle, without checking that the owner still exists.
    case GW_OWNER:
        return node->m_owner;
    case GW_CHILD:
        return node->m_children.empty() ? nullptr : node->m_children.front()->m_handle;
    // An unknown relation is the one case that sets a last error. The other null answers just mean
    // there is no such window.
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetAncestor(HWND hwnd, UINT relation)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(hwnd, lock);
    if (!node)
        return nullptr;
    switch (relation) {
    case GA_PARENT:
        return node->m_parent ? node->m_parent->m_handle : nullptr;
    // Root is found by Root, which walks up through parents.
    case GA_ROOT:
        return manager.Root(*node)->m_handle;
    // The walk goes to the root, then to the root of that root's owner, and so on. It stops when
    // there is no owner or the owner is no longer live. At most 64 owner steps are taken, so an
    // owner chain that loops back on itself still ends.
    case GA_ROOTOWNER: {
        CWindowNode* root = manager.Root(*node);
        for (int guard = 0; root->m_owner && guard < 64; ++guard) {
            auto owner = manager.FindLive(root->m_owner, lock);
            if (!owner)
                break;
            root = manager.Root(*owner);
        }
        return root->m_handle;
    }
    default:
        return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    // A null handle asks for the first window in the top-level list. Any other handle asks for
    // that window's first child.
    if (!hwnd) {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        return manager.TopLevel().empty() ? nullptr : manager.TopLevel().front()->m_handle;
    }
    return GetWindow(hwnd, GW_CHILD);
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(hwnd, lock);
    auto ancestor = manager.FindLive(parent, lock);
    // Both handles must name live windows. IsDescendant decides the rest.
    return node && ancestor && manager.IsDescendant(*node, *ancestor) ? TRUE : FALSE;
}

HWND WindowFromPoint(POINT point)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    CWindowNode* node = manager.WindowFromPoint(point, true);
    return node ? node->m_handle : nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(parent, lock);
    if (!node)
        return nullptr;
    // The point is in the parent's client coordinates. A point outside the client size gives null.
    // For example, with a client 100 wide, x = 100 is already outside.
    const RECT& client = node->m_clientRect;
    if (point.x < 0 || point.y < 0 || point.x >= client.right - client.left || point.y >= client.bottom - client.top)
        return nullptr;
    // Children are tested in list order, and the first one whose window rectangle holds the point
    // wins. If no child holds it, the parent itself is answered.
    for (auto& child : node->m_children) {
        const RECT& r = child->m_windowRect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return child->m_handle;
    }
    return parent;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam)
{
    // Handles are gathered under the lock, and the callback runs after the lock is released, so
    // the callback may create or destroy windows. Each handle is checked with IsWindow first, so
    // windows destroyed in the meantime are skipped.
    std::vector<HWND> handles;
    {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        auto node = manager.FindLive(parent, lock);
        if (!node || !callback)
            return FALSE;
        // The walk is depth-first: each child is listed, then all of its descendants, before its
        // next sibling. For children A (with child A1) and B, the order is A, A1, B. The parent
        // itself is not listed.
        std::function<void(CWindowNode&)> walk = [&](CWindowNode& n) {
            for (auto& child : n.m_children) {
                handles.push_back(child->m_handle);
                walk(*child);
            }
        };
        walk(*node);
    }
    for (HWND hwnd : handles) {
        if (IsWindow(hwnd) && !callback(hwnd, lParam))
            break;
    }
    // The answer is TRUE even when the callback stopped the walk early. EnumWindows answers FALSE
    // in that case.
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam)
{
    std::vector<HWND> handles;
    {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        for (auto& top : manager.TopLevel())
            handles.push_back(top->m_handle);
    }
    for (HWND hwnd : handles) {
        if (IsWindow(hwnd) && !callback(hwnd, lParam))
            return FALSE;
    }
    return TRUE;
}

HWND FindWindow(LPCWSTR className, LPCWSTR windowName)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    std::shared_ptr<CWindowClass> wanted;
    // A named class that is not registered answers null without scanning any windows.
    if (className) {
        wanted = manager.FindClass(className, lock);
        if (!wanted)
            return nullptr;
    }
    // Only top-level windows in state Alive are considered, and the first match in list order is
    // answered. A null class or a null title matches any window.
    for (auto& top : manager.TopLevel()) {
        if (top->m_state != CWindowNode::State::Alive)
            continue;
        if (wanted && top->m_class != wanted)
            continue;
        if (windowName && top->m_text != windowName)
            continue;
        return top->m_handle;
    }
    return nullptr;
}

HWND GetDlgItem(HWND parent, int id)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(parent, lock);
    if (!node)
        return nullptr;
    for (auto& child : node->m_children) {
        // Only children in state Destroyed are skipped. A child in any other state still counts.
        if (child->m_id == id && child->m_state != CWindowNode::State::Destroyed)
            return child->m_handle;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(hwnd, lock);
    // A top-level window has no control id here and answers 0.
    return node && node->m_parent ? static_cast<int>(node->m_id) : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(hwnd, lock);
    if (!node)
        return 0;
    // Every window reports the calling process's id. The return value is the thread id of the
    // window's message queue.
    if (processId)
        *processId = static_cast<DWORD>(::getpid());
    return node->m_queue->m_threadId;
}
