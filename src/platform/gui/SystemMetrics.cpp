// System metrics and colours (GetSystemMetrics, GetSysColor, SetSysColors).
// Sizes are the 96-dpi values scaled to the screen.
#include "platform/gui/Display.h"
#include "platform/gui/SystemColors.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowManager.h"

int GetSystemMetrics(int index)
{
    CDisplay& display = CDisplay::Instance();
    switch (index) {
    case SM_CXSCREEN:
    // SM_CXFULLSCREEN is the full screen width, while SM_CYFULLSCREEN is only the work-area
    // height.
    case SM_CXFULLSCREEN:
        return display.Width();
    case SM_CYSCREEN:
        return display.Height();
    case SM_CYFULLSCREEN: {
        RECT work = display.WorkArea();
        return work.bottom - work.top;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return display.Scale(13);
    case SM_CYCAPTION:
    case SM_CYMENU:
        return display.Scale(26);
    // Borders and edges are fixed pixel counts, never scaled. Indices not listed here return 0.
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return display.Scale(32);
    case SM_CXSMICON:
    case SM_CYSMICON:
        return display.Scale(16);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return display.Scale(4);
    default:
        return 0;
    }
}

DWORD GetSysColor(int index) { return CSystemColors::Get(index); }

BOOL SetSysColors(int count, const int* indices, const COLORREF* colors)
{
    // A negative count fails. A zero count with null arrays is accepted and still notifies and
    // repaints.
    if (count < 0 || (count > 0 && (!indices || !colors)))
        return FALSE;
    for (int i = 0; i < count; ++i)
        CSystemColors::Set(indices[i], colors[i]);
    // Every window hears of it and the whole screen repaints.
    PostMessage(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    manager.InvalidateEverything(lock);
    return TRUE;
}
