// Scroll bar geometry and drawing.
#include "platform/gui/ScrollBar.h"

#include "platform/gui/SavedDc.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <algorithm>

// With a page, the last position is the one that shows the final page: min 0, max 99, page 10
// gives 90. Without a page it is max itself. It is never below m_min, so a page larger than the
// range yields m_min.
int CScrollState::MaxPosition() const
{
    int last = m_page ? m_max - static_cast<int>(m_page) + 1 : m_max;
    return std::max(m_min, last);
}

bool CScrollState::CanScroll() const
{
    // The range is taken in long long so that max − min + 1 cannot overflow int. With a page the
    // range must exceed it: range 100 with page 100 gives false, and with page 99 gives true.
    long long range = static_cast<long long>(m_max) - m_min + 1;
    return range > 0 && (m_page == 0 || range > static_cast<long long>(m_page));
}

void CScrollState::Clamp()
{
    // MaxPosition() is never below m_min, so the bounds std::clamp needs stay ordered even for an
    // empty or oversized page.
    m_pos = std::clamp(m_pos, m_min, MaxPosition());
    m_trackPos = std::clamp(m_trackPos, m_min, MaxPosition());
}

CScrollBar::CScrollBar(RECT rect, bool vertical, const CScrollState& state)
    : m_rect(rect)
    , m_vertical(vertical)
    , m_state(state)
{
    int start = vertical ? rect.top : rect.left;
    int end = vertical ? rect.bottom : rect.right;
    // Thickness is measured across the bar, and length along it.
    int thickness = vertical ? rect.right - rect.left : rect.bottom - rect.top;
    int length = end - start;
    // Arrows as long as the bar is thick, shared out when there is no room.
    int arrow = std::min(thickness, length / 2);
    m_up = Span(start, start + arrow);
    m_down = Span(end - arrow, end);
    m_trackStart = start + arrow;
    m_trackEnd = end - arrow;
    // The track is the space left between the arrows; it is zero when the arrows meet. For
    // example, 16 thick and 100 long gives arrows of 16 and a track of 68, while 16 thick and 20
    // long gives arrows of 10 and a track of 0.
    int track = std::max(0, m_trackEnd - m_trackStart);
    long long range = static_cast<long long>(state.m_max) - state.m_min + 1;
    // With no thumb (length 0), HitTest reports only the arrows and Paint draws the arrows in the
    // shadow colour.
    if (!state.CanScroll() || track < thickness / 2) {
        m_thumbLength = 0;
        m_thumb = Span(m_trackStart, m_trackStart);
        return;
    }
    long long page = state.m_page ? state.m_page : 1;
    // The thumb's length is the track scaled by page/range, at least the thickness (or the whole
    // track if that is shorter), at most the track. Track 68, page 10 and range 100 give 6, raised
    // to 16; page 50 gives 34.
    m_thumbLength = static_cast<int>(std::clamp<long long>(track * page / range, std::min(thickness, track), track));
    int travel = track - m_thumbLength;
    int span = state.MaxPosition() - state.m_min;
    // The position is clamped first so that the thumb stays inside the track. With travel 52, span
    // 90 and position 45, the offset is 52 × 45 / 90 = 26.
    int offset = span > 0 ? static_cast<int>(static_cast<long long>(travel) * (std::clamp(state.m_pos, state.m_min, state.MaxPosition()) - state.m_min) / span) : 0;
    m_thumb = Span(m_trackStart + offset, m_trackStart + offset + m_thumbLength);
}

// The rectangle takes the bar's full thickness, between two coordinates along it.
RECT CScrollBar::Span(int from, int to) const
{
    return m_vertical ? RECT { m_rect.left, from, m_rect.right, to } : RECT { from, m_rect.top, to, m_rect.bottom };
}

CScrollBar::Part CScrollBar::HitTest(POINT point) const
{
    if (!PtInRect(&m_rect, point))
        return Part::None;
    if (PtInRect(&m_up, point))
        return Part::LineUp;
    if (PtInRect(&m_down, point))
        return Part::LineDown;
    // Without a thumb, the track between the arrows answers to nothing.
    if (m_thumbLength == 0)
        return Part::None;
    int at = Along(point);
    int thumbStart = m_vertical ? m_thumb.top : m_thumb.left;
    if (at < thumbStart)
        return Part::PageUp;
    // The thumb's end is exclusive, like the right and bottom edges of a RECT.
    if (at >= thumbStart + m_thumbLength)
        return Part::PageDown;
    return Part::Thumb;
}

int CScrollBar::PositionAfterDrag(int fromPosition, int delta) const
{
    int travel = (m_trackEnd - m_trackStart) - m_thumbLength;
    int span = m_state.MaxPosition() - m_state.m_min;
    if (travel <= 0 || span <= 0)
        return m_state.m_min;
    // The start position is mapped to a pixel offset as the constructor does, moved by delta, kept
    // within the travel, and mapped back. Travel 52, span 90, from 45: offset 26, plus 10 gives
    // 36, and (36 × 90 + 26) / 52 gives 62.
    int fromOffset = static_cast<int>(static_cast<long long>(travel) * (fromPosition - m_state.m_min) / span);
    int offset = std::clamp(fromOffset + delta, 0, travel);
    // Rounded to the nearest position, so the thumb follows the stylus.
    return m_state.m_min + static_cast<int>((static_cast<long long>(offset) * span + travel / 2) / travel);
}

WORD CScrollBar::CodeOf(Part part)
{
    switch (part) {
    case Part::LineUp:
        return SB_LINEUP;
    case Part::PageUp:
        return SB_PAGEUP;
    case Part::PageDown:
        return SB_PAGEDOWN;
    case Part::LineDown:
        return SB_LINEDOWN;
    case Part::Thumb:
        return SB_THUMBTRACK;
    case Part::None:
        break;
    }
    // None, and any value not listed, ends the scroll.
    return SB_ENDSCROLL;
}

void CScrollBar::Paint(HDC hdc, Part pressed) const
{
    CSavedDc saved(hdc);
    FillRect(hdc, &m_rect, GetSysColorBrush(COLOR_SCROLLBAR));
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    bool enabled = m_thumbLength > 0;
    // The track between the thumb and the arrow on the pressed side is shaded.
    if (pressed == Part::PageUp || pressed == Part::PageDown) {
        int thumbStart = m_vertical ? m_thumb.top : m_thumb.left;
        RECT page = pressed == Part::PageUp ? Span(m_trackStart, thumbStart) : Span(thumbStart + m_thumbLength, m_trackEnd);
        FillRect(hdc, &page, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    for (Part part : { Part::LineUp, Part::LineDown }) {
        RECT box = part == Part::LineUp ? m_up : m_down;
        FillRect(hdc, &box, GetSysColorBrush(pressed == part ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        // A filled triangle pointing away from the track.
        int width = box.right - box.left;
        int height = box.bottom - box.top;
        // The triangle has a third of the box's smaller side in rows, at least 2. Row r is 2r + 1
        // pixels wide, so size 5 gives widths 1, 3, 5, 7, 9, with the width-1 apex outermost.
        int size = std::max(2, std::min(width, height) / 3);
        int centreX = (box.left + box.right) / 2;
        int centreY = (box.top + box.bottom) / 2;
        // A brush is created for each arrow and deleted after it. A bar with nothing to scroll
        // greys its arrows.
        HBRUSH ink = CreateSolidBrush(pressed == part ? GetSysColor(COLOR_HIGHLIGHTTEXT) : (enabled ? GetSysColor(COLOR_BTNTEXT) : shadow));
        for (int row = 0; row < size; ++row) {
            int half = row;
            int line = part == Part::LineUp ? -size / 2 + row : size / 2 - row;
            RECT stroke = m_vertical ? RECT { centreX - half, centreY + line, centreX + half + 1, centreY + line + 1 }
                                     : RECT { centreX + line, centreY - half, centreX + line + 1, centreY + half + 1 };
            FillRect(hdc, &stroke, ink);
        }
        DeleteObject(ink);
    }
    if (m_thumbLength > 0) {
        RECT thumb = m_thumb;
        // The thumb is narrowed by one pixel on each side across the bar.
        InflateRect(&thumb, m_vertical ? -1 : 0, m_vertical ? 0 : -1);
        FillRect(hdc, &thumb, GetSysColorBrush(pressed == Part::Thumb ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW));
    }
    // The line towards the content.
    RECT edge = m_vertical ? RECT { m_rect.left, m_rect.top, m_rect.left + 1, m_rect.bottom }
                           : RECT { m_rect.left, m_rect.top, m_rect.right, m_rect.top + 1 };
    // The line lies on the left edge of a vertical bar and on the top edge of a horizontal one.
    FillRect(hdc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
}
