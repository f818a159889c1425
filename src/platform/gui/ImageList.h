// CImageList: what HIMAGELIST names — images of one size, each a surface with
// alpha, and the drawing of one image onto a device context with
// transparency, a background colour and blending.
#pragma once

#include "platform/gui/HandleTable.h"
#include "platform/gui/Surface.h"

#include <memory>
#include <vector>

class CImageList {
public:
    CImageList(int width, int height)
        : m_width(width)
        , m_height(height)
    {
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::vector<std::shared_ptr<CSurface>>& Images() { return m_images; }
    COLORREF m_background = 0xFFFFFFFF; // CLR_NONE

    // Cuts a bitmap into images of the list's size; each pixel's alpha comes
    // from the mask (white = transparent), the mask colour, or the bitmap.
    enum class Transparency { FromMask, FromColor, FromImage };
    std::vector<std::shared_ptr<CSurface>> Cut(const CSurface& image, const CSurface* mask, COLORREF maskColor,
                                               Transparency transparency) const;

    struct DrawOptions {
        RECT m_source {};
        bool m_fillBackground = false;
        COLORREF m_background = 0;
        // Blend weight in quarters towards the blend colour: 0, 1 (25 %), 2 (50 %).
        int m_blendQuarters = 0;
        COLORREF m_blendColor = 0;
    };
    // Draws an image surface at (x, y) on a device context.
    static bool DrawSurface(HDC hdc, const CSurface& image, int x, int y, const DrawOptions& options);

private:
    int m_width;
    int m_height;
    std::vector<std::shared_ptr<CSurface>> m_images;
};

CHandleTable<CImageList>& ImageLists();
std::shared_ptr<CImageList> FindImageList(HIMAGELIST list);

// Icons (HICON): one image with its transparency.
CHandleTable<CSurface>& Icons();
HICON AddIcon(std::shared_ptr<CSurface> image);
std::shared_ptr<CSurface> FindIcon(HICON icon);
