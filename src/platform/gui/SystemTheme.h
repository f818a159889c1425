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
    // font: the control's font, or null for the theme's (bold when default).
    static void DrawButton(HDC hdc, const RECT& rect, LPCWSTR text, ButtonState state, HFONT font = nullptr);
    // The square of a check box and the circle of a radio button, with their
    // marks, in a box of MarkSize() pixels at (x, y).
    static int MarkSize();
    static void DrawCheckMark(HDC hdc, int x, int y, bool checked, bool enabled);
    static void DrawRadioMark(HDC hdc, int x, int y, bool checked, bool enabled);
    // The one-pixel frame of an edit, list or combo box.
    static void DrawFieldFrame(HDC hdc, const RECT& rect, bool enabled);
};
