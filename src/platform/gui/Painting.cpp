// Invalidation and painting. Invalidation only records the dirty area in the
// window's update region; the window's thread paints when its message loop
// finds nothing else to do (one WM_PAINT however many invalidations came
// before). BeginPaint hands out a context clipped to the update region and
// empties it.
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/DeviceContext.h"
#include "platform/gui/Display.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

#include <cstring>

HDC CreateScreenDC(HWND hwnd, POINT origin, const CRegion& clip)
{
    // Every context made here is of the Window kind, which is the only kind ReleaseDC accepts and
    // removes.
    auto context = std::make_shared<CDeviceContext>(CDeviceContext::Kind::Window, hwnd);
    context->SetScreenPlacement(origin, clip);
    // The context stays in the device-context table, and its handle stays valid, until ReleaseDC
    // removes it.
    return AddDeviceContext(std::move(context));
}

namespace {

RECT ClientBounds(const CWindowNode& node)
{
    // Client bounds are in client coordinates, so the top-left corner is always 0,0. A client area
    // 200 wide and 100 high gives {0,0,200,100}.
    return RECT { 0, 0, node.m_clientRect.right - node.m_clientRect.left,
                  node.m_clientRect.bottom - node.m_clientRect.top };
}

// Adds or removes an area of the update region; region in client coordinates
// or the whole client area when none.
bool ChangeUpdate(HWND hwnd, const CRegion* region, bool invalidate, bool erase)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    // With a null window, invalidation marks every window dirty. Validation with a null window
    // does nothing but still reports success.
    if (!hwnd) {
        if (invalidate)
            manager.InvalidateEverything(lock);
        return true;
    }
    auto node = manager.FindOrFail(hwnd, lock);
    if (!node)
        return false;
    CRegion area = region ? *region : CRegion(ClientBounds(*node));
    if (invalidate) {
        manager.Invalidate(*node, area, erase, lock);
    } else {
        // Validation subtracts the area from the update region. The pending erase is dropped only
        // when nothing is left, so a partial validation keeps it.
        node->m_update = node->m_update.Combined(area, CRegion::Operation::Diff);
        if (node->m_update.IsEmpty())
            node->m_erasePending = false;
    }
    return true;
}

void ChangeChildrenUpdate(HWND hwnd, const CRegion* region, bool invalidate, bool erase)
{
    // The children and their shifted areas are collected under the lock and handled after it is
    // released, because ChangeUpdate and the recursive call each take the lock themselves.
    std::vector<std::pair<HWND, CRegion>> children;
    {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        auto node = manager.FindLive(hwnd, lock);
        if (!node)
            return;
        CRegion area = region ? *region : CRegion(ClientBounds(*node));
        for (auto& child : node->m_children) {
            CRegion inside = area;
            // The area is shifted from the parent's client coordinates into the child's. For a
            // child whose window starts at (10,10) with a client offset of (2,2), the parent point
            // (50,40) becomes (38,28).
            POINT offset { child->m_windowRect.left + child->m_clientRect.left,
                           child->m_windowRect.top + child->m_clientRect.top };
            inside.Offset(-offset.x, -offset.y);
            children.emplace_back(child->m_handle, inside);
        }
    }
    for (auto& [child, area] : children) {
        ChangeUpdate(child, &area, invalidate, erase);
        ChangeChildrenUpdate(child, &area, invalidate, erase);
    }
}

std::optional<CRegion> RegionArgument(const RECT* rect, HRGN region)
{
    // A region handle wins over the rectangle. An unknown region handle yields an empty region, so
    // the call changes nothing rather than the whole client area.
    if (region) {
        if (auto object = FindRegion(region))
            return object->Region();
        return CRegion();
    }
    if (rect)
        return CRegion(*rect);
    // With neither a rectangle nor a region the result is nullopt. Callers turn that into a null
    // pointer, which means the whole client area.
    return std::nullopt;
}

// Sends WM_PAINT now when the window has something to paint (UpdateWindow).
void PaintNow(HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    NodePtr node;
    {
        auto lock = manager.Lock();
        node = manager.FindLive(hwnd, lock);
        // Painting is skipped when the window belongs to another thread's queue, when redraw is
        // suspended, when it has neither a dirty area nor an internal-paint request, or when it is
        // not visible.
        if (!node || node->m_queue != manager.CurrentQueue(lock) || node->m_redrawSuspended
            || (node->m_update.IsEmpty() && !node->m_internalPaint) || !manager.IsVisible(*node))
            return;
        // m_paintHandled is cleared so FinishPaintMessage can tell whether the procedure called
        // BeginPaint.
        node->m_paintHandled = false;
    }
    PaintDirtyScrollBars(hwnd);
    // The lock has been released before the window procedure runs, because the procedure may call
    // back into these functions.
    CallProcedure(node, WM_PAINT, 0, 0);
    FinishPaintMessage(hwnd);
}

void PaintTreeNow(HWND hwnd)
{
    // The parent is painted first, then each child depth-first. Child handles are copied under the
    // lock and painted outside it.
    PaintNow(hwnd);
    std::vector<HWND> children;
    {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        if (auto node = manager.FindLive(hwnd, lock))
            for (auto& child : node->m_children)
                children.push_back(child->m_handle);
    }
    for (HWND child : children)
        PaintTreeNow(child);
}

}

void FinishPaintMessage(HWND hwnd)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(hwnd, lock);
    if (node && !node->m_paintHandled) {
        // The state is cleared only when BeginPaint was never called, so a procedure that ignores
        // WM_PAINT is not asked again. When BeginPaint ran, it has already emptied the region, and
        // invalidations made during painting are kept.
        node->m_update = CRegion();
        node->m_erasePending = false;
        node->m_internalPaint = false;
    }
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    std::optional<CRegion> region = RegionArgument(rect, nullptr);
    // The call fails only when ChangeUpdate cannot find the window.
    return ChangeUpdate(hwnd, region ? &*region : nullptr, true, erase != FALSE) ? TRUE : FALSE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    std::optional<CRegion> area = RegionArgument(nullptr, region);
    return ChangeUpdate(hwnd, area ? &*area : nullptr, true, erase != FALSE) ? TRUE : FALSE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    std::optional<CRegion> region = RegionArgument(rect, nullptr);
    // Validation never requests an erase.
    return ChangeUpdate(hwnd, region ? &*region : nullptr, false, false) ? TRUE : FALSE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region)
{
    std::optional<CRegion> area = RegionArgument(nullptr, region);
    return ChangeUpdate(hwnd, area ? &*area : nullptr, false, false) ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PaintTreeNow(hwnd);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    std::optional<CRegion> area = RegionArgument(rect, region);
    const CRegion* areaPointer = area ? &*area : nullptr;
    // When both RDW_INVALIDATE and RDW_VALIDATE are given, invalidation wins.
    if (flags & (RDW_INVALIDATE | RDW_VALIDATE)) {
        bool invalidate = (flags & RDW_INVALIDATE) != 0;
        bool erase = (flags & RDW_ERASE) != 0;
        if (!ChangeUpdate(hwnd, areaPointer, invalidate, erase))
            return FALSE;
        // Children change only with RDW_ALLCHILDREN; the same area is passed down and moved into
        // each child's coordinates.
        if (flags & RDW_ALLCHILDREN)
            ChangeChildrenUpdate(hwnd, areaPointer, invalidate, erase);
    }
    if (flags & RDW_INTERNALPAINT) {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        if (auto node = manager.FindLive(hwnd, lock)) {
            // An internal paint requests WM_PAINT even with an empty update region. Wake makes the
            // owning thread's loop notice the request.
            node->m_internalPaint = true;
            manager.Wake(*node->m_queue, lock);
        }
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        // RDW_NOCHILDREN limits the immediate paint to this window; without it the whole subtree
        // is painted now.
        if (flags & RDW_NOCHILDREN)
            PaintNow(hwnd);
        else
            PaintTreeNow(hwnd);
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(hwnd, lock);
    if (!node)
        return FALSE;
    // rect receives the bounding box even when the region is empty. The result says whether
    // anything is left to paint.
    if (rect)
        *rect = node->m_update.Bounds();
    return node->m_update.IsEmpty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL)
{
    auto object = FindRegion(region);
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindLive(hwnd, lock);
    if (!node || !object)
        return ERROR;
    object->Region() = node->m_update;
    // An unknown window or region handle gives ERROR. Otherwise the region object is overwritten
    // with a copy of the update region.
    return node->m_update.Complexity();
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    if (!paint)
        return nullptr;
    std::memset(paint, 0, sizeof(*paint));
    auto& manager = CWindowManager::Instance();
    CRegion update;
    bool erase;
    HDC hdc;
    {
        auto lock = manager.Lock();
        auto node = manager.FindOrFail(hwnd, lock);
        if (!node)
            return nullptr;
        // The update state is read and cleared in one locked step, so any invalidation arriving
        // later starts a fresh update region for the next WM_PAINT.
        update = node->m_update;
        erase = node->m_erasePending;
        node->m_update = CRegion();
        node->m_erasePending = false;
        node->m_internalPaint = false;
        node->m_paintHandled = true;
        POINT origin = manager.ClientOrigin(*node);
        // The update region is in client coordinates and is moved by the client origin to screen
        // coordinates. For example, {0,0,10,10} with origin (100,50) becomes {100,50,110,60}. It
        // is then cut to the visible client area so covered parts are not painted.
        CRegion clip = update;
        clip.Offset(origin.x, origin.y);
        clip = clip.Combined(manager.VisibleRegion(*node, CWindowManager::Area::Client), CRegion::Operation::And);
        hdc = CreateScreenDC(hwnd, origin, clip);
    }
    paint->hdc = hdc;
    paint->rcPaint = update.Bounds();
    paint->fErase = FALSE;
    if (erase)
        paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    // EndPaint only releases the context, because BeginPaint already emptied the update region.
    ReleaseDC(hwnd, paint->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd) {
        // A null window gives a context covering the whole screen with origin 0,0.
        CRegion screen(CDisplay::Instance().ScreenRect());
        return CreateScreenDC(nullptr, POINT {}, screen);
    }
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindOrFail(hwnd, lock);
    if (!node)
        return nullptr;
    return CreateScreenDC(hwnd, manager.ClientOrigin(*node), manager.VisibleRegion(*node, CWindowManager::Area::Client));
}

HDC GetWindowDC(HWND hwnd)
{
    if (!hwnd)
        return GetDC(nullptr);
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindOrFail(hwnd, lock);
    if (!node)
        return nullptr;
    // The window-area visible region and the window origin let this context draw over the
    // non-client area as well.
    CRegion area = manager.VisibleRegion(*node, CWindowManager::Area::Window);
    return CreateScreenDC(hwnd, manager.WindowOrigin(*node), area);
}

int ReleaseDC(HWND, HDC hdc)
{
    auto context = FindDeviceContext(hdc);
    // Only Window-kind contexts are released here. A memory context returns 0 and stays
    // registered.
    if (!context || context->GetKind() != CDeviceContext::Kind::Window)
        return 0;
    DeviceContexts().Remove(reinterpret_cast<std::uintptr_t>(hdc));
    return 1;
}
