// Images: image lists with mask colours, masks and alpha, drawing with a
// background and with 50 % blending, icons, and bitmaps from embedded PNGs.
#include "GuiTestSupport.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/Png.h"
#include "platform/gui/Resources.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A bitmap of width × height filled by a function of (x, y).
HBITMAP MakeBitmap(int width, int height, const std::function<COLORREF(int, int)>& color)
{
    // The caller owns the returned bitmap. It is selected into a temporary memory DC only while
    // its pixels are set.
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, width, height);
    HGDIOBJ old = SelectObject(hdc, bitmap);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(hdc, x, y, color(x, y));
    // The original object is put back before DeleteDC, so the bitmap is no longer selected into
    // any DC when the caller adds it to an image list or deletes it.
    SelectObject(hdc, old);
    DeleteDC(hdc);
    return bitmap;
}

// A memory DC with its own bitmap, filled with one background colour. Tests draw into Dc() and
// read single pixels back with At.
class CImageCanvas {
public:
    CImageCanvas(int width, int height, COLORREF background)
    {
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(m_dc, width, height);
        m_old = SelectObject(m_dc, m_bitmap);
        HBRUSH brush = CreateSolidBrush(background);
        RECT all { 0, 0, width, height };
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    // The bitmap is deselected before the DC is deleted and only then deleted itself, because a
    // GDI bitmap cannot be deleted while it is selected.
    ~CImageCanvas()
    {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    HDC Dc() const { return m_dc; }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

}

class ImageTest : public CGuiTest { };

TEST_F(ImageTest, MaskColourMakesPixelsTransparent)
{
    // Two 4 × 4 images: the first red with a magenta (transparent) left half,
    // the second solid blue.
    HBITMAP strip = MakeBitmap(8, 4, [](int x, int) { return x < 2 ? kMagenta : (x < 4 ? RGB(255, 0, 0) : RGB(0, 0, 255)); });
    // The 8 × 4 strip is split into two 4 × 4 images. AddMasked returns the index of the first one
    // added, 0 here.
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 2);
    EXPECT_EQ(ImageList_AddMasked(list, strip, kMagenta), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    CImageCanvas canvas(10, 10, RGB(0, 255, 0));
    // Image 0 lands at (1, 1). Its pixel (0, 0) is magenta, so canvas (1, 1) stays green, while
    // canvas (3, 1) shows image x = 2, which is red.
    ASSERT_TRUE(ImageList_Draw(list, 0, canvas.Dc(), 1, 1, ILD_TRANSPARENT));
    EXPECT_EQ(canvas.At(1, 1), RGB(0, 255, 0)); // transparent: the background shows
    EXPECT_EQ(canvas.At(3, 1), RGB(255, 0, 0));
    // Image 1 covers canvas 5..8 in both directions, so (8, 8) is its bottom-right pixel.
    ASSERT_TRUE(ImageList_Draw(list, 1, canvas.Dc(), 5, 5, ILD_NORMAL));
    EXPECT_EQ(canvas.At(8, 8), RGB(0, 0, 255));
    // The list holds only indices 0 and 1, so index 2 is refused.
    EXPECT_FALSE(ImageList_Draw(list, 2, canvas.Dc(), 0, 0, ILD_NORMAL));

    // With a background colour, ILD_NORMAL fills the transparent pixels with
    // it and ILD_TRANSPARENT does not.
    ImageList_SetBkColor(list, RGB(9, 9, 9));
    ImageList_Draw(list, 0, canvas.Dc(), 1, 1, ILD_NORMAL);
    EXPECT_EQ(canvas.At(1, 1), RGB(9, 9, 9));
    ImageList_Destroy(list);
    DeleteObject(strip);
}

TEST_F(ImageTest, BlendingMovesPixelsHalfWayToTheColour)
{
    HBITMAP image = MakeBitmap(2, 2, [](int x, int) { return x == 0 ? RGB(200, 100, 0) : kMagenta; });
    HIMAGELIST list = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 1, 1);
    ImageList_AddMasked(list, image, kMagenta);
    CImageCanvas canvas(4, 4, kWhite);
    struct Case {
        UINT style;
        COLORREF foreground;
        COLORREF expected;
    };
    // Worked values: BLEND50 with blue gives (200+0+1)/2 = 100, (100+0+1)/2 = 50 and (0+255+1)/2 =
    // 128. SELECTED with white matches a 50 % blend: 228, 178, 128. BLEND25 keeps three quarters
    // of 200, which is 150, and a quarter of 255 rounds to 64.
    const Case cases[] = {
        { ILD_NORMAL, CLR_DEFAULT, RGB(200, 100, 0) },
        { ILD_BLEND50, RGB(0, 0, 255), RGB(100, 50, 128) },   // (a + b + 1) / 2 per channel
        { ILD_SELECTED, RGB(255, 255, 255), RGB(228, 178, 128) },
        { ILD_BLEND25, RGB(0, 0, 255), RGB(150, 75, 64) },    // three quarters image, a quarter colour
    };
    for (const Case& c : cases) {
        // A width and height of 0 draw the whole image, and CLR_NONE leaves masked pixels alone.
        // The expected colours depend only on the image and the blend colour, not on what the
        // previous case left on the canvas.
        ImageList_DrawEx(list, 0, canvas.Dc(), 0, 0, 0, 0, CLR_NONE, c.foreground, c.style);
        EXPECT_EQ(canvas.At(0, 0), c.expected) << c.style;
        EXPECT_EQ(canvas.At(1, 0), kWhite) << c.style; // transparent stays untouched, also when blending
    }
    // The default blend colour is the selection colour.
    ImageList_DrawEx(list, 0, canvas.Dc(), 0, 0, 0, 0, CLR_NONE, CLR_DEFAULT, ILD_BLEND50);
    // The highlight is read at run time, so the check holds whatever the display's selection
    // colour is.
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(canvas.At(0, 0), RGB((200 + GetRValue(highlight) + 1) / 2, (100 + GetGValue(highlight) + 1) / 2,
                                   (0 + GetBValue(highlight) + 1) / 2));
    ImageList_Destroy(list);
    DeleteObject(image);
}

TEST_F(ImageTest, MaskBitmapsAndPartialDrawing)
{
    HBITMAP image = MakeBitmap(4, 4, [](int, int) { return RGB(10, 20, 30); });
    // A one-bit mask: set bits (the top row) are transparent.
    const BYTE maskBits[4 * 2] = { 0xF0, 0, 0, 0, 0, 0, 0, 0 };
    // A 4 × 4 bitmap with one plane and one bit per pixel. Each row is padded to two bytes, hence
    // the 4 * 2 array.
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, maskBits);
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1);
    // The explicit mask replaces a mask colour; the single image gets index 0.
    ASSERT_EQ(ImageList_Add(list, image, mask), 0);
    CImageCanvas canvas(8, 8, kWhite);
    // At the origin, the masked top row leaves (2, 0) white and row 1 shows the image colour.
    ImageList_Draw(list, 0, canvas.Dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.At(2, 0), kWhite);
    EXPECT_EQ(canvas.At(2, 1), RGB(10, 20, 30));
    // Only the top-left 2 × 2 part.
    ImageList_DrawEx(list, 0, canvas.Dc(), 4, 4, 2, 2, CLR_NONE, CLR_NONE, ILD_NORMAL);
    EXPECT_EQ(canvas.At(4, 5), RGB(10, 20, 30));
    EXPECT_EQ(canvas.At(6, 5), kWhite);
    EXPECT_EQ(canvas.At(4, 6), kWhite);

    // Icons carry the same transparency.
    HICON icon = ImageList_GetIcon(list, 0, ILD_NORMAL);
    ASSERT_NE(icon, nullptr);
    CImageCanvas iconCanvas(8, 8, RGB(0, 0, 0));
    // Drawn at (2, 2): canvas row 2 is the icon's masked top row, so it stays black, and row 3
    // shows the colour.
    ASSERT_TRUE(DrawIcon(iconCanvas.Dc(), 2, 2, icon));
    EXPECT_EQ(iconCanvas.At(3, 2), RGB(0, 0, 0));
    EXPECT_EQ(iconCanvas.At(3, 3), RGB(10, 20, 30));
    ICONINFO info;
    // GetIconInfo hands back colour and mask bitmaps that the caller must delete, which happens
    // further down.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    HICON copy = CreateIconIndirect(&info);
    // An 8 × 8 draw of a 4 × 4 icon makes each source row two rows tall. Rows 0–1 are transparent
    // and row 2 is the first coloured one.
    DrawIconEx(iconCanvas.Dc(), 0, 0, copy, 8, 8, 0, nullptr, DI_NORMAL); // doubled
    EXPECT_EQ(iconCanvas.At(7, 1), RGB(0, 0, 0));
    EXPECT_EQ(iconCanvas.At(7, 2), RGB(10, 20, 30));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(copy);
    DestroyIcon(icon);
    ImageList_Destroy(list);
    DeleteObject(image);
    DeleteObject(mask);
}

TEST_F(ImageTest, EmbeddedPngBecomesBitmapsIconsAndImageLists)
{
    // A 6 × 3 PNG written and read back: two 3 × 3 images, white is transparent.
    CSurface surface(6, 3);
    // The left 3 × 3 image is white with a red centre; the right one is solid green.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            surface.Set(x, y, PixelFromColor(x == 1 && y == 1 ? RGB(255, 0, 0) : (x >= 3 ? RGB(0, 128, 0) : kWhite)));
    std::filesystem::path file = std::filesystem::temp_directory_path() / ("kelbra-gui-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".png");
    ASSERT_TRUE(WritePng(surface, file.string()));
    std::ifstream stream(file, std::ios::binary);
    // Kept in static storage, so the pointer given to RegisterImageResources stays valid after the
    // test returns.
    static std::vector<std::uint8_t> bytes;
    bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    // The file is gone from here on, so the images below can only come from the registered bytes.
    std::filesystem::remove(file);
    const CImageResource images[] = { { 9132, bytes.data(), bytes.size() } };
    RegisterImageResources(images);

    // A cx of 3 splits the 6-pixel-wide bitmap into two images, and white becomes the mask colour.
    HIMAGELIST list = ImageList_LoadBitmap(nullptr, MAKEINTRESOURCE(9132), 3, 4, kWhite);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    CImageCanvas canvas(6, 3, RGB(0, 0, 255));
    ImageList_Draw(list, 0, canvas.Dc(), 0, 0, ILD_TRANSPARENT);
    ImageList_Draw(list, 1, canvas.Dc(), 3, 0, ILD_TRANSPARENT);
    // The white pixel at (0, 0) is transparent, so the blue canvas shows; (4, 2) lies in image 1,
    // which is green.
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(4, 2), RGB(0, 128, 0));
    ImageList_Destroy(list);

    // LoadBitmap returns the whole bitmap unsplit, which is why it is 6 × 3.
    HBITMAP bitmap = LoadBitmap(nullptr, MAKEINTRESOURCE(9132));
    BITMAP description;
    ASSERT_EQ(GetObject(bitmap, sizeof(description), &description), static_cast<int>(sizeof(description)));
    EXPECT_EQ(description.bmWidth, 6);
    EXPECT_EQ(description.bmHeight, 3);
    DeleteObject(bitmap);
    // Only 9132 is registered at this point, so 9133 finds nothing.
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(9133)), nullptr);

    // Damaged image data is refused, not decoded.
    static std::vector<std::uint8_t> broken;
    // Only the first half of the PNG bytes is kept.
    broken.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    const CImageResource damaged[] = { { 9134, broken.data(), broken.size() } };
    RegisterImageResources(damaged);
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(9134)), nullptr);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(9134)), nullptr);
}
