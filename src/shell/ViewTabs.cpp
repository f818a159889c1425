// CViewTabs: layout, hit testing and painting of the tab strip.
#include "shell/ViewTabs.h"

#include "platform/gui/CommCtrl.h"
#include "shell/Regions.h"
#include "shell/Scaling.h"
#include "shell/Settings.h"
#include "shell/SharedImages.h"
#include "shell/Theme.h"

CViewTabs::CViewTabs()
{
    int const selected = Settings().General.dwSelectedTab;
    m_current = selected >= 0 && selected < kViewCount ? selected : 0;
}

CViewTabs::~CViewTabs()
{
    // Brushes exist only after the first Paint, so an object destroyed before painting has none to
    // free.
    for (HBRUSH brush : { m_face, m_greyText, m_white, m_black }) {
        if (brush)
            DeleteObject(brush);
    }
}

void CViewTabs::Layout(int width, int height)
{
    m_content.left = ScaleX(1);
    m_content.top = ScaleY(1);
    m_content.right = width - ScaleX(1);
    // This equals StripTop, so the view panel ends exactly where the tab strip begins.
    m_content.bottom = height - ScaleY(2) - ScaleY(20);
}

// Example: width 600 at 96 dpi gives 600 / 6 − 1 = 99, and tab i starts at 1 + 99 × i, so
// neighbouring tabs share an edge (tab 0 spans 1 to 100, tab 1 starts at 100).
int CViewTabs::TabWidth(int width) { return width / kViewCount - ScaleX(1); }

int CViewTabs::TabLeft(int index, int width) { return ScaleX(1) + index * TabWidth(width); }

int CViewTabs::StripTop(int height) { return height - ScaleY(2) - ScaleY(20); }

int CViewTabs::StripBottom(int height) { return height - ScaleY(1); }

int CViewTabs::HitTest(int x, int y, int width, int height) const
{
    // Height 400 at 96 dpi gives a strip of 378 < y ≤ 399.
    if (y <= StripTop(height) || y > StripBottom(height))
        return -1;
    int const tabWidth = TabWidth(width);
    for (int i = 0; i < kViewCount; ++i) {
        int const left = TabLeft(i, width);
        // The left edge is excluded and the right included, so a shared edge such as x = 100
        // belongs to the left tab only.
        if (x > left && x <= left + tabWidth)
            return i;
    }
    return -1;
}

void CViewTabs::CreateBrushes()
{
    // Built once, on the first paint; the face and grey brushes keep the theme colours of that
    // moment.
    if (m_face)
        return;
    CTheme const& theme = CTheme::Instance();
    m_face = CreateSolidBrush(theme.FaceColour());
    m_greyText = CreateSolidBrush(theme.GreyTextColour());
    m_white = CreateSolidBrush(RGB(255, 255, 255));
    m_black = CreateSolidBrush(RGB(0, 0, 0));
}

void CViewTabs::Paint(HDC hdc, int width, int height)
{
    CreateBrushes();
    RECT whole { 0, 0, width, height };
    FillRect(hdc, &whole, m_face);

    int const top = StripTop(height);
    int const bottom = StripBottom(height);
    int const tabWidth = TabWidth(width);
    int const cornerX = ScaleX(5);
    int const cornerY = ScaleY(5);
    bool const lowResolution = IsLowResolution();
    int const smallSize = lowResolution ? 16 : 32;
    for (int i = 0; i < kViewCount; ++i) {
        int const left = TabLeft(i, width);
        HRGN tab = RoundRectRegion(left, top, left + tabWidth, bottom, cornerX, cornerY);
        FrameRegion(hdc, tab, m_greyText, ScaleX(1), ScaleY(1));
        DeleteObject(tab);
        // The selected tab gets no small icon: the white panel below covers it and the large icon
        // is drawn there instead.
        if (i != m_current)
            ImageList_Draw(SharedImageList(smallSize), i, hdc, left + (tabWidth - smallSize) / 2, top + ScaleY(2),
                           ILD_TRANSPARENT);
    }

    int const left = TabLeft(m_current, width);
    HRGN panel = RoundRectRegion(m_content.left, m_content.top, m_content.right, m_content.bottom, cornerX, cornerY);
    HRGN tab = RoundRectRegion(left, m_content.top, left + tabWidth, bottom, cornerX, cornerY);
    // Joining the selected tab's region to the content panel lets one white fill and one black
    // frame open the tab into the panel, covering its grey outline.
    CombineRgn(panel, panel, tab, RGN_OR);
    FillRgn(hdc, panel, m_white);
    FrameRegion(hdc, panel, m_black, ScaleX(1), ScaleY(1));
    // CombineRgn only reads tab, so both regions are freed here.
    DeleteObject(tab);
    DeleteObject(panel);

    int const iconWidth = lowResolution ? 22 : 46;
    int const iconHeight = lowResolution ? 20 : 46;
    int const iconTop = lowResolution ? height - ScaleY(20) - ScaleY(3) : height - ScaleY(20) - ScaleY(5);
    // Drawn last, over the white fill; the width and height passed draw that top-left portion of
    // the 22- or 48-pixel image, centred in the tab like the small icons.
    ImageList_DrawEx(SharedImageList(lowResolution ? 22 : 48), m_current, hdc, left + (tabWidth - iconWidth) / 2,
                     iconTop, iconWidth, iconHeight, CTheme::Instance().WindowColour(), CLR_NONE, ILD_NORMAL);
}
