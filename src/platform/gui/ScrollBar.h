// CScrollBar: a flat scroll bar's geometry, hit testing, thumb dragging and
// drawing, for a rectangle and a state (range, page, position). The window
// system draws and tracks the scroll bars of windows with WS_VSCROLL or
// WS_HSCROLL with it; a control that draws a scroll bar of its own uses the
// same piece, so every bar on the screen looks and behaves alike.
//
// Look: arrow buttons at both ends, the track in the scroll-bar colour, the
// thumb in the shadow colour, proportional to the page (never shorter than a
// button), all flat with a one-pixel line towards the content.
#pragma once

#include "platform/gui/WinDefs.h"

struct CScrollState {
    int m_min = 0;
    int m_max = 100;
    UINT m_page = 0;
    int m_pos = 0;
    int m_trackPos = 0;
    // The largest position the thumb can reach: max − page + 1 (or max).
    int MaxPosition() const;
    // Whether the range is larger than a page, so there is something to scroll.
    bool CanScroll() const;
    // Clamps the position to the range.
    void Clamp();
};

class CScrollBar {
public:
    enum class Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };

    CScrollBar(RECT rect, bool vertical, const CScrollState& state);

    RECT Rect() const { return m_rect; }
    RECT UpArrow() const { return m_up; }
    RECT DownArrow() const { return m_down; }
    RECT Thumb() const { return m_thumb; }
    Part HitTest(POINT point) const;
    // The position the thumb shows at when dragged `delta` pixels along the
    // bar from where it was for `fromPosition`.
    int PositionAfterDrag(int fromPosition, int delta) const;
    // The WM_VSCROLL / WM_HSCROLL code a part sends when pressed.
    static WORD CodeOf(Part part);
    // Draws the bar in the rectangle (coordinates of the context); a part
    // being pressed is drawn in the highlight colour.
    void Paint(HDC hdc, Part pressed = Part::None) const;

private:
    // Pixels along the bar and across it.
    int Along(POINT point) const { return m_vertical ? point.y : point.x; }
    RECT Span(int from, int to) const;

    RECT m_rect;
    bool m_vertical;
    CScrollState m_state;
    RECT m_up {};
    RECT m_down {};
    RECT m_thumb {};
    int m_trackStart = 0;
    int m_trackEnd = 0;
    int m_thumbLength = 0;
};
