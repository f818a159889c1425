// The progress bar.
#include "platform/gui/controls/ProgressBar.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"

#include <algorithm>

// Both arguments are ignored; the range, position, step and colour keep their member defaults.
CProgressBar::CProgressBar(HWND, const CREATESTRUCT&) { }

// The new position is clamped to the range, the bar repaints only if it changed, and the old
// position is returned: with a range of 0 to 100, a request for 150 sets 100.
int CProgressBar::MoveTo(long long position)
{
    int old = m_position;
    // The clamp is done in long long so that a position and delta summed by the callers cannot
    // overflow before it.
    m_position = static_cast<int>(std::clamp<long long>(position, m_low, m_high));
    if (m_position != old)
        InvalidateRect(Window(), nullptr, FALSE);
    return old;
}

void CProgressBar::Paint(HDC hdc, const RECT& client)
{
    HWND hwnd = Window();
    {
        FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW));
        CSystemTheme::DrawFieldFrame(hdc, client, IsWindowEnabled(hwnd) != FALSE);
        RECT inside = client;
        // The bar is drawn inside the one-pixel field frame.
        InflateRect(&inside, -1, -1);
        // The span is taken in long long, because high minus low can overflow an int on a wide
        // 32-bit range.
        long long span = static_cast<long long>(m_high) - m_low;
        bool vertical = (GetWindowLong(hwnd, GWL_STYLE) & PBS_VERTICAL) != 0;
        long long length = vertical ? inside.bottom - inside.top : inside.right - inside.left;
        // The filled length is in proportion to the position: 200 pixels, range 0 to 100 and
        // position 25 give 50; an empty range gives no bar.
        long long filled = span > 0 ? length * (static_cast<long long>(m_position) - m_low) / span : 0;
        RECT bar = inside;
        // A vertical bar grows upward from the bottom.
        if (vertical)
            bar.top = inside.bottom - static_cast<LONG>(filled);
        else
            bar.right = inside.left + static_cast<LONG>(filled);
        // A new brush is made on every paint and deleted after use.
        HBRUSH brush = CreateSolidBrush(m_color == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : m_color);
        if (!IsRectEmpty(&bar))
            FillRect(hdc, &bar, brush);
        DeleteObject(brush);
    }
}

LRESULT CProgressBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = Window();
    switch (message) {
    case WM_PAINT:
        PaintWith([this](HDC hdc, const RECT& client) { Paint(hdc, client); });
        return 0;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        // The old range is returned with each end cut to 16 bits.
        LRESULT old = MAKELRESULT(static_cast<unsigned>(m_low) & 0xFFFF, static_cast<unsigned>(m_high) & 0xFFFF);
        if (message == PBM_SETRANGE) {
            // PBM_SETRANGE takes two unsigned 16-bit ends from lParam, while PBM_SETRANGE32 takes
            // full ints from wParam and lParam.
            m_low = LOWORD(lParam);
            m_high = HIWORD(lParam);
        } else {
            m_low = static_cast<int>(wParam);
            m_high = static_cast<int>(lParam);
        }
        // A reversed range is swapped into order.
        if (m_high < m_low)
            std::swap(m_low, m_high);
        // The current position is clamped again into the new range.
        MoveTo(m_position);
        InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE:
        if (lParam) {
            auto* range = reinterpret_cast<PBRANGE*>(lParam);
            range->iLow = m_low;
            range->iHigh = m_high;
        }
        // A nonzero wParam asks for the low end, zero for the high end.
        return wParam ? m_low : m_high;
    case PBM_SETPOS:
        return MoveTo(static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return MoveTo(static_cast<long long>(m_position) + static_cast<int>(wParam));
    case PBM_SETSTEP: {
        int old = m_step;
        m_step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // Stepping past the end starts again at the beginning, as on Windows.
        long long next = static_cast<long long>(m_position) + m_step;
        // With a range of 0 to 100, step 10 and position 95, next is 105 and wraps to 5; a larger
        // overshoot is still clamped by MoveTo.
        if (next > m_high)
            next = m_low + (next - m_high);
        return MoveTo(next);
    }
    case PBM_GETPOS:
        return m_position;
    case PBM_SETBARCOLOR: {
        COLORREF old = m_color;
        m_color = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return static_cast<LRESULT>(old);
    }
    default:
        // Messages handled by neither this switch nor CommonMessage go to DefWindowProc.
        if (auto result = CommonMessage(message, wParam, lParam))
            return *result;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
