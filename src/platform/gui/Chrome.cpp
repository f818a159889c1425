// Title strip drawing and taps.
#include "platform/gui/Chrome.h"

#include "platform/gui/Display.h"
#include "platform/gui/SoftKeyBar.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

CChrome& CChrome::Instance()
{
    // A function-local static gives the single chrome instance, created on first use.
    static CChrome chrome;
    return chrome;
}

bool CChrome::Contains(POINT point) const
{
    RECT title = CDisplay::Instance().TitleBarRect();
    return PtInRect(&title, point) != FALSE;
}

RECT CChrome::OkButtonRect() const
{
    RECT title = CDisplay::Instance().TitleBarRect();
    // The OK button is a scaled 30 units wide and inset a scaled 3 units from the strip's right,
    // top and bottom edges.
    int margin = CSystemTheme::Scale(3);
    int width = CSystemTheme::Scale(30);
    return RECT { title.right - margin - width, title.top + margin, title.right - margin, title.bottom - margin };
}

// Runs with the window lock held. Soft-key bar visibility is brought up to date before the title
// strip is repainted.
void CChrome::Update(const WindowLock& lock)
{
    CSoftKeyBar::UpdateVisibility(lock);
    Paint(lock);
}

void CChrome::Paint(const WindowLock& lock)
{
    auto& manager = CWindowManager::Instance();
    std::wstring title;
    bool okButton = false;
    // With no live foreground window, the strip shows an empty title and no OK button.
    if (auto foreground = manager.FindLive(manager.m_foreground, lock)) {
        title = foreground->m_text;
        okButton = (foreground->m_exStyle & WS_EX_CAPTIONOKBTN) != 0;
    }
    CDisplay& display = CDisplay::Instance();
    RECT strip = display.TitleBarRect();
    // The screen DC is clipped to the title strip, so drawing cannot spill outside it.
    HDC hdc = CreateScreenDC(nullptr, POINT {}, CRegion(strip));
    HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
    FillRect(hdc, &strip, background);
    DeleteObject(background);
    SelectObject(hdc, CSystemTheme::Font(CSystemTheme::FontRole::Title));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT text { strip.left + CSystemTheme::Scale(6), strip.top, strip.right - CSystemTheme::Scale(6), strip.bottom };
    if (okButton) {
        RECT ok = OkButtonRect();
        // The title stops a scaled 4 units before the button, so its ellipsis truncation ends
        // before the button.
        text.right = ok.left - CSystemTheme::Scale(4);
        HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_GRADIENTACTIVECAPTION));
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_CAPTIONTEXT));
        HGDIOBJ oldBrush = SelectObject(hdc, face);
        HGDIOBJ oldPen = SelectObject(hdc, pen);
        int round = CSystemTheme::Scale(8);
        RoundRect(hdc, ok.left, ok.top, ok.right, ok.bottom, round, round);
        // The original brush and pen are selected back before the created ones are deleted.
        SelectObject(hdc, oldBrush);
        SelectObject(hdc, oldPen);
        DeleteObject(face);
        DeleteObject(pen);
        DrawText(hdc, L"ok", -1, &ok, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    DrawText(hdc, title.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ReleaseDC(nullptr, hdc);
}

void CChrome::Tap(POINT point, const WindowLock& lock)
{
    auto& manager = CWindowManager::Instance();
    RECT ok = OkButtonRect();
    auto foreground = manager.FindLive(manager.m_foreground, lock);
    // A tap counts only when the foreground window has WS_EX_CAPTIONOKBTN and the point lies
    // inside the button.
    if (!foreground || !(foreground->m_exStyle & WS_EX_CAPTIONOKBTN) || !PtInRect(&ok, point))
        return;
    CQueuedMessage entry;
    // IDOK is posted, not sent, to the foreground window's queue with the tap point, and that
    // queue is woken. The lock is held, and the window may belong to another thread.
    entry.m_msg = MSG { foreground->m_handle, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0, 0, point };
    foreground->m_queue->m_posted.push_back(entry);
    manager.Wake(*foreground->m_queue, lock);
}
