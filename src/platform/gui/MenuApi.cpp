// Building and querying menus.
#include "platform/base/LastError.h"
#include "platform/gui/Menu.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

#include <algorithm>
#include <cwchar>

// A single table for the whole process, built on first use. The key that Add returns becomes the
// HMENU, so every handle in this file is a table key cast to a pointer type.
CHandleTable<CMenu>& Menus()
{
    static CHandleTable<CMenu> table;
    return table;
}

// Looks up the handle without taking MenuMutex. A handle not in the table gives an empty pointer,
// and every caller here checks for that.
std::shared_ptr<CMenu> FindMenu(HMENU menu) { return Menus().Find(reinterpret_cast<std::uintptr_t>(menu)); }

// A function-local static, so the lock exists on first use whatever order static objects are built
// in.
std::mutex& MenuMutex()
{
    static std::mutex mutex;
    return mutex;
}

namespace {

// Menus nest no deeper than this; deeper (or circular) chains are not searched.
constexpr int kMaxMenuDepth = 16;

// Names an item by its menu and index instead of by address. The shared_ptr keeps the menu alive,
// but the index and the pointer from Item() stay meaningful only while the lock is held and that
// menu's vector is not changed.
struct ItemRef {
    std::shared_ptr<CMenu> m_menu;
    std::size_t m_index = 0;
    CMenuItem* Item() const { return &m_menu->m_items[m_index]; }
};

// Finds an item by position or (searching submenus too) by command. Menu lock held.
bool FindItem(HMENU handle, UINT item, UINT flags, ItemRef& found, int depth = 0)
{
    // A search by command is depth-first. It checks this menu's own commands first, then each
    // submenu in order, so with a duplicate id the outer one wins. For example, id 5 at index 2
    // here and also inside a submenu gives {menu, 2}. Positions are never looked up in submenus.
    // The depth test stops a circular chain of menus after 17 levels.
    auto menu = FindMenu(handle);
    if (!menu || depth > kMaxMenuDepth)
        return false;
    if (flags & MF_BYPOSITION) {
        if (item >= menu->m_items.size())
            return false;
        found = ItemRef { menu, item };
        return true;
    }
    for (std::size_t i = 0; i < menu->m_items.size(); ++i) {
        const CMenuItem& entry = menu->m_items[i];
        // Submenu and separator entries are skipped, so their m_id (0 from MakeItem) never answers
        // a search for command 0.
        if (!entry.m_submenu && !entry.m_separator && entry.m_id == item) {
            found = ItemRef { menu, i };
            return true;
        }
    }
    for (const CMenuItem& entry : menu->m_items) {
        if (entry.m_submenu && FindItem(entry.m_submenu, item, flags, found, depth + 1))
            return true;
    }
    return false;
}

// Builds a fresh item from the flag bits. MF_GRAYED and MF_DISABLED both become the one grayed
// state. MF_POPUP makes the value a submenu handle; otherwise it is the command id. m_radio is
// never set here, and separators drop any text.
CMenuItem MakeItem(UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text)
{
    CMenuItem item;
    item.m_separator = (flags & MF_SEPARATOR) != 0;
    item.m_grayed = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
    item.m_checked = (flags & MF_CHECKED) != 0;
    item.m_default = (flags & MF_DEFAULT) != 0;
    if (flags & MF_POPUP)
        item.m_submenu = reinterpret_cast<HMENU>(idOrSubmenu);
    else
        item.m_id = static_cast<UINT>(idOrSubmenu);
    if (text && !item.m_separator)
        item.m_text = text;
    return item;
}

bool ValidSubmenu(UINT flags, UINT_PTR idOrSubmenu)
{
    // Items that are not popups always pass. A popup must name a menu that is still in the table.
    return !(flags & MF_POPUP) || FindMenu(reinterpret_cast<HMENU>(idOrSubmenu)) != nullptr;
}

// Removes the handle before visiting its items. A submenu reached a second time, or through a
// cycle, is then already gone and stops the walk. Callers hold MenuMutex.
void DestroyMenuTree(HMENU handle, int depth)
{
    auto menu = Menus().Remove(reinterpret_cast<std::uintptr_t>(handle));
    if (!menu || depth > kMaxMenuDepth)
        return;
    for (const CMenuItem& item : menu->m_items) {
        if (item.m_submenu)
            DestroyMenuTree(item.m_submenu, depth + 1);
    }
}

}

// The menu's m_popup starts true, and the table key becomes the handle.
HMENU CreatePopupMenu() { return reinterpret_cast<HMENU>(Menus().Add(std::make_shared<CMenu>())); }

HMENU CreateMenu()
{
    auto menu = std::make_shared<CMenu>();
    menu->m_popup = false;
    // m_popup false is the only thing that tells these menus apart from CreatePopupMenu's.
    return reinterpret_cast<HMENU>(Menus().Add(menu));
}

BOOL DestroyMenu(HMENU menu)
{
    std::lock_guard lock(MenuMutex());
    if (!FindMenu(menu)) {
        SetLastError(kErrorInvalidMenuHandle);
        return FALSE;
    }
    // Destroys this menu and, recursively, every submenu its items name, all under one lock.
    DestroyMenuTree(menu, 0);
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return FindMenu(menu) ? TRUE : FALSE; }

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text)
{
    // Position -1 as a UINT is the largest value, which InsertMenu clamps to the end.
    // MF_BYPOSITION is forced whatever the caller passed, so with 3 items the new one lands at
    // index 3.
    return InsertMenu(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idOrSubmenu, text);
}

BOOL InsertMenu(HMENU handle, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text)
{
    std::lock_guard lock(MenuMutex());
    auto menu = FindMenu(handle);
    // An unknown target menu, or a popup naming an unknown submenu, fails with the invalid-handle
    // error. A command that is not found further down fails without one.
    if (!menu || !ValidSubmenu(flags, idOrSubmenu)) {
        SetLastError(kErrorInvalidMenuHandle);
        return FALSE;
    }
    CMenuItem item = MakeItem(flags, idOrSubmenu, text);
    if (flags & MF_BYPOSITION) {
        // Inserts before the given index, clamped to the end. Position 9 in a 4-item menu inserts
        // at 4.
        std::size_t at = std::min<std::size_t>(position, menu->m_items.size());
        menu->m_items.insert(menu->m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        return TRUE;
    }
    ItemRef found;
    if (!FindItem(handle, position, flags, found))
        return FALSE;
    // By command, the new item goes before the match, inside whichever menu (possibly a submenu)
    // holds it.
    found.m_menu->m_items.insert(found.m_menu->m_items.begin() + static_cast<std::ptrdiff_t>(found.m_index),
                                 std::move(item));
    return TRUE;
}

BOOL ModifyMenu(HMENU handle, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text)
{
    std::lock_guard lock(MenuMutex());
    ItemRef found;
    if (!FindItem(handle, position, flags, found) || !ValidSubmenu(flags, idOrSubmenu))
        return FALSE;
    CMenuItem* item = found.Item();
    // Replacing a submenu destroys the old one, as on Windows.
    HMENU oldSubmenu = item->m_submenu;
    // MakeItem cannot set m_radio, so the radio mark from CheckMenuRadioItem is carried over by
    // hand. Everything else about the item is replaced.
    bool radio = item->m_radio;
    *item = MakeItem(flags, idOrSubmenu, text);
    item->m_radio = radio;
    // The old submenu is destroyed only when it differs from the new one, so modifying an item
    // with its own submenu keeps that submenu alive.
    if (oldSubmenu && oldSubmenu != item->m_submenu)
        DestroyMenuTree(oldSubmenu, 0);
    return TRUE;
}

namespace {

BOOL TakeOut(HMENU handle, UINT position, UINT flags, bool destroySubmenu)
{
    std::lock_guard lock(MenuMutex());
    ItemRef found;
    if (!FindItem(handle, position, flags, found))
        return FALSE;
    // Read before the erase, because erasing invalidates the pointer that Item() returns.
    // RemoveMenu leaves the submenu alive; DeleteMenu destroys it.
    HMENU submenu = found.Item()->m_submenu;
    found.m_menu->m_items.erase(found.m_menu->m_items.begin() + static_cast<std::ptrdiff_t>(found.m_index));
    if (destroySubmenu && submenu)
        DestroyMenuTree(submenu, 0);
    return TRUE;
}

}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return TakeOut(menu, position, flags, false); }

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return TakeOut(menu, position, flags, true); }

int GetMenuItemCount(HMENU handle)
{
    std::lock_guard lock(MenuMutex());
    auto menu = FindMenu(handle);
    // Returns -1 for an unknown handle, so it can be told apart from an empty menu's 0.
    return menu ? static_cast<int>(menu->m_items.size()) : -1;
}

UINT GetMenuItemID(HMENU handle, int position)
{
    std::lock_guard lock(MenuMutex());
    auto menu = FindMenu(handle);
    if (!menu || position < 0 || static_cast<std::size_t>(position) >= menu->m_items.size())
        return static_cast<UINT>(-1);
    const CMenuItem& item = menu->m_items[static_cast<std::size_t>(position)];
    // Works by position only. A submenu entry reports -1, the same as a position out of range; a
    // separator reports its m_id of 0.
    return item.m_submenu ? static_cast<UINT>(-1) : item.m_id;
}

HMENU GetSubMenu(HMENU handle, int position)
{
    std::lock_guard lock(MenuMutex());
    auto menu = FindMenu(handle);
    if (!menu || position < 0 || static_cast<std::size_t>(position) >= menu->m_items.size())
        return nullptr;
    // Returns null both for a bad position and for an item that is not a submenu.
    return menu->m_items[static_cast<std::size_t>(position)].m_submenu;
}

DWORD CheckMenuItem(HMENU handle, UINT item, UINT flags)
{
    std::lock_guard lock(MenuMutex());
    ItemRef found;
    if (!FindItem(handle, item, flags, found))
        return static_cast<DWORD>(-1);
    // Returns the previous state as MF_CHECKED or MF_UNCHECKED, or -1 when no item matches.
    // Passing no MF_CHECKED bit clears the mark.
    DWORD previous = found.Item()->m_checked ? MF_CHECKED : MF_UNCHECKED;
    found.Item()->m_checked = (flags & MF_CHECKED) != 0;
    return previous;
}

BOOL CheckMenuRadioItem(HMENU handle, UINT first, UINT last, UINT check, UINT flags)
{
    std::lock_guard lock(MenuMutex());
    auto menu = FindMenu(handle);
    if (!menu)
        return FALSE;
    // Covers this menu only, never its submenus. first..last is inclusive and is matched against
    // the index or the command id.
    bool byPosition = (flags & MF_BYPOSITION) != 0;
    bool checkedOne = false;
    for (std::size_t i = 0; i < menu->m_items.size(); ++i) {
        CMenuItem& item = menu->m_items[i];
        UINT key = byPosition ? static_cast<UINT>(i) : item.m_id;
        if (item.m_separator || item.m_submenu || key < first || key > last)
            continue;
        // Every item in range becomes a radio item, and only the one equal to check is marked. For
        // first 0, last 2, check 1 by position, items 0 and 2 are cleared and item 1 is marked.
        // Separators and submenus in range are left alone.
        item.m_radio = true;
        item.m_checked = key == check;
        checkedOne = checkedOne || item.m_checked;
    }
    // TRUE only when some item in range equalled check.
    return checkedOne ? TRUE : FALSE;
}

BOOL EnableMenuItem(HMENU handle, UINT item, UINT flags)
{
    std::lock_guard lock(MenuMutex());
    ItemRef found;
    if (!FindItem(handle, item, flags, found))
        return -1;
    // Reports the previous state as MF_GRAYED or MF_ENABLED.
    BOOL previous = found.Item()->m_grayed ? MF_GRAYED : MF_ENABLED;
    found.Item()->m_grayed = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
    return previous;
}

UINT GetMenuState(HMENU handle, UINT item, UINT flags)
{
    std::lock_guard lock(MenuMutex());
    ItemRef found;
    if (!FindItem(handle, item, flags, found))
        return static_cast<UINT>(-1);
    const CMenuItem* entry = found.Item();
    UINT state = (entry->m_grayed ? MF_GRAYED : 0) | (entry->m_checked ? MF_CHECKED : 0)
        | (entry->m_separator ? MF_SEPARATOR : 0) | (entry->m_radio ? MFT_RADIOCHECK : 0)
        | (entry->m_default ? MF_DEFAULT : 0);
    if (entry->m_submenu) {
        auto submenu = FindMenu(entry->m_submenu);
        // For a submenu item, bits 8 to 15 carry its item count, capped at 255. Three items give
        // MF_POPUP | 0x300; a dead submenu handle gives a count of 0.
        UINT count = submenu ? static_cast<UINT>(std::min<std::size_t>(submenu->m_items.size(), 0xFF)) : 0;
        state |= MF_POPUP | (count << 8);
    }
    return state;
}

int GetMenuString(HMENU handle, UINT item, LPWSTR buffer, int bufferLength, UINT flags)
{
    std::lock_guard lock(MenuMutex());
    ItemRef found;
    if (!FindItem(handle, item, flags, found))
        return 0;
    const std::wstring& text = found.Item()->m_text;
    // A null buffer or a length of zero or less returns the full text length and copies nothing.
    if (!buffer || bufferLength <= 0)
        return static_cast<int>(text.size());
    // Copies at most bufferLength-1 characters and always terminates. "Open" into a length of 3
    // writes "Op" and returns 2. An unknown item returns 0, the same as empty text.
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(bufferLength - 1));
    std::wmemcpy(buffer, text.data(), count);
    buffer[count] = 0;
    return static_cast<int>(count);
}
