// The shared part of the standard controls.
#include "platform/gui/controls/Control.h"

#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"

// A null font from WM_SETFONT also falls back to the theme's normal font, so drawing always has a
// font to select.
HFONT CControl::Font() const { return m_font ? m_font : CSystemTheme::Font(CSystemTheme::FontRole::Normal); }

// Measures in a memory context that belongs to no window, so it works before the control is shown;
// the previous object is put back before the context is deleted.
int CControl::FontHeight() const
{
    HDC hdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, Font());
    TEXTMETRIC metrics {};
    GetTextMetrics(hdc, &metrics);
    SelectObject(hdc, old);
    DeleteDC(hdc);
    return metrics.tmHeight;
}

std::wstring CControl::Text() const
{
    HWND hwnd = Window();
    // One extra character leaves room for the terminator; the string is then cut to the count
    // GetWindowText reports, so no trailing nulls remain.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLength(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

DWORD CControl::Style() const { return static_cast<DWORD>(GetWindowLong(Window(), GWL_STYLE)); }

void CControl::Notify(WORD code) const
{
    HWND hwnd = Window();
    // A control without a parent notifies no one.
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(GetDlgCtrlID(hwnd)), code),
                    reinterpret_cast<LPARAM>(hwnd));
}

HBRUSH CControl::ParentBrush(HDC hdc, UINT colorMessage) const
{
    HWND hwnd = Window();
    HWND parent = GetParent(hwnd);
    auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessage(parent, colorMessage, reinterpret_cast<WPARAM>(hdc),
                                                               reinterpret_cast<LPARAM>(hwnd)))
                        : nullptr;
    // A null answer, or no parent at all, falls back to the window colour with window-text ink.
    if (brush)
        return brush;
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    return GetSysColorBrush(COLOR_WINDOW);
}

std::optional<LRESULT> CControl::CommonMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = Window();
    switch (message) {
    case WM_SETFONT:
        m_font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_font);
    case WM_SETTEXT: {
        // The default procedure stores the text before the repaint is queued.
        LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return result;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    // Claims the erase as done so the background is not filled twice; each control fills its own
    // background when it paints.
    case WM_ERASEBKGND:
        return 1;
    default:
        return std::nullopt;
    }
}

HDC CControl::BeginPaintSaved(PAINTSTRUCT& paint, int& saved, RECT& client)
{
    HDC hdc = BeginPaint(Window(), &paint);
    saved = SaveDC(hdc);
    GetClientRect(Window(), &client);
    return hdc;
}

void CControl::EndPaintSaved(PAINTSTRUCT& paint, int saved)
{
    // SaveDC returns 0 on failure, and then there is nothing to restore.
    if (saved)
        RestoreDC(paint.hdc, saved);
    EndPaint(Window(), &paint);
}
