// Theme fonts and shared drawing.
#include "platform/gui/SystemTheme.h"

#include "platform/gui/Display.h"
#include "platform/gui/GdiObject.h"
#include "platform/gui/SavedDc.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <algorithm>
#include <cwchar>

namespace {

// Builds a Tahoma font of the given pixel height and weight, then registers it as a GDI object
// that is scaled to the screen. The height is stored negated, which in LOGFONT terms asks for a
// character height rather than a cell height.
HFONT MakeFont(int height, LONG weight)
{
    LOGFONT font {};
    font.lfHeight = -height;
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters. The struct was zero-initialised, so its last
    // element stays a terminator.
    std::wcsncpy(font.lfFaceName, L"Tahoma", LF_FACESIZE - 1);
    auto object = std::make_shared<CFontObject>(font, CFontObject::Scaling::ByScreen);
    object->MarkStock();
    return AddGdiObject<HFONT>(object);
}

}

HFONT CSystemTheme::Font(FontRole role)
{
    // Function-local statics: each font is made once, on the first call to Font, and every later
    // caller gets the same handle. C++ makes this first-time initialisation thread-safe.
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
    // FontRole::Normal, and any value outside the enum, falls through to the normal font.
    return normal;
}

int CSystemTheme::Scale(int n) { return CDisplay::Instance().Scale(n); }

void CSystemTheme::DrawButton(HDC hdc, const RECT& rect, LPCWSTR text, ButtonState state, HFONT font)
{
    CSavedDc saved(hdc);
    bool pressed = state == ButtonState::Pressed;
    COLORREF face = GetSysColor(pressed ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    // A pressed button uses the highlight pair of colours. A disabled one uses grey text. Normal
    // and Default buttons use the button-text colour on the button face.
    COLORREF ink = GetSysColor(pressed ? COLOR_HIGHLIGHTTEXT : (state == ButtonState::Disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    HBRUSH faceBrush = CreateSolidBrush(face);
    HBRUSH frameBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FillRect(hdc, &rect, faceBrush);
    FrameRect(hdc, &rect, frameBrush);
    // A Default button gets a second frame one pixel inside the first, which gives the double
    // frame.
    if (state == ButtonState::Default) {
        RECT inner { rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1 };
        FrameRect(hdc, &inner, frameBrush);
    }
    // A font passed by the caller always wins. Without one, Default buttons use the bold font.
    SelectObject(hdc, font ? font : Font(state == ButtonState::Default ? FontRole::Bold : FontRole::Normal));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, ink);
    RECT textRect = rect;
    // DT_VCENTER only takes effect together with DT_SINGLELINE. DT_NOPREFIX makes '&' show as
    // itself instead of marking an underlined character.
    DrawText(hdc, text, -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // Both brushes are deleted only after the last FillRect and FrameRect calls that use them.
    DeleteObject(faceBrush);
    DeleteObject(frameBrush);
}

// The box is 13 pixels at 96 dpi, scaled to the screen.
int CSystemTheme::MarkSize() { return Scale(13); }

void CSystemTheme::DrawCheckMark(HDC hdc, int x, int y, bool checked, bool enabled)
{
    CSavedDc saved(hdc);
    int size = MarkSize();
    RECT box { x, y, x + size, y + size };
    FillRect(hdc, &box, GetSysColorBrush(COLOR_WINDOW));
    COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    HBRUSH frame = CreateSolidBrush(ink);
    FrameRect(hdc, &box, frame);
    DeleteObject(frame);
    if (!checked)
        return;
    // A tick of two strokes, as thick as the scale.
    HPEN pen = CreatePen(PS_SOLID, std::max(1, Scale(2)), ink);
    SelectObject(hdc, pen);
    // The points lie on a 13-unit grid scaled to size with integer division. At size 13 they are
    // (3,6), (5,9) and (10,3) from the corner. At size 26 they are (6,12), (10,18) and (20,6).
    POINT tick[] = { { x + size * 3 / 13, y + size * 6 / 13 }, { x + size * 5 / 13, y + size * 9 / 13 },
                     { x + size * 10 / 13, y + size * 3 / 13 } };
    Polyline(hdc, tick, 3);
    // The stock pen is selected back first, so the pen being deleted is no longer selected into
    // the DC.
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

void CSystemTheme::DrawRadioMark(HDC hdc, int x, int y, bool checked, bool enabled)
{
    CSavedDc saved(hdc);
    int size = MarkSize();
    COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    SelectObject(hdc, pen);
    // The window-colour brush fills the inside of the circle, and the 1-pixel pen draws its
    // outline.
    SelectObject(hdc, GetSysColorBrush(COLOR_WINDOW));
    Ellipse(hdc, x, y, x + size, y + size);
    if (checked) {
        HBRUSH dot = CreateSolidBrush(ink);
        SelectObject(hdc, dot);
        // The dot is inset by 4/13 of the box on each side. At size 13 the inset is 4, leaving a
        // 5-pixel dot. At size 26 it is 8, leaving a 10-pixel dot.
        int inset = size * 4 / 13;
        Ellipse(hdc, x + inset, y + inset, x + size - inset, y + size - inset);
        // NULL_BRUSH is selected before the dot brush is deleted, so the brush is not deleted
        // while it is still in the DC.
        SelectObject(hdc, GetStockObject(NULL_BRUSH));
        DeleteObject(dot);
    }
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

void CSystemTheme::DrawFieldFrame(HDC hdc, const RECT& rect, bool enabled)
{
    // The frame is grey when the field is disabled, and window-frame coloured otherwise.
    HBRUSH frame = CreateSolidBrush(GetSysColor(enabled ? COLOR_WINDOWFRAME : COLOR_GRAYTEXT));
    FrameRect(hdc, &rect, frame);
    DeleteObject(frame);
}
