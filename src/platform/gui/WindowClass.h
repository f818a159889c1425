// CWindowClass: a registered window class (RegisterClass). Windows keep a
// shared pointer to their class, so unregistering a class that still has
// windows leaves those windows working.
#pragma once

#include "platform/gui/WinDefs.h"

#include <string>

class CWindowClass {
public:
    std::wstring m_name;
    ATOM m_atom = 0;
    UINT m_style = 0;
    WNDPROC m_procedure = nullptr;
    int m_classExtra = 0;
    int m_windowExtra = 0;
    HINSTANCE m_instance = nullptr;
    HICON m_icon = nullptr;
    HCURSOR m_cursor = nullptr;
    HBRUSH m_background = nullptr;
    // Classes of the window system itself (menus, message boxes, the soft-key
    // bar, controls) survive a reset of the application's classes.
    bool m_system = false;
};
