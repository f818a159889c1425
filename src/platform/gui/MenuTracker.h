// CMenuTracker: shows a popup menu and runs its modal loop (TrackPopupMenuEx).
// Each open level (the menu and any submenus opened from it) is a window of
// class "#32768" on the calling thread, drawn in the flat Pocket PC look:
// white, a one-pixel frame, the highlighted item in the selection colour,
// check and radio marks in a left column, an arrow for submenus. A tap on an
// item chooses it, a tap outside dismisses the menu; the arrow keys, Enter,
// Escape and the '&' letters work as on Windows.
#pragma once

#include "platform/gui/MenuLevel.h"
#include "platform/gui/WinDefs.h"

#include <atomic>
#include <memory>
#include <vector>

class CMenuTracker {
public:
    static constexpr wchar_t kClassName[] = L"#32768";

    CMenuTracker(HWND owner, UINT flags);
    ~CMenuTracker();
    CMenuTracker(const CMenuTracker&) = delete;
    CMenuTracker& operator=(const CMenuTracker&) = delete;

    // Shows the menu with its corner at (x, y) as the flags align it, runs
    // the loop and answers the chosen command (0 when dismissed).
    UINT Track(HMENU menu, int x, int y);

    // The tracker running on any thread, for EndMenu and GetMenuItemRect.
    static bool ItemRect(HMENU menu, UINT position, RECT& rect);
    static bool EndCurrent();
    // Whether a popup menu is open on any thread (safe under the window lock).
    static bool IsTracking() { return s_tracking.load() > 0; }

private:
    // The window object of each open level: paints its level.
    class CLevelWindow;
    void OpenLevel(HMENU menu, int x, int y, UINT align, int parentItem);
    void CloseLevelsFrom(std::size_t level);
    void Paint(HWND hwnd);
    void Highlight(std::size_t level, int item);
    bool HitTest(POINT screen, std::size_t& level, int& item) const;
    void OpenSubmenu(std::size_t level);
    void Choose(std::size_t level, int item);
    void HandlePointer(const MSG& msg);
    void HandleKey(const MSG& msg);
    void MoveHighlight(int direction);

    // What other threads may read of the open levels (EndMenu,
    // GetMenuItemRect): refreshed after every change, under the tracker lock.
    struct Published {
        HMENU m_menu = nullptr;
        RECT m_screen {};
        std::vector<RECT> m_items;
    };
    void Publish();

    HWND m_owner;
    UINT m_flags;
    std::vector<Published> m_published;
    HWND m_firstWindow = nullptr;
    std::vector<std::unique_ptr<CMenuLevel>> m_levels;
    bool m_done = false;
    UINT m_command = 0;
    bool m_pressedInside = false;
    static inline std::atomic<int> s_tracking { 0 };
};
