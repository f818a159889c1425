// CSystemTheme: how the window system's own pieces look — the chrome, the
// soft-key bar, menus and message boxes, and later the standard controls — so
// that the whole screen is of one piece. Fonts are the stock "Tahoma" at 96-dpi
// sizes scaled to the screen; colours are system colours.
#pragma once

#include "platform/gui/WinDefs.h"

class CSystemTheme {
public:
    enum class FontRole { Normal, Bold, Title };

    static HFONT Font(FontRole role);
    // n pixels at 96 dpi on this screen.
    static int Scale(int n);
    // A flat push button: face, one-pixel frame, centred text; pressed and
    // default buttons are drawn inverted / with a double frame.
    enum class ButtonState { Normal, Default, Pressed, Disabled };
    static void DrawButton(HDC hdc, const RECT& rect, LPCWSTR text, ButtonState state);
};
