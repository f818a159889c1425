// CMenu: a menu (HMENU) — a list of items: commands, separators and submenus,
// each with its text, enabled/grayed state, check mark and radio mark. The
// functions that build and query menus live in MenuApi.cpp; showing one is
// CMenuTracker's job.
#pragma once

#include "platform/gui/HandleTable.h"
#include "platform/gui/WinDefs.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct CMenuItem {
    bool m_separator = false;
    bool m_radio = false;
    bool m_checked = false;
    bool m_grayed = false;
    bool m_default = false;
    UINT m_id = 0;
    HMENU m_submenu = nullptr;
    std::wstring m_text;
};

class CMenu {
public:
    bool m_popup = true;
    std::vector<CMenuItem> m_items;
};

CHandleTable<CMenu>& Menus();
std::shared_ptr<CMenu> FindMenu(HMENU menu);
// Guards the items of every menu: menus are small and rarely touched from two
// threads, so one lock is enough.
std::mutex& MenuMutex();
