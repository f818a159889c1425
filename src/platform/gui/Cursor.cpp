// Cursors. The stylus has no pointer to show, so a cursor is a state: the SDL
// backend shows the wait cursor as the desktop's busy pointer, and tests read
// it back with GetCursor.
#include "platform/gui/Display.h"
#include "platform/gui/DisplayBackend.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowManager.h"

HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name)
{
    // Only the system cursors exist; they are named by their ids.
    if (instance || !IS_INTRESOURCE(name))
        return nullptr;
    auto id = reinterpret_cast<std::uintptr_t>(name);
    if (name != IDC_ARROW && name != IDC_WAIT && name != IDC_IBEAM)
        return nullptr;
    return reinterpret_cast<HCURSOR>(id);
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous;
    {
        auto& manager = CWindowManager::Instance();
        auto lock = manager.Lock();
        previous = manager.m_cursor;
        manager.m_cursor = cursor;
    }
    if (previous != cursor) {
        if (auto backend = CDisplay::Instance().Backend())
            backend->OnCursorChanged(cursor);
    }
    return previous;
}

HCURSOR GetCursor()
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    return manager.m_cursor;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    *point = manager.m_pointer;
    return TRUE;
}
