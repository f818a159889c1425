// CProgressBar: the progress bar ("msctls_progress32"): a flat frame filled
// from the left in the highlight colour up to the position within the range.
// Ranges and positions are 32-bit (PBM_SETRANGE32); a position outside the
// range is clamped to it.
#pragma once

#include "platform/gui/GdiConstants.h"
#include "platform/gui/controls/Control.h"

class CProgressBar final : public CControl {
public:
    CProgressBar(HWND hwnd, const CREATESTRUCT& create);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Sets the position (clamped) and repaints when the filled part changes;
    // answers the previous position.
    int MoveTo(long long position);
    void Paint(HDC hdc, const RECT& client);

    int m_low = 0;
    int m_high = 100;
    int m_position = 0;
    int m_step = 10;
    COLORREF m_color = CLR_DEFAULT;
};
