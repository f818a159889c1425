// CMenuLevel: one open level of a popup menu (the menu or a submenu opened
// from it): a copy of its items taken when it opens, their rectangles, the
// highlighted item, and its drawing in the flat Pocket PC look — white, a
// one-pixel frame, the highlighted item in the selection colour, check and
// radio marks in a left column, accelerator texts on the right, an arrow for
// submenus, grey text for grayed items.
#pragma once

#include "platform/gui/WinDefs.h"

#include <string>
#include <vector>

class CMenuLevel {
public:
    struct Item {
        RECT m_rect {};
        bool m_separator = false;
        bool m_grayed = false;
        bool m_checked = false;
        bool m_radio = false;
        bool m_default = false;
        UINT m_id = 0;
        HMENU m_submenu = nullptr;
        std::wstring m_text;
    };

    // Copies the items of m_menu and measures them; m_screen receives the
    // level's size (at the origin).
    void Layout();
    void Paint(HDC hdc, const RECT& client) const;
    // The item under a point of the level's client area, or -1.
    int ItemAt(POINT local) const;
    // The letter an item's '&' marks, upper-cased (0 for none).
    static wchar_t Mnemonic(const std::wstring& text);

    HMENU m_menu = nullptr;
    HWND m_window = nullptr;
    RECT m_screen {};
    int m_highlight = -1;
    std::vector<Item> m_items;
};
