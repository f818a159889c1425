// Theme fonts and shared drawing.
#include "platform/gui/SystemTheme.h"

#include "platform/gui/Display.h"
#include "platform/gui/GdiObject.h"
#include "platform/gui/SavedDc.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <cwchar>

namespace {

HFONT MakeFont(int height, LONG weight)
{
    LOGFONT font {};
    font.lfHeight = -height;
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(font.lfFaceName, L"Tahoma", LF_FACESIZE - 1);
    auto object = std::make_shared<CFontObject>(font, CFontObject::Scaling::ByScreen);
    object->MarkStock();
    return AddGdiObject<HFONT>(object);
}

}

HFONT CSystemTheme::Font(FontRole role)
{
    static HFONT const normal = MakeFont(12, FW_NORMAL);
    static HFONT const bold = MakeFont(12, FW_BOLD);
    static HFONT const title = MakeFont(13, FW_BOLD);
    switch (role) {
    case FontRole::Bold:
        return bold;
    case FontRole::Title:
        return title;
    case FontRole::Normal:
        break;
    }
    return normal;
}

int CSystemTheme::Scale(int n) { return CDisplay::Instance().Scale(n); }

void CSystemTheme::DrawButton(HDC hdc, const RECT& rect, LPCWSTR text, ButtonState state)
{
    CSavedDc saved(hdc);
    bool pressed = state == ButtonState::Pressed;
    COLORREF face = GetSysColor(pressed ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    COLORREF ink = GetSysColor(pressed ? COLOR_HIGHLIGHTTEXT : (state == ButtonState::Disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    HBRUSH faceBrush = CreateSolidBrush(face);
    HBRUSH frameBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FillRect(hdc, &rect, faceBrush);
    FrameRect(hdc, &rect, frameBrush);
    if (state == ButtonState::Default) {
        RECT inner { rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1 };
        FrameRect(hdc, &inner, frameBrush);
    }
    SelectObject(hdc, Font(state == ButtonState::Default ? FontRole::Bold : FontRole::Normal));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, ink);
    RECT textRect = rect;
    DrawText(hdc, text, -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    DeleteObject(faceBrush);
    DeleteObject(frameBrush);
}
