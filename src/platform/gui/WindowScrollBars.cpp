// The scroll bars of windows with WS_VSCROLL or WS_HSCROLL: their state
// (SetScrollInfo and the older functions), their drawing in the window's
// frame, and the stylus on them, which sends WM_VSCROLL / WM_HSCROLL.
//
// As on Windows, a scroll bar whose range fits into a page goes away (the
// window loses the style and its client area grows), unless SIF_DISABLENOSCROLL
// keeps it, drawn without a thumb.
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/ScrollBar.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

#include <optional>
#include <vector>

namespace {

// Any value other than SB_VERT maps to WS_HSCROLL, so callers check IsWindowBar first.
DWORD StyleBit(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

bool IsWindowBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

// Draws the shown bars of a window now, a part drawn pressed.
void PaintBars(HWND hwnd, int pressedBar = -1, CScrollBar::Part pressed = CScrollBar::Part::None)
{
    // Geometry and state are copied into CScrollBar values under the lock. The painting through
    // the window DC then happens without the lock.
    std::vector<std::pair<int, CScrollBar>> bars;
    {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        auto node = manager.FindLive(hwnd, lock);
        // An invisible window returns before the dirty flag is cleared, so its bars stay marked
        // dirty.
        if (!node || !manager.IsVisible(*node))
            return;
        node->m_scrollBarsDirty = false;
        // A bar whose style bit is absent has an empty rectangle and is skipped.
        for (int bar : { SB_HORZ, SB_VERT }) {
            RECT rect = WindowScrollBarRect(*node, bar);
            if (!IsRectEmpty(&rect))
                bars.emplace_back(bar, CScrollBar(rect, bar == SB_VERT, node->m_scroll[bar]));
        }
    }
    if (bars.empty())
        return;
    HDC hdc = GetWindowDC(hwnd);
    for (auto& [bar, geometry] : bars)
        geometry.Paint(hdc, bar == pressedBar ? pressed : CScrollBar::Part::None);
    ReleaseDC(hwnd, hdc);
}

// Shows or hides a bar by its style; the frame, and so the client area, changes.
void ShowBar(HWND hwnd, int bar, bool show)
{
    // The style goes through SetWindowLong, which sends WM_STYLECHANGING and WM_STYLECHANGED.
    // SWP_FRAMECHANGED then makes SetWindowPos recompute the client rect and send
    // WM_WINDOWPOSCHANGED without moving the window. No style change means no messages.
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    LONG wanted = show ? (style | static_cast<LONG>(StyleBit(bar))) : (style & ~static_cast<LONG>(StyleBit(bar)));
    if (wanted == style)
        return;
    SetWindowLong(hwnd, GWL_STYLE, wanted);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}

// The result is relative to the window's top-left corner, inset by 0 to 2 border pixels. When both
// bars exist, each stops short of the other's thickness. std::max keeps tiny windows from
// producing inverted rectangles.
RECT WindowScrollBarRect(const CWindowNode& node, int bar)
{
    if (!IsWindowBar(bar) || !(node.m_style & StyleBit(bar)))
        return RECT {};
    int border = ((node.m_style & WS_BORDER) ? 1 : 0) + ((node.m_exStyle & WS_EX_CLIENTEDGE) ? 1 : 0);
    int width = node.m_windowRect.right - node.m_windowRect.left;
    int height = node.m_windowRect.bottom - node.m_windowRect.top;
    int thick = GetSystemMetrics(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL);
    // Example: a 200x100 window with WS_BORDER, both bars, and 16-pixel metrics gives a vertical
    // bar {183,1,199,83} and a horizontal bar {1,83,183,99}.
    if (bar == SB_VERT) {
        int bottom = height - border - ((node.m_style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
        return RECT { std::max(border, width - border - thick), border, width - border, std::max(border, bottom) };
    }
    int right = width - border - ((node.m_style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    return RECT { border, std::max(border, height - border - thick), std::max(border, right), height - border };
}

// Paints only when SetScrollInfo has marked the bars dirty. The lock is released before PaintBars
// takes it again.
void PaintDirtyScrollBars(HWND hwnd)
{
    {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        auto node = manager.FindLive(hwnd, lock);
        if (!node || !node->m_scrollBarsDirty)
            return;
    }
    PaintBars(hwnd);
}

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (!info)
        return 0;
    // SB_CTL forwards to the scroll-bar control itself through its own message.
    if (bar == SB_CTL)
        return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    if (!IsWindowBar(bar))
        return 0;
    auto& manager = CWindowManager::Instance();
    bool show = false;
    bool sameThread = false;
    int position = 0;
    {
        auto lock = manager.Lock();
        auto node = manager.FindOrFail(hwnd, lock);
        if (!node)
            return 0;
        CScrollState& state = node->m_scroll[bar];
        if (info->fMask & SIF_RANGE) {
            state.m_min = info->nMin;
            // A maximum below the minimum is raised to it. Example: nMin 10 and nMax 5 give the
            // range 10..10.
            state.m_max = std::max(info->nMin, info->nMax);
        }
        if (info->fMask & SIF_PAGE)
            state.m_page = info->nPage;
        if (info->fMask & SIF_POS)
            state.m_pos = info->nPos;
        // The returned position is the clamped one, not necessarily info->nPos.
        state.Clamp();
        position = state.m_pos;
        show = state.CanScroll() || (info->fMask & SIF_DISABLENOSCROLL);
        sameThread = node->m_queue == manager.CurrentQueue(lock);
        node->m_scrollBarsDirty = true;
        // Another thread's window is not painted from here. Its bars are marked dirty,
        // m_internalPaint is set, and its queue is woken.
        if (!sameThread) {
            node->m_internalPaint = true;
            manager.Wake(*node->m_queue, lock);
        }
    }
    // Only range, page or SIF_DISABLENOSCROLL can show or hide the bar. Setting the position alone
    // never changes the frame.
    if (info->fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL))
        ShowBar(hwnd, bar, show);
    // Redraw happens after ShowBar so the bars are drawn in the updated frame, and only on the
    // window's own thread.
    if (redraw && sameThread)
        PaintBars(hwnd);
    return position;
}

// Only the fields selected in fMask are written; the others keep the caller's values.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    if (!info)
        return FALSE;
    if (bar == SB_CTL)
        return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    if (!IsWindowBar(bar))
        return FALSE;
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindOrFail(hwnd, lock);
    if (!node)
        return FALSE;
    const CScrollState& state = node->m_scroll[bar];
    if (info->fMask & SIF_RANGE) {
        info->nMin = state.m_min;
        info->nMax = state.m_max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = state.m_page;
    if (info->fMask & SIF_POS)
        info->nPos = state.m_pos;
    // m_trackPos holds the full thumb position stored by TrackWindowScrollBar during a drag.
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = state.m_trackPos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw)
{
    // The old position is read first so it can be returned. If the read fails, the initializer's 0
    // is returned.
    SCROLLINFO old { sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0 };
    GetScrollInfo(hwnd, bar, &old);
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0 };
    SetScrollInfo(hwnd, bar, &info, redraw);
    return old.nPos;
}

int GetScrollPos(HWND hwnd, int bar)
{
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0 };
    return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw)
{
    // SetScrollRange reports TRUE whether or not SetScrollInfo succeeded.
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0 };
    SetScrollInfo(hwnd, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minimum, int* maximum)
{
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0 };
    if (!GetScrollInfo(hwnd, bar, &info))
        return FALSE;
    if (minimum)
        *minimum = info.nMin;
    if (maximum)
        *maximum = info.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // Bar values other than SB_BOTH, SB_HORZ and SB_VERT are ignored but still return TRUE.
    if (bar == SB_BOTH) {
        ShowBar(hwnd, SB_HORZ, show != FALSE);
        ShowBar(hwnd, SB_VERT, show != FALSE);
    } else if (IsWindowBar(bar)) {
        ShowBar(hwnd, bar, show != FALSE);
    }
    return TRUE;
}

// Runs a modal loop from a press on a window's bar until the button is released. Arrow and page
// parts send a single scroll message on the press. The thumb sends SB_THUMBTRACK as it is dragged
// and SB_THUMBPOSITION when it is released.
void TrackWindowScrollBar(HWND hwnd, int bar, POINT screen)
{
    auto& manager = CWindowManager::Instance();
    auto geometry = [&]() -> std::optional<CScrollBar> {
        auto lock = manager.Lock();
        auto node = manager.FindLive(hwnd, lock);
        if (!node)
            return std::nullopt;
        RECT rect = WindowScrollBarRect(*node, bar);
        POINT origin = manager.WindowOrigin(*node);
        // The window-relative bar rectangle is moved to screen coordinates so it can be hit-tested
        // against the screen point.
        OffsetRect(&rect, origin.x, origin.y);
        return CScrollBar(rect, bar == SB_VERT, node->m_scroll[bar]);
    };
    auto start = geometry();
    if (!start)
        return;
    CScrollBar::Part part = start->HitTest(screen);
    if (part == CScrollBar::Part::None)
        return;
    UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    int startPosition = GetScrollPos(hwnd, bar);
    int track = startPosition;
    auto setTrack = [&](int value) {
        auto lock = manager.Lock();
        if (auto node = manager.FindLive(hwnd, lock))
            node->m_scroll[bar].m_trackPos = value;
    };
    // The track position is stored before any messages, so handlers can read the full value
    // through SIF_TRACKPOS. The message's high word holds only 16 bits of it.
    setTrack(track);
    SetCapture(hwnd);
    PaintBars(hwnd, bar, part);
    if (part != CScrollBar::Part::Thumb)
        SendMessage(hwnd, message, MAKEWPARAM(CScrollBar::CodeOf(part), 0), 0);
    for (;;) {
        MSG msg;
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // A WM_QUIT taken here is posted again so the outer message loop still ends. A
            // GetMessage error ends tracking.
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Tracking stops if the window was destroyed or lost capture while other messages were
        // dispatched.
        if (!IsWindow(hwnd) || GetCapture() != hwnd)
            break;
        if (msg.message == WM_LBUTTONUP)
            break;
        if (msg.message == WM_MOUSEMOVE) {
            if (part == CScrollBar::Part::Thumb) {
                // The drag is measured from the press point along the bar's axis and applied to
                // the starting position. Messages are sent only when the resulting position
                // changes.
                int delta = bar == SB_VERT ? msg.pt.y - screen.y : msg.pt.x - screen.x;
                int next = start->PositionAfterDrag(startPosition, delta);
                if (next != track) {
                    track = next;
                    setTrack(track);
                    SendMessage(hwnd, message, MAKEWPARAM(SB_THUMBTRACK, static_cast<unsigned>(track)), 0);
                    PaintBars(hwnd, bar, part);
                }
            }
            continue;
        }
        // All other mouse messages are swallowed during tracking. Non-mouse messages are
        // dispatched so windows keep painting.
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The closing messages and the unpressed repaint go only to a window that still exists.
    if (IsWindow(hwnd)) {
        if (GetCapture() == hwnd)
            ReleaseCapture();
        if (part == CScrollBar::Part::Thumb)
            SendMessage(hwnd, message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<unsigned>(track)), 0);
        SendMessage(hwnd, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        PaintBars(hwnd);
    }
}
