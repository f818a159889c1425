// CControl: what the standard controls share: the font set with WM_SETFONT
// (the theme's font until then), their text, notifications to the parent as
// WM_COMMAND, the parent's colours (WM_CTLCOLOR...), painting through one
// scoped helper, and the messages every control answers alike.
#pragma once

#include "platform/gui/WindowObject.h"

#include <optional>
#include <string>

class CControl : public CWindowObject {
protected:
    HFONT Font() const;
    // The height of a line in the control's font.
    int FontHeight() const;
    std::wstring Text() const;
    DWORD Style() const;
    // WM_COMMAND with the control's id and the code, to the parent.
    void Notify(WORD code) const;
    // The brush the parent answers the colour message with (its text colour
    // is set in the context); the window colour when it answers none.
    HBRUSH ParentBrush(HDC hdc, UINT colorMessage) const;
    // WM_SETFONT, WM_GETFONT, WM_SETTEXT and WM_ENABLE (both repaint) and
    // WM_ERASEBKGND (controls fill their own background); nothing when the
    // message is none of those.
    std::optional<LRESULT> CommonMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Runs draw(hdc, client) between BeginPaint and EndPaint, the context's
    // state saved around it.
    template<typename Draw>
    void PaintWith(Draw draw);

    HFONT m_font = nullptr;

private:
    HDC BeginPaintSaved(PAINTSTRUCT& paint, int& saved, RECT& client);
    void EndPaintSaved(PAINTSTRUCT& paint, int saved);
};

template<typename Draw>
void CControl::PaintWith(Draw draw)
{
    PAINTSTRUCT paint;
    int saved = 0;
    RECT client {};
    HDC hdc = BeginPaintSaved(paint, saved, client);
    draw(hdc, client);
    EndPaintSaved(paint, saved);
}
