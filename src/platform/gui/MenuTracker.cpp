// The popup-menu windows and their modal loop.
#include "platform/gui/MenuTracker.h"

#include "platform/gui/Display.h"
#include "platform/gui/Menu.h"
#include "platform/gui/MenuLevel.h"
#include "platform/gui/SystemMessages.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowManager.h"
#include "platform/gui/WindowObject.h"

#include <algorithm>
#include <cwctype>

namespace {

// The tracker running now, if any, and the thread it runs on. Windows allows
// one menu at a time on the whole screen; so does this.
std::mutex g_currentMutex;
// Set and cleared by Track, and read by ItemRect and EndCurrent, which may run on other threads,
// always under g_currentMutex.
CMenuTracker* g_current = nullptr;

}

class CMenuTracker::CLevelWindow final : public CWindowObject {
public:
    // The creation parameter is the tracker that created the window; painting is handed back to
    // it. MA_NOACTIVATE keeps the owner active. Erasing is skipped because Paint fills the whole
    // client area.
    CLevelWindow(HWND, const CREATESTRUCT& create)
        : m_tracker(static_cast<CMenuTracker*>(create.lpCreateParams))
    {
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_PAINT:
            m_tracker->Paint(Window());
            return 0;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_ERASEBKGND:
            return 1;
        default:
            return DefWindowProc(Window(), message, wParam, lParam);
        }
    }

private:
    // The tracker destroys its level windows before it goes.
    CMenuTracker* m_tracker;
};

namespace {

ATOM RegisterMenuClass(WNDPROC procedure)
{
    // Registers the class once per process. The procedure from the first call is the one used, and
    // later calls get the same atom whatever they pass.
    static ATOM const atom = [&] {
        WNDCLASS windowClass {};
        windowClass.lpfnWndProc = procedure;
        windowClass.lpszClassName = CMenuTracker::kClassName;
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        return manager.RegisterClass(windowClass, true, lock);
    }();
    return atom;
}


}

CMenuTracker::CMenuTracker(HWND owner, UINT flags)
    : m_owner(owner)
    , m_flags(flags)
{
    // Makes sure the class exists before OpenLevel creates any level window.
    RegisterMenuClass(ObjectWindowProc<CLevelWindow>);
}

CMenuTracker::~CMenuTracker() { CloseLevelsFrom(0); }

void CMenuTracker::OpenLevel(HMENU menu, int x, int y, UINT align, int parentItem)
{
    // Sent before Layout, so checks or states the owner changes in reply are in the snapshot. The
    // index is the parent item's, or 0 for the top level, where parentItem is -1.
    if (!(m_flags & TPM_NONOTIFY) && IsWindow(m_owner))
        SendMessage(m_owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                    MAKELPARAM(static_cast<unsigned>(std::max(parentItem, 0)), FALSE));
    auto level = std::make_unique<CMenuLevel>();
    level->m_menu = menu;
    level->Layout();
    int width = level->m_screen.right;
    int height = level->m_screen.bottom;
    // With TPM_RIGHTALIGN, x 200 and width 140, the menu's left edge is 60.
    if (align & TPM_RIGHTALIGN)
        x -= width;
    else if (align & TPM_CENTERALIGN)
        x -= width / 2;
    if (align & TPM_BOTTOMALIGN)
        y -= height;
    else if (align & TPM_VCENTERALIGN)
        y -= height / 2;
    // Keep the menu on the screen, below the title strip.
    RECT area = CDisplay::Instance().WorkArea();
    // With a work area 0..240 wide, width 140 and x 180, the bound is max(0, 100), so x becomes
    // 100. The max keeps the bounds ordered when the menu is wider than the area, pinning it to
    // the left edge.
    x = std::clamp(x, static_cast<int>(area.left), std::max<int>(area.left, area.right - width));
    y = std::clamp(y, static_cast<int>(area.top), std::max<int>(area.top, area.bottom - height));
    level->m_screen = RECT { x, y, x + width, y + height };
    CMenuLevel* raw = level.get();
    // The level is stored before its window exists. If creation fails, the level stays with a null
    // window and nothing is published; Track checks for this.
    m_levels.push_back(std::move(level));
    raw->m_window = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClassName, L"", WS_POPUP, x, y, width, height,
                                   nullptr, nullptr, nullptr, this);
    if (!raw->m_window)
        return;
    ShowWindow(raw->m_window, SW_SHOWNA);
    Publish();
}

void CMenuTracker::Publish()
{
    // Builds a copy of each level's menu, screen rectangle and item rectangles, then swaps it in
    // under g_currentMutex. ItemRect on another thread reads this copy and never touches m_levels.
    std::vector<Published> published;
    for (auto& level : m_levels) {
        Published entry { level->m_menu, level->m_screen, {} };
        for (const CMenuLevel::Item& item : level->m_items)
            entry.m_items.push_back(item.m_rect);
        published.push_back(std::move(entry));
    }
    std::lock_guard lock(g_currentMutex);
    m_published = std::move(published);
    m_firstWindow = m_levels.empty() ? nullptr : m_levels[0]->m_window;
}

void CMenuTracker::CloseLevelsFrom(std::size_t level)
{
    // Closes the deepest level first; 0 closes every level. The result is republished even when
    // nothing closed.
    while (m_levels.size() > level) {
        HWND window = m_levels.back()->m_window;
        m_levels.pop_back();
        if (window)
            DestroyWindow(window);
    }
    Publish();
}

void CMenuTracker::Highlight(std::size_t level, int item)
{
    CMenuLevel& target = *m_levels[level];
    // Repaints only when the highlight actually changes; -1 clears it.
    if (target.m_highlight == item)
        return;
    target.m_highlight = item;
    InvalidateRect(target.m_window, nullptr, FALSE);
}

bool CMenuTracker::HitTest(POINT screen, std::size_t& level, int& item) const
{
    // Searches from the deepest level outward, because a submenu overlaps its parent by two pixels
    // and must win there. A point in a level's frame gives that level with item -1.
    for (std::size_t i = m_levels.size(); i-- > 0;) {
        const CMenuLevel& candidate = *m_levels[i];
        if (!PtInRect(&candidate.m_screen, screen))
            continue;
        level = i;
        item = -1;
        item = candidate.ItemAt(POINT { screen.x - candidate.m_screen.left, screen.y - candidate.m_screen.top });
        return true;
    }
    return false;
}

void CMenuTracker::OpenSubmenu(std::size_t level)
{
    CMenuLevel& parent = *m_levels[level];
    // Acts only on a highlighted, enabled submenu item, and closes anything deeper first so only
    // one chain of levels is open.
    if (parent.m_highlight < 0)
        return;
    const CMenuLevel::Item& item = parent.m_items[static_cast<std::size_t>(parent.m_highlight)];
    if (!item.m_submenu || item.m_grayed)
        return;
    CloseLevelsFrom(level + 1);
    // To the right of the item, or to its left when there is no room.
    int x = parent.m_screen.right - 2;
    int y = parent.m_screen.top + item.m_rect.top - 1;
    OpenLevel(item.m_submenu, x, y, TPM_LEFTALIGN | TPM_TOPALIGN, parent.m_highlight);
    CMenuLevel& child = *m_levels.back();
    // The child lies left of the intended spot only when the clamp in OpenLevel moved it. It is
    // then moved to the parent's left side, but not past x 0. With a parent spanning 100..240, a
    // 240-wide screen and a 140-wide child, x 238 clamps to 100, so the child moves to max(0,
    // 100-140+2) = 0.
    if (child.m_screen.left < parent.m_screen.right - 2) {
        int width = child.m_screen.right - child.m_screen.left;
        int left = std::max(0, static_cast<int>(parent.m_screen.left) - width + 2);
        OffsetRect(&child.m_screen, left - child.m_screen.left, 0);
        SetWindowPos(child.m_window, nullptr, child.m_screen.left, child.m_screen.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Publish();
    }
}

void CMenuTracker::Choose(std::size_t level, int item)
{
    if (item < 0)
        return;
    // A separator or grayed item is still highlighted, but nothing happens. A submenu opens, and a
    // command ends the loop with its id.
    Highlight(level, item);
    const CMenuLevel::Item& chosen = m_levels[level]->m_items[static_cast<std::size_t>(item)];
    if (chosen.m_separator || chosen.m_grayed)
        return;
    if (chosen.m_submenu) {
        OpenSubmenu(level);
        return;
    }
    m_command = chosen.m_id;
    m_done = true;
}

void CMenuTracker::HandlePointer(const MSG& msg)
{
    // Pointer coordinates are relative to the window that got the message, usually the capture
    // window, and are turned into screen coordinates for HitTest.
    POINT screen { GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam) };
    ClientToScreen(msg.hwnd, &screen);
    std::size_t level = 0;
    int item = -1;
    bool inside = HitTest(screen, level, item);
    switch (msg.message) {
    case WM_LBUTTONDOWN:
        m_pressedInside = inside;
        // A press outside every level ends tracking with no command.
        if (!inside) {
            m_done = true;
            return;
        }
        // A press inside closes every level deeper than the one hit, then opens the submenu under
        // the press, if any.
        CloseLevelsFrom(level + 1);
        if (item >= 0) {
            Highlight(level, item);
            if (m_levels[level]->m_items[static_cast<std::size_t>(item)].m_submenu)
                OpenSubmenu(level);
        }
        break;
    case WM_MOUSEMOVE:
        // Dragging highlights only in the deepest level, so a drag across a parent does not move
        // its highlight.
        if ((msg.wParam & MK_LBUTTON) && inside && item >= 0 && level + 1 == m_levels.size())
            Highlight(level, item);
        break;
    case WM_LBUTTONUP:
        // A release chooses only when the press also began inside. Submenu items are skipped here
        // because the press already opened them.
        if (inside && m_pressedInside && item >= 0
            && !m_levels[level]->m_items[static_cast<std::size_t>(item)].m_submenu)
            Choose(level, item);
        m_pressedInside = false;
        break;
    default:
        break;
    }
}

void CMenuTracker::MoveHighlight(int direction)
{
    CMenuLevel& level = *m_levels.back();
    int count = static_cast<int>(level.m_items.size());
    if (count == 0)
        return;
    int index = level.m_highlight;
    for (int step = 0; step < count; ++step) {
        // Wraps around: with 4 items and the highlight on 3, moving down gives 0. With no
        // highlight, moving down starts at 0 and moving up at the last item. The step limit stops
        // a menu made only of separators. Grayed items can be highlighted.
        index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
        if (!level.m_items[static_cast<std::size_t>(index)].m_separator) {
            Highlight(m_levels.size() - 1, index);
            return;
        }
    }
}

void CMenuTracker::HandleKey(const MSG& msg)
{
    std::size_t deepest = m_levels.size() - 1;
    if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
        // Characters come from the TranslateMessage call in Track. The first item in the deepest
        // level whose mnemonic matches is passed to Choose.
        auto letter = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(msg.wParam)));
        const auto& items = m_levels[deepest]->m_items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i].m_separator && CMenuLevel::Mnemonic(items[i].m_text) == letter) {
                Choose(deepest, static_cast<int>(i));
                return;
            }
        }
        return;
    }
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return;
    switch (msg.wParam) {
    case VK_UP:
        MoveHighlight(-1);
        break;
    case VK_DOWN:
        MoveHighlight(1);
        break;
    case VK_RIGHT:
        // Opens the highlighted submenu. If a new level appeared, its first non-separator item is
        // highlighted.
        OpenSubmenu(deepest);
        if (m_levels.size() > deepest + 1)
            MoveHighlight(1);
        break;
    case VK_LEFT:
        if (deepest > 0)
            CloseLevelsFrom(deepest);
        break;
    case VK_ESCAPE:
        // Escape closes only the deepest submenu; at the top level it ends tracking with no
        // command.
        if (deepest > 0)
            CloseLevelsFrom(deepest);
        else
            m_done = true;
        break;
    case VK_RETURN: {
        int highlight = m_levels[deepest]->m_highlight;
        if (highlight >= 0) {
            bool submenu = m_levels[deepest]->m_items[static_cast<std::size_t>(highlight)].m_submenu != nullptr;
            Choose(deepest, highlight);
            if (submenu && m_levels.size() > deepest + 1)
                MoveHighlight(1);
        }
        break;
    }
    default:
        break;
    }
}

UINT CMenuTracker::Track(HMENU menu, int x, int y)
{
    {
        std::lock_guard lock(g_currentMutex);
        // Only one tracker runs in the process at a time; a second call returns 0 at once.
        if (g_current)
            return 0;
        g_current = this;
    }
    ++s_tracking;
    OpenLevel(menu, x, y, m_flags, -1);
    // Capture on the first level's window sends every pointer message to the loop, wherever the
    // press lands. Without a window, the loop never runs.
    if (!m_levels.empty() && m_levels[0]->m_window)
        SetCapture(m_levels[0]->m_window);
    else
        m_done = true;

    while (!m_done) {
        MSG msg;
        // The loop ends on a chosen command or cancel, on the quit message, on kMsgEndMenu from
        // EndCurrent, or when the owner window is gone.
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // Leave the quit request for the loop that owns it.
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == kMsgEndMenu || !IsWindow(m_owner)) {
            break;
        }
        bool pointer = msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
        bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
        // Pointer and key messages are handled here and never dispatched. Other messages are
        // dispatched so windows keep painting.
        if (pointer) {
            HandlePointer(msg);
        } else if (key) {
            if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
                TranslateMessage(&msg);
            HandleKey(msg);
        } else {
            DispatchMessage(&msg);
        }
        // Takes capture back if something released it while the menu is still open.
        if (GetCapture() == nullptr && !m_levels.empty() && m_levels[0]->m_window && !m_done)
            SetCapture(m_levels[0]->m_window);
    }
    // Capture is released before the windows are destroyed. g_current is cleared only after an
    // empty set of levels has been published.
    if (!m_levels.empty() && GetCapture() == m_levels[0]->m_window)
        ReleaseCapture();
    CloseLevelsFrom(0);
    {
        std::lock_guard lock(g_currentMutex);
        g_current = nullptr;
    }
    --s_tracking;
    return m_command;
}

bool CMenuTracker::ItemRect(HMENU menu, UINT position, RECT& rect)
{
    std::lock_guard lock(g_currentMutex);
    if (!g_current)
        return false;
    // Uses the published copy, so it works from any thread. The first level showing that menu is
    // used, and the item rectangle is moved by the level's screen origin.
    for (auto& level : g_current->m_published) {
        if (level.m_menu != menu || position >= level.m_items.size())
            continue;
        rect = level.m_items[position];
        OffsetRect(&rect, level.m_screen.left, level.m_screen.top);
        return true;
    }
    return false;
}

bool CMenuTracker::EndCurrent()
{
    std::lock_guard lock(g_currentMutex);
    // The window is read under the lock. Posting to it puts kMsgEndMenu in the queue of the thread
    // that is tracking, where the loop ends on it.
    if (!g_current || !g_current->m_firstWindow)
        return false;
    return PostMessage(g_current->m_firstWindow, kMsgEndMenu, 0, 0) != FALSE;
}

void CMenuTracker::Paint(HWND hwnd)
{
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint run even when no level matches, so the window's update region is
    // still validated.
    HDC hdc = BeginPaint(hwnd, &paint);
    for (auto& level : m_levels) {
        if (level->m_window == hwnd) {
            RECT client;
            GetClientRect(hwnd, &client);
            level->Paint(hdc, client);
        }
    }
    EndPaint(hwnd, &paint);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS*)
{
    if (!IsMenu(menu) || !IsWindow(owner))
        return FALSE;
    bool notify = !(flags & TPM_NONOTIFY);
    if (notify)
        SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
    UINT command = 0;
    {
        // The tracker is scoped so its level windows are gone before WM_UNINITMENUPOPUP is sent.
        CMenuTracker tracker(owner, flags);
        command = tracker.Track(menu, x, y);
    }
    if (notify && IsWindow(owner)) {
        SendMessage(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    // With TPM_RETURNCMD the command is returned, 0 when cancelled. Otherwise WM_COMMAND is posted
    // for a chosen command, and TRUE is returned even on cancel.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(command);
    if (command && IsWindow(owner))
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    // The reserved argument and the rectangle are ignored.
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu() { return CMenuTracker::EndCurrent() ? TRUE : FALSE; }

BOOL GetMenuItemRect(HWND, HMENU menu, UINT position, RECT* rect)
{
    if (!rect)
        return FALSE;
    // Succeeds only while some menu is being tracked; the window argument is not used.
    return CMenuTracker::ItemRect(menu, position, *rect) ? TRUE : FALSE;
}
