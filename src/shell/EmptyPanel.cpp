// Painting of an empty view and its view-switch keys.
#include "shell/EmptyPanel.h"

#include "platform/gui/WinGdi.h"
#include "shell/Program.h"
#include "shell/Scaling.h"
#include "shell/Theme.h"

void PaintEmptyPanel(HWND hwnd, CWideString const& caption)
{
    PAINTSTRUCT paint {};
    HDC hdc = BeginPaint(hwnd, &paint);
    // Without a device context nothing is painted and EndPaint is not called.
    if (!hdc)
        return;
    RECT client {};
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (!caption.IsEmpty()) {
        // The previous font is kept and selected back before EndPaint.
        HGDIOBJ old = SelectObject(hdc, CTheme::Instance().BoldFont());
        SetTextColor(hdc, CTheme::Instance().GreyTextColour());
        SetBkMode(hdc, TRANSPARENT);
        // The caption is inset by four scaled units at the left, top and right; it stays on one
        // line and ends in an ellipsis when it is too wide.
        RECT line { client.left + ScaleX(4), client.top + ScaleY(4), client.right - ScaleX(4), client.bottom };
        DrawText(hdc, caption.Ptr(), caption.Length(), &line, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS);
        SelectObject(hdc, old);
    }
    EndPaint(hwnd, &paint);
}

bool ForwardViewSwitchKey(UINT virtualKey, LPARAM lParam)
{
    if (virtualKey != VK_LEFT && virtualKey != VK_RIGHT)
        return false;
    if (HWND mainWindow = MainWindowHandle())
        SendMessage(mainWindow, WM_KEYDOWN, virtualKey, lParam);
    // The answer is true even without a main window, so Left and Right are then swallowed.
    return true;
}
