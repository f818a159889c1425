// CWindowNode: the window manager's record of one window. The window manager
// owns every node; all fields are read and written under its lock. A node
// outlives its window as long as someone holds a shared pointer to it (a
// message being delivered, for instance), but once destroyed it is out of the
// handle table and the tree.
#pragma once

#include "platform/gui/Region.h"
#include "platform/gui/ScrollBar.h"
#include "platform/gui/WinDefs.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CThreadQueue;
class CWindowClass;
class CWindowObject;

class CWindowNode {
public:
    enum class State { Creating, Alive, Destroying, Destroyed };

    HWND m_handle = nullptr;
    std::shared_ptr<CWindowClass> m_class;
    // The queue of the thread that created the window; its messages are
    // delivered on that thread.
    std::shared_ptr<CThreadQueue> m_queue;
    State m_state = State::Creating;

    WNDPROC m_procedure = nullptr;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    LONG_PTR m_userData = 0;
    LONG_PTR m_id = 0;
    HINSTANCE m_instance = nullptr;
    std::wstring m_text;
    std::vector<BYTE> m_extra;
    std::map<std::wstring, HANDLE> m_properties;
    // The window's C++ state (WindowObject.h), released after WM_NCDESTROY.
    // Taken out under the lock and let go of outside it, since its destructor
    // may call window functions.
    std::shared_ptr<CWindowObject> m_object;

    // Tree: the parent (null for a top-level window), the owner (top-level
    // windows only) and the children, topmost first.
    CWindowNode* m_parent = nullptr;
    HWND m_owner = nullptr;
    std::vector<std::shared_ptr<CWindowNode>> m_children;

    // Geometry: the window rectangle in the parent's client coordinates (screen
    // coordinates for a top-level window) and the client rectangle relative to
    // the window's top-left corner.
    RECT m_windowRect {};
    RECT m_clientRect {};
    // A top-level window created with the default size fills the application
    // area and follows it when the screen changes.
    bool m_fillsWorkArea = false;
    bool m_sizeMoveSent = false;

    // Painting: the update region in client coordinates, whether the
    // background is to be erased and the frame redrawn, whether WM_SETREDRAW
    // suspended painting, and whether the current WM_PAINT called BeginPaint.
    CRegion m_update;
    bool m_erasePending = false;
    bool m_frameDirty = false;
    bool m_internalPaint = false;
    bool m_redrawSuspended = false;
    bool m_paintHandled = false;

    // The scroll bars of WS_HSCROLL (index SB_HORZ) and WS_VSCROLL (SB_VERT),
    // drawn by the window system; dirty when uncovered or changed, drawn
    // before the window's next WM_PAINT.
    CScrollState m_scroll[2];
    bool m_scrollBarsDirty = false;
};
