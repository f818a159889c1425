// The static control.
#include "platform/gui/controls/Static.h"

#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"

#include <string>

// The window handle is not used; the icon is loaded from the creating module's resources, and a
// later STM_SETICON or STM_SETIMAGE replaces it.
CStatic::CStatic(HWND, const CREATESTRUCT& create)
{
    // An icon control names its icon resource in its text.
    if ((static_cast<DWORD>(create.style) & SS_TYPEMASK) == SS_ICON && create.lpszName)
        m_icon = LoadIcon(create.hInstance, create.lpszName);
}

void CStatic::NotifyIfAsked(WORD code)
{
    // The style is read on each call, so SS_NOTIFY set after creation takes effect at once.
    if (Style() & SS_NOTIFY)
        Notify(code);
}

void CStatic::Paint(HDC hdc, const RECT& client)
{
    HWND hwnd = Window();
    {
        // The whole client is filled first with the brush the parent returns for
        // WM_CTLCOLORSTATIC, so every control type starts from the parent's background.
        FillRect(hdc, &client, ParentBrush(hdc, WM_CTLCOLORSTATIC));
        DWORD style = Style();
        // The type is a value within SS_TYPEMASK rather than a set of flags, so it is compared
        // with == instead of being tested bit by bit.
        DWORD type = style & SS_TYPEMASK;
        if (type == SS_ICON) {
            if (m_icon) {
                ICONINFO info {};
                // The system icon size is the fallback used when the icon's colour bitmap cannot
                // be read.
                int width = GetSystemMetrics(SM_CXICON);
                int height = GetSystemMetrics(SM_CYICON);
                if (GetIconInfo(m_icon, &info)) {
                    BITMAP bitmap {};
                    if (GetObject(info.hbmColor, sizeof(bitmap), &bitmap)) {
                        width = bitmap.bmWidth;
                        height = bitmap.bmHeight;
                    }
                    // GetIconInfo creates both bitmaps for the caller, so both are deleted whether
                    // or not the size could be read.
                    DeleteObject(info.hbmColor);
                    DeleteObject(info.hbmMask);
                }
                // With SS_CENTERIMAGE, a 32-pixel icon in a 100-pixel-wide client starts at x 34;
                // without it, the icon sits at the top-left corner.
                int x = (style & SS_CENTERIMAGE) ? (client.right - width) / 2 : 0;
                int y = (style & SS_CENTERIMAGE) ? (client.bottom - height) / 2 : 0;
                DrawIconEx(hdc, x, y, m_icon, width, height, 0, nullptr, DI_NORMAL);
            }
        } else if (type == SS_BLACKRECT) {
            FillRect(hdc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        } else {
            SelectObject(hdc, Font());
            // The text is drawn with a transparent background so that the fill done above shows
            // through it.
            SetBkMode(hdc, TRANSPARENT);
            // An enabled control keeps whatever text colour is already in the DC.
            if (!IsWindowEnabled(hwnd))
                SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
            // Wrapping texts also break a word wider than the line between
            // characters (as an edit control does): a long path with no blank
            // shows in full on a narrow screen instead of being cut at the edge.
            UINT format = DT_EXPANDTABS;
            if (type != SS_LEFTNOWORDWRAP)
                format |= DT_EDITCONTROL;
            if (type == SS_CENTER)
                format |= DT_CENTER | DT_WORDBREAK;
            else if (type == SS_RIGHT)
                format |= DT_RIGHT | DT_WORDBREAK;
            else if (type == SS_LEFTNOWORDWRAP)
                format |= DT_LEFT;
            else
                format |= DT_LEFT | DT_WORDBREAK;
            if (style & SS_NOPREFIX)
                format |= DT_NOPREFIX;
            // As on Windows: one line of text centred in the control's height.
            if (style & SS_CENTERIMAGE)
                format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
            std::wstring text = Text();
            RECT area = client;
            DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &area, format);
        }
    }
}

LRESULT CStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = Window();
    switch (message) {
    case WM_PAINT:
        PaintWith([this](HDC hdc, const RECT& client) { Paint(hdc, client); });
        return 0;
    case WM_ENABLE:
        // The control repaints without erasing, because Paint refills the background itself and
        // the text colour depends on the enabled state.
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyIfAsked(wParam ? STN_ENABLE : STN_DISABLE);
        return 0;
    case STM_SETICON:
    case STM_SETIMAGE: {
        // STM_SETIMAGE accepts only icons; any other image type answers 0 and leaves the current
        // icon in place.
        if (message == STM_SETIMAGE && wParam != IMAGE_ICON)
            return 0;
        HICON old = m_icon;
        // STM_SETICON carries the icon in wParam and STM_SETIMAGE carries it in lParam; the
        // previous handle is returned to the caller.
        m_icon = reinterpret_cast<HICON>(message == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
        InvalidateRect(hwnd, nullptr, FALSE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(m_icon);
    case WM_LBUTTONUP:
        NotifyIfAsked(STN_CLICKED);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        // Messages not handled here go first to the shared control handling and then to the
        // default window procedure.
        if (auto result = CommonMessage(message, wParam, lParam))
            return *result;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
