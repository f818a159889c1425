// CViewTabs: the strip of six tabs along the bottom of the main frame that
// selects the view shown, the rectangle the views lie in, and the painting of
// the strip (the selected tab opens into the white panel around the view).
#pragma once

#include "platform/gui/WinGdi.h"

class CViewTabs {
public:
    static constexpr int kViewCount = 6;

    // The current view starts as General.dwSelectedTab (out-of-range values
    // give the home view).
    CViewTabs();
    ~CViewTabs();
    CViewTabs(CViewTabs const&) = delete;
    CViewTabs& operator=(CViewTabs const&) = delete;

    int Current() const { return m_current; }
    void SetCurrent(int index) { m_current = ((index % kViewCount) + kViewCount) % kViewCount; }
    RECT const& Content() const { return m_content; }

    // The content rectangle for a client area of width × height.
    void Layout(int width, int height);
    // The tab at a point of a frame of that size, or −1: tab i takes
    // Li < x ≤ Li + TW and T < y ≤ B.
    int HitTest(int x, int y, int width, int height) const;
    // Left edge and width of tab i in a frame `width` wide.
    static int TabLeft(int index, int width);
    static int TabWidth(int width);
    // Top and bottom of the strip in a frame `height` high.
    static int StripTop(int height);
    static int StripBottom(int height);

    // Paints the strip and the panel outline for a frame of that size.
    void Paint(HDC hdc, int width, int height);

private:
    void CreateBrushes();

    int m_current = 0;
    RECT m_content {};
    HBRUSH m_face = nullptr;
    HBRUSH m_greyText = nullptr;
    HBRUSH m_white = nullptr;
    HBRUSH m_black = nullptr;
};
