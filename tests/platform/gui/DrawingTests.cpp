// Drawing into bitmaps and onto the screen, checked by reading pixels back:
// fills, shapes, lines, edges, regions, clipping, saved state and blits.
#include "GuiTestSupport.h"

#include "platform/gui/SystemColors.h"

namespace {

// A top-down 32-bit bitmap selected into a memory context, with direct access
// to its pixels.
class CCanvas {
public:
    // Makes a width × height canvas whose pixels are all white, so any pixel a test reads back as
    // kWhite was left alone by the drawing under test.
    CCanvas(int width, int height)
        : m_width(width)
    {
        BITMAPINFO info {};
        // A negative height makes the rows top-down, so pixel (x, y) is m_bits[y * width + x]. At
        // 32 bits per pixel a row has no padding, so the stride is just the width.
        info.bmiHeader = BITMAPINFOHEADER { sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_dc = CreateCompatibleDC(nullptr);
        // The bitmap that was there before is kept so the destructor can select it back in before
        // deleting ours, since GDI expects a bitmap to be out of any context before it is deleted.
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all { 0, 0, width, height };
        FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~CCanvas()
    {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    HDC Dc() const { return m_dc; }
    // Caller keeps 0 <= x < width and 0 <= y < height. The pixel is stored as 0x00RRGGBB, and a
    // COLORREF holds 0x00BBGGRR, so the bytes are swapped: a stored 0x00FF0000 comes back as
    // RGB(255, 0, 0).
    COLORREF At(int x, int y) const
    {
        std::uint32_t pixel = m_bits[y * m_width + x];
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
    // The area is half-open like a RECT: { 20, 15, 40, 25 } visits x 20..39 and y 15..24, 200
    // pixels.
    int CountOf(COLORREF color, RECT area) const
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                count += At(x, y) == color ? 1 : 0;
        return count;
    }

private:
    // Row length in pixels, used as the stride by At.
    int m_width;
    std::uint32_t* m_bits = nullptr;
    HBITMAP m_bitmap = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_old = nullptr;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

}

// The fixture's own members m_recorder, Pump, ScreenColor and kDpi are used only by the window
// test at the end.
class DrawingTest : public CGuiTest { };

TEST_F(DrawingTest, FilledRoundedRegionHasCutCornersAndAFullInterior)
{
    CCanvas canvas(60, 40);
    // The region covers x 10..49 and y 10..29, its corners cut by a 10 × 10 ellipse. That is why
    // (10, 11) and (11, 10) lie outside it as well as the corners themselves.
    HRGN region = CreateRoundRectRgn(10, 10, 50, 30, 10, 10);
    HBRUSH red = CreateSolidBrush(kRed);
    ASSERT_TRUE(FillRgn(canvas.Dc(), region, red));
    // Corners of the bounding box stay white; the middle of each edge and the
    // interior are filled; nothing outside the box is touched.
    for (POINT corner : { POINT { 10, 10 }, POINT { 49, 10 }, POINT { 10, 29 }, POINT { 49, 29 }, POINT { 10, 11 }, POINT { 11, 10 } })
        EXPECT_EQ(canvas.At(corner.x, corner.y), kWhite) << corner.x << "," << corner.y;
    for (POINT in : { POINT { 30, 10 }, POINT { 10, 20 }, POINT { 49, 20 }, POINT { 30, 29 }, POINT { 30, 20 }, POINT { 15, 12 } })
        EXPECT_EQ(canvas.At(in.x, in.y), kRed) << in.x << "," << in.y;
    EXPECT_EQ(canvas.CountOf(kRed, RECT { 0, 0, 60, 10 }), 0);
    EXPECT_EQ(canvas.CountOf(kRed, RECT { 50, 0, 60, 40 }), 0);
    // This block sits well away from the rounded corners, so all 20 × 10 of its pixels must be
    // red.
    EXPECT_EQ(canvas.CountOf(kRed, RECT { 20, 15, 40, 25 }), 20 * 10);

    // The frame of the same region: a ring two pixels wide inside the outline.
    HBRUSH blue = CreateSolidBrush(kBlue);
    // A 2 × 2 frame paints inside the region's outline over the red fill. On the top edge rows 10
    // and 11 turn blue and row 12 keeps the fill; the left edge does the same with columns 10, 11
    // and 12.
    ASSERT_TRUE(FrameRgn(canvas.Dc(), region, blue, 2, 2));
    EXPECT_EQ(canvas.At(30, 10), kBlue);
    EXPECT_EQ(canvas.At(30, 11), kBlue);
    EXPECT_EQ(canvas.At(30, 12), kRed);
    EXPECT_EQ(canvas.At(10, 20), kBlue);
    EXPECT_EQ(canvas.At(12, 20), kRed);
    // The frame never reaches outside the region, so the cut corner stays white.
    EXPECT_EQ(canvas.At(10, 10), kWhite);
    DeleteObject(region);
    DeleteObject(red);
    DeleteObject(blue);
}

TEST_F(DrawingTest, ClippedFillsLeaveEverythingOutsideUntouched)
{
    struct Case {
        const char* name;
        std::function<void(HDC)> clip;
        std::vector<POINT> filled;
        std::vector<POINT> untouched;
    };
    const Case cases[] = {
        { "select a region",
          [](HDC hdc) {
              HRGN region = CreateRectRgn(10, 10, 20, 20);
              SelectClipRgn(hdc, region);
              DeleteObject(region); // the context keeps its own copy
          },
          { { 10, 10 }, { 19, 19 } },
          { { 9, 10 }, { 20, 19 }, { 15, 20 }, { 0, 0 } } },
        { "intersect",
          [](HDC hdc) { IntersectClipRect(hdc, 5, 5, 8, 30); },
          { { 5, 5 }, { 7, 29 } },
          { { 4, 5 }, { 8, 5 }, { 5, 30 } } },
        { "exclude",
          [](HDC hdc) { ExcludeClipRect(hdc, 0, 0, 30, 30); },
          { { 30, 0 }, { 0, 30 }, { 39, 39 } },
          { { 0, 0 }, { 29, 29 } } },
        { "exclude after intersect",
          [](HDC hdc) {
              // The fresh context has no clip, so the intersect starts from the whole canvas. The
              // exclude then punches out 5..9 × 5..9, which leaves (10, 5) painted.
              IntersectClipRect(hdc, 0, 0, 20, 20);
              ExcludeClipRect(hdc, 5, 5, 10, 10);
          },
          { { 0, 0 }, { 19, 19 }, { 10, 5 } },
          { { 5, 5 }, { 9, 9 }, { 20, 0 } } },
    };
    HBRUSH red = CreateSolidBrush(kRed);
    for (const Case& c : cases) {
        // Each case gets a new canvas, so clipping set by one case never reaches the next.
        CCanvas canvas(40, 40);
        c.clip(canvas.Dc());
        RECT all { 0, 0, 40, 40 };
        FillRect(canvas.Dc(), &all, red);
        for (POINT p : c.filled)
            EXPECT_EQ(canvas.At(p.x, p.y), kRed) << c.name << " " << p.x << "," << p.y;
        for (POINT p : c.untouched)
            EXPECT_EQ(canvas.At(p.x, p.y), kWhite) << c.name << " " << p.x << "," << p.y;
    }
    DeleteObject(red);
}

TEST_F(DrawingTest, SaveAndRestoreBringBackClipColoursAndObjects)
{
    CCanvas canvas(40, 40);
    HDC hdc = canvas.Dc();
    HBRUSH red = CreateSolidBrush(kRed);
    SetTextColor(hdc, RGB(1, 2, 3));
    HGDIOBJ originalBrush = GetCurrentObject(hdc, OBJ_BRUSH);
    // This is the first save on a new context, so SaveDC returns level 1.
    int level = SaveDC(hdc);
    EXPECT_EQ(level, 1);
    SelectObject(hdc, red);
    SetTextColor(hdc, RGB(9, 9, 9));
    IntersectClipRect(hdc, 0, 0, 10, 10);
    // If RestoreDC left this origin in place, the fill below would start at (5, 5) and pixel (0,
    // 0) would stay white.
    SetViewportOrgEx(hdc, 5, 5, nullptr);
    // The -1 restores the most recent save and drops it from the stack, which is why the second
    // restore fails.
    EXPECT_TRUE(RestoreDC(hdc, -1));
    EXPECT_EQ(GetTextColor(hdc), RGB(1, 2, 3));
    EXPECT_EQ(GetCurrentObject(hdc, OBJ_BRUSH), originalBrush);
    RECT all { 0, 0, 40, 40 };
    FillRect(hdc, &all, red);
    EXPECT_EQ(canvas.At(39, 39), kRed); // neither clipped nor shifted any more
    EXPECT_EQ(canvas.At(0, 0), kRed);
    EXPECT_FALSE(RestoreDC(hdc, -1)); // nothing saved any more
    DeleteObject(red);
}

TEST_F(DrawingTest, LinesExcludeTheirEndPointAndRectanglesUsePenAndBrush)
{
    CCanvas canvas(30, 30);
    HDC hdc = canvas.Dc();
    HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
    HBRUSH brush = CreateSolidBrush(kRed);
    SelectObject(hdc, pen);
    MoveToEx(hdc, 2, 2, nullptr);
    // LineTo stops one pixel short: x 2..11 is drawn, 12 is not, and the current position moves to
    // (12, 2).
    LineTo(hdc, 12, 2);
    EXPECT_EQ(canvas.At(2, 2), kBlue);
    EXPECT_EQ(canvas.At(11, 2), kBlue);
    EXPECT_EQ(canvas.At(12, 2), kWhite);
    POINT position;
    GetCurrentPositionEx(hdc, &position);
    EXPECT_EQ(position, (POINT { 12, 2 }));

    SelectObject(hdc, brush);
    // With a one-pixel pen the outline runs on columns 5 and 14 and rows 10 and 19, and the brush
    // fills inside it.
    Rectangle(hdc, 5, 10, 15, 20);
    EXPECT_EQ(canvas.At(5, 10), kBlue);   // the outline lies on the edges
    EXPECT_EQ(canvas.At(14, 19), kBlue);
    EXPECT_EQ(canvas.At(10, 15), kRed);   // the inside is the brush
    EXPECT_EQ(canvas.At(15, 15), kWhite); // right and bottom edges are exclusive
    // Without a pen the filled area is a pixel smaller, as on Windows.
    SelectObject(hdc, GetStockObject(NULL_PEN));
    // With no pen only 20..23 is filled, so (24, 24) stays white.
    Rectangle(hdc, 20, 20, 25, 25);
    EXPECT_EQ(canvas.At(23, 23), kRed);
    EXPECT_EQ(canvas.At(24, 24), kWhite);
    // Stock objects go back in so our pen and brush are no longer selected when they are deleted.
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST_F(DrawingTest, EdgesUseTheSystemColours)
{
    CCanvas canvas(20, 20);
    RECT rect { 2, 2, 18, 18 };
    // A sunken edge is two one-pixel bands. BF_ADJUST shrinks the rect by both bands on each side,
    // so { 2, 2, 18, 18 } becomes { 4, 4, 16, 16 }, and BF_MIDDLE fills what is left with the face
    // colour.
    ASSERT_TRUE(DrawEdge(canvas.Dc(), &rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE));
    EXPECT_EQ(canvas.At(2, 10), GetSysColor(COLOR_3DSHADOW));    // outer top-left
    EXPECT_EQ(canvas.At(17, 10), GetSysColor(COLOR_3DHIGHLIGHT)); // outer bottom-right
    EXPECT_EQ(canvas.At(3, 10), GetSysColor(COLOR_3DDKSHADOW));   // inner top-left
    EXPECT_EQ(canvas.At(16, 10), GetSysColor(COLOR_3DLIGHT));     // inner bottom-right
    EXPECT_EQ(canvas.At(10, 10), GetSysColor(COLOR_3DFACE));      // the middle
    EXPECT_EQ(rect, (RECT { 4, 4, 16, 16 }));
}

TEST_F(DrawingTest, BlitsCopyStretchAndCombine)
{
    CCanvas source(4, 2);
    SetPixel(source.Dc(), 0, 0, kRed);
    SetPixel(source.Dc(), 3, 1, kBlue);
    CCanvas target(16, 8);
    // The 4 × 2 source lands at (1, 1), so source (3, 1) appears at (4, 2).
    ASSERT_TRUE(BitBlt(target.Dc(), 1, 1, 4, 2, source.Dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(target.At(1, 1), kRed);
    EXPECT_EQ(target.At(4, 2), kBlue);
    EXPECT_EQ(target.At(0, 0), kWhite);
    // Doubling: every source pixel becomes a 2 × 2 block.
    ASSERT_TRUE(StretchBlt(target.Dc(), 8, 4, 8, 4, source.Dc(), 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(target.At(8, 4), kRed);
    EXPECT_EQ(target.At(9, 5), kRed);
    EXPECT_EQ(target.At(10, 4), kWhite);
    EXPECT_EQ(target.At(15, 7), kBlue);
    EXPECT_EQ(target.At(14, 6), kBlue);
    // SRCINVERT: white xor red is cyan.
    ASSERT_TRUE(BitBlt(target.Dc(), 1, 1, 1, 1, source.Dc(), 0, 0, SRCINVERT));
    EXPECT_EQ(target.At(1, 1), RGB(0, 0, 0));
    ASSERT_TRUE(BitBlt(target.Dc(), 0, 0, 1, 1, source.Dc(), 0, 0, SRCINVERT));
    EXPECT_EQ(target.At(0, 0), RGB(0, 255, 255));
    // BLACKNESS ignores source and brush and sets x 0..1 of row 7 to black.
    ASSERT_TRUE(PatBlt(target.Dc(), 0, 7, 2, 1, BLACKNESS));
    EXPECT_EQ(target.At(1, 7), RGB(0, 0, 0));
}

TEST_F(DrawingTest, WindowContextsDrawOnlyWhereTheWindowShows)
{
    CRecorder coverRecorder;
    // The cover overlaps the window from screen (60, 90), which is window pixel (50, 50) on. So
    // (70, 70) is covered and (49, 49), screen (59, 89), is the last uncovered pixel.
    HWND hwnd = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 10, 40, 110, 140 });
    HWND cover = coverRecorder.Create(WS_POPUP | WS_VISIBLE, RECT { 60, 90, 160, 190 });
    Pump();
    HDC hdc = GetDC(hwnd);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT all { 0, 0, 100, 100 };
    FillRect(hdc, &all, red);
    EXPECT_EQ(GetPixel(hdc, 0, 0), kRed);
    EXPECT_EQ(GetPixel(hdc, 70, 70), CLR_INVALID); // covered: outside the context's area
    ReleaseDC(hwnd, hdc);
    EXPECT_EQ(ScreenColor(10, 40), kRed);
    EXPECT_EQ(ScreenColor(59, 89), kRed);
    EXPECT_NE(ScreenColor(60, 90), kRed);
    EXPECT_NE(ScreenColor(9, 40), kRed);
    DeleteObject(red);
    DestroyWindow(cover);
    HDC screen = GetDC(nullptr);
    // The screen context reports the DPI the test support set up as kDpi.
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), kDpi);
    ReleaseDC(nullptr, screen);
}
