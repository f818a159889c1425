// Text: fonts through fontconfig with a CJK fallback, metrics, measuring,
// ExtTextOut options and DrawText layout, checked on the pixels drawn.
#include "GuiTestSupport.h"

#include "platform/gui/DeviceContext.h"
#include "platform/gui/TextLayout.h"

#include <cwchar>

namespace {

// A white memory bitmap to draw text on, with ink queries.
class CTextCanvas {
public:
    CTextCanvas(int width, int height)
        : m_width(width)
        , m_height(height)
    {
        BITMAPINFO info {};
        // A negative height makes a top-down bitmap, so row y starts at y * width in m_bits, with
        // 32 bits per pixel.
        info.bmiHeader = BITMAPINFOHEADER { sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_dc = CreateCompatibleDC(nullptr);
        // The previous object is kept so the destructor can select it back before the bitmap is
        // deleted.
        m_old = SelectObject(m_dc, m_bitmap);
        Clear();
    }
    ~CTextCanvas()
    {
        // The bitmap is deselected before the DC and the bitmap are deleted.
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    void Clear()
    {
        RECT all { 0, 0, m_width, m_height };
        FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    HDC Dc() const { return m_dc; }
    COLORREF At(int x, int y) const
    {
        // A 32-bit BI_RGB pixel holds red in bits 16-23, green in 8-15 and blue in 0-7. RGB
        // repacks them so they compare with COLORREF values.
        std::uint32_t p = m_bits[y * m_width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Any non-white pixel counts as ink, including a yellow background fill.
    bool Inked(int x, int y) const { return At(x, y) != RGB(255, 255, 255); }
    int Ink(RECT area) const
    {
        int count = 0;
        // The area is clamped to the canvas, so a rectangle reaching past an edge only counts its
        // inside part.
        for (int y = std::max<LONG>(0, area.top); y < std::min<LONG>(m_height, area.bottom); ++y)
            for (int x = std::max<LONG>(0, area.left); x < std::min<LONG>(m_width, area.right); ++x)
                count += Inked(x, y) ? 1 : 0;
        return count;
    }
    int TotalInk() const { return Ink(RECT { 0, 0, m_width, m_height }); }
    // The bounding box of all ink.
    RECT InkBox() const
    {
        // The box starts inverted. With no ink it stays empty, with left greater than right.
        RECT box { m_width, m_height, 0, 0 };
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (Inked(x, y))
                    box = RECT { std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                                 std::max<LONG>(box.bottom, y + 1) };
        return box;
    }
    // Unlike Ink, nothing is clamped here, so the area must lie inside the canvas.
    std::vector<COLORREF> Snapshot(RECT area) const
    {
        std::vector<COLORREF> pixels;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                pixels.push_back(At(x, y));
        return pixels;
    }

private:
    int m_width;
    int m_height;
    std::uint32_t* m_bits = nullptr;
    HBITMAP m_bitmap = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_old = nullptr;
};

HFONT MakeFont(int height, LONG weight = FW_NORMAL, BYTE underline = 0, LPCWSTR face = L"Tahoma")
{
    LOGFONT font {};
    // A negative lfHeight asks for a character height of that many pixels, not a cell height. That
    // is why tmHeight below may exceed 24.
    font.lfHeight = -height;
    font.lfWeight = weight;
    font.lfUnderline = underline;
    font.lfCharSet = DEFAULT_CHARSET;
    // At most LF_FACESIZE - 1 characters are copied into the zeroed structure, so the face name
    // stays terminated.
    std::wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&font);
}

}

class TextTest : public CGuiTest {
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        // A 24-pixel font is made fresh for each test and deleted in TearDown.
        m_font = MakeFont(24);
    }
    void TearDown() override
    {
        DeleteObject(m_font);
        CGuiTest::TearDown();
    }
    HFONT m_font = nullptr;
};

TEST_F(TextTest, ChineseTextPutsInkInsideItsMeasuredExtent)
{
    CTextCanvas canvas(300, 80);
    SelectObject(canvas.Dc(), m_font);
    SetBkMode(canvas.Dc(), TRANSPARENT);
    const wchar_t* text = L"压缩文件";
    SIZE extent;
    ASSERT_TRUE(GetTextExtentPoint32(canvas.Dc(), text, 4, &extent));
    // Four ideographs of a 24-pixel font are about 24 pixels wide each.
    EXPECT_GE(extent.cx, 4 * 20);
    EXPECT_LE(extent.cx, 4 * 28);
    // Drawn with the cell's top-left corner at (10,20), so the measured extent placed there should
    // hold all the ink.
    ASSERT_TRUE(TextOut(canvas.Dc(), 10, 20, text, 4));
    RECT inside { 10, 20, 10 + extent.cx, 20 + extent.cy };
    int total = canvas.TotalInk();
    // More than 200 inked pixels rules out near-empty output.
    EXPECT_GT(canvas.Ink(inside), 200);
    EXPECT_EQ(canvas.Ink(inside), total); // nothing outside the extent
    // Each quarter of the extent holds ink: every character was drawn.
    for (int i = 0; i < 4; ++i) {
        // Integer division splits the extent. For example, a 96-pixel extent gives four 24-pixel
        // quarters.
        RECT quarter { 10 + i * extent.cx / 4, 20, 10 + (i + 1) * extent.cx / 4, 20 + extent.cy };
        EXPECT_GT(canvas.Ink(quarter), 30) << "character " << i;
    }
}

TEST_F(TextTest, ChineseCharactersComeFromARealFontNotTheMissingGlyphBox)
{
    // Different characters have different shapes; a face without them would
    // draw the same missing-glyph box for each.
    CTextCanvas canvas(200, 60);
    SelectObject(canvas.Dc(), m_font);
    TextOut(canvas.Dc(), 0, 0, L"中", 1);
    // A 30x30 area holds one 24-pixel character drawn at the origin.
    auto first = canvas.Snapshot(RECT { 0, 0, 30, 30 });
    canvas.Clear();
    TextOut(canvas.Dc(), 0, 0, L"文", 1);
    auto second = canvas.Snapshot(RECT { 0, 0, 30, 30 });
    EXPECT_NE(first, second);
    canvas.Clear();
    TextOut(canvas.Dc(), 0, 0, L"\x10FFFD", 1); // a private-use character no face has
    auto missing = canvas.Snapshot(RECT { 0, 0, 30, 30 });
    // The private-use character must look different from a real ideograph, not just produce any
    // ink.
    EXPECT_NE(first, missing);
}

TEST_F(TextTest, MetricsAndBoldAndMeasuring)
{
    CTextCanvas canvas(10, 10);
    SelectObject(canvas.Dc(), m_font);
    TEXTMETRIC metrics;
    ASSERT_TRUE(GetTextMetrics(canvas.Dc(), &metrics));
    EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
    // A 24-pixel character height gives a cell of at least 24 pixels, bounded here at 36.
    EXPECT_GE(metrics.tmHeight, 24);
    EXPECT_LE(metrics.tmHeight, 36);
    EXPECT_GT(metrics.tmAveCharWidth, 5);
    SIZE normal;
    GetTextExtentPoint32(canvas.Dc(), L"Kelbra archive", 14, &normal);
    HFONT bold = MakeFont(24, FW_BOLD);
    SelectObject(canvas.Dc(), bold);
    SIZE wide;
    GetTextExtentPoint32(canvas.Dc(), L"Kelbra archive", 14, &wide);
    EXPECT_GT(wide.cx, normal.cx);
    // The running extents add up to the whole and tell how much fits.
    int fit = 0;
    int extents[14];
    SIZE size;
    // The limit is half the bold string's width. extents[i] receives the width of the first i + 1
    // characters, and fit receives how many characters stay within the limit.
    GetTextExtentExPoint(canvas.Dc(), L"Kelbra archive", 14, wide.cx / 2, &fit, extents, &size);
    // With 14 characters, extents[13] covers the whole string and so equals size.cx.
    EXPECT_EQ(extents[13], size.cx);
    EXPECT_GT(fit, 3);
    EXPECT_LT(fit, 11);
    // fit is the boundary: with a half width of, say, 90 pixels, extents[fit - 1] is at most 90
    // and extents[fit] is above it.
    EXPECT_LE(extents[fit - 1], wide.cx / 2);
    EXPECT_GT(extents[fit], wide.cx / 2);
    // The stock font is selected back so the bold font is no longer in the DC when it is deleted.
    SelectObject(canvas.Dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(bold);
}

TEST_F(TextTest, ExtTextOutOpaqueAndClipped)
{
    CTextCanvas canvas(200, 60);
    HDC hdc = canvas.Dc();
    SelectObject(hdc, m_font);
    SetBkColor(hdc, RGB(255, 255, 0));
    SetTextColor(hdc, RGB(0, 0, 0));
    RECT box { 20, 10, 60, 40 };
    // ETO_OPAQUE fills the box with the yellow background before the text. ETO_CLIPPED confines
    // the eight W's, far wider than the 40-pixel box, to that box.
    ExtTextOut(hdc, 20, 10, ETO_OPAQUE | ETO_CLIPPED, &box, L"WWWWWWWW", 8, nullptr);
    // (21,39) is inside the box on its last row, since the bottom edge at 40 is exclusive.
    EXPECT_EQ(canvas.At(21, 39), RGB(255, 255, 0)); // the rectangle is filled first
    EXPECT_EQ(canvas.Ink(RECT { 60, 0, 200, 60 }), 0); // clipped: no ink right of the box
    EXPECT_GT(canvas.Ink(box), 0);

    // Opaque background mode fills the text cell; transparent leaves it.
    canvas.Clear();
    SetBkMode(hdc, OPAQUE);
    TextOut(hdc, 0, 0, L"i", 1);
    // The background colour is still the yellow set above, and opaque mode fills the character
    // cell starting at (0,0).
    EXPECT_EQ(canvas.At(0, 0), RGB(255, 255, 0));
    canvas.Clear();
    SetBkMode(hdc, TRANSPARENT);
    TextOut(hdc, 0, 0, L"i", 1);
    EXPECT_EQ(canvas.At(0, 0), RGB(255, 255, 255));
}

TEST_F(TextTest, DrawTextWrapsWordsAndChineseAndReportsTheHeight)
{
    CTextCanvas canvas(10, 10);
    HDC hdc = canvas.Dc();
    SelectObject(hdc, m_font);
    TEXTMETRIC metrics;
    GetTextMetrics(hdc, &metrics);
    // The layout measures through the context behind hdc, so it uses the same font that DrawText
    // below uses.
    auto context = FindDeviceContext(hdc);
    CTextRenderer renderer(*context);
    struct Case {
        const wchar_t* text;
        UINT format;
        int width;
        // Exact line count, or 0: at least two lines, each within the width.
        int lines;
    };
    const Case cases[] = {
        { L"one two three four five six", DT_WORDBREAK, 120, 0 },
        { L"one two three four five six", DT_SINGLELINE, 120, 1 },
        { L"first\nsecond\r\nthird", 0, 400, 3 },
        { L"解压缩到相邻文件夹解压缩到相邻文件夹", DT_WORDBREAK, 150, 0 },
        { L"a-long-word-without-spaces", DT_WORDBREAK, 60, 1 }, // not broken inside the word
        { L"a-long-word-without-spaces", DT_WORDBREAK | DT_EDITCONTROL, 60, 0 },
    };
    for (const Case& c : cases) {
        std::wstring text = c.text;
        CTextLayout layout(renderer, c.format, 0);
        auto lines = layout.Layout(text, c.width);
        RECT rect { 0, 0, c.width, 0 };
        int height = DrawText(hdc, c.text, -1, &rect, DT_CALCRECT | c.format);
        // DrawText's height must equal the layout's line count times the cell height, so both
        // break the text at the same places.
        EXPECT_EQ(height, static_cast<int>(lines.size()) * metrics.tmHeight) << c.format;
        EXPECT_EQ(rect.bottom, height);
        if (c.lines) {
            EXPECT_EQ(static_cast<int>(lines.size()), c.lines) << c.format;
            continue;
        }
        EXPECT_GE(lines.size(), 2u) << c.format;
        // Wrapping loses nothing but the spaces it breaks at.
        std::wstring joined;
        for (const auto& line : lines) {
            EXPECT_LE(line.m_width, c.width) << c.format;
            joined += line.m_text;
        }
        // Spaces are removed from both sides before comparing, because wrapping drops the spaces
        // it breaks at.
        std::erase(text, L' ');
        std::erase(joined, L' ');
        EXPECT_EQ(joined, text);
        EXPECT_LE(rect.right, c.width);
    }
    // Chinese breaks between any two characters: as many per line as fit.
    SIZE one;
    GetTextExtentPoint32(hdc, L"解", 1, &one);
    CTextLayout layout(renderer, DT_WORDBREAK, 0);
    auto lines = layout.Layout(L"解压缩到相邻文件夹解压缩到相邻文件夹", 150);
    // This assumes every character is as wide as the first. With 24-pixel characters, 150 / 24 = 6
    // fit on the first line.
    EXPECT_EQ(lines[0].m_text.size(), static_cast<std::size_t>(150 / one.cx));
}

TEST_F(TextTest, EllipsisShortensWhatDoesNotFit)
{
    CTextCanvas canvas(10, 10);
    SelectObject(canvas.Dc(), m_font);
    auto context = FindDeviceContext(canvas.Dc());
    CTextRenderer renderer(*context);
    struct Case {
        const wchar_t* text;
        UINT format;
        int width;
        const wchar_t* start;
        const wchar_t* end;
    };
    // End ellipsis keeps the start and ends in "...". Path ellipsis keeps the leading backslash
    // and the final file name after "...\". Text that fits comes back unchanged.
    const Case cases[] = {
        { L"Kelbra archive manager", DT_END_ELLIPSIS | DT_SINGLELINE, 120, L"Kel", L"..." },
        { L"\\Storage Card\\Documents\\report.zip", DT_PATH_ELLIPSIS | DT_SINGLELINE, 200, L"\\", L"...\\report.zip" },
        { L"fits", DT_END_ELLIPSIS | DT_SINGLELINE, 200, L"fits", L"fits" },
    };
    for (const Case& c : cases) {
        CTextLayout layout(renderer, c.format, 0);
        auto lines = layout.Layout(c.text, c.width);
        ASSERT_EQ(lines.size(), 1u);
        const std::wstring& line = lines[0].m_text;
        EXPECT_LE(lines[0].m_width, c.width) << line;
        // rfind(start, 0) == 0 checks that the line starts with start.
        EXPECT_EQ(line.rfind(c.start, 0), 0u) << line;
        std::wstring end = c.end;
        // Guards the substr below against a line shorter than the expected ending.
        ASSERT_GE(line.size(), end.size());
        EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
    }
}

TEST_F(TextTest, PrefixUnderlinesTheMarkedLetter)
{
    CTextCanvas canvas(200, 60);
    HDC hdc = canvas.Dc();
    SelectObject(hdc, m_font);
    SetBkMode(hdc, TRANSPARENT);
    TEXTMETRIC metrics;
    GetTextMetrics(hdc, &metrics);
    SIZE letter;
    GetTextExtentPoint32(hdc, L"W", 1, &letter);
    RECT rect { 0, 0, 200, 60 };
    // Ink in the band below the baseline, under the first letter only: "W"
    // and "x" have no descenders, so it must be the underline.
    DrawText(hdc, L"&Wxx", -1, &rect, DT_LEFT | DT_TOP | DT_SINGLELINE);
    // The band runs from just below the ascent to the bottom of the cell, under the W only.
    RECT underFirst { 0, metrics.tmAscent + 1, letter.cx, metrics.tmHeight };
    // It starts two pixels past the W, so the end of an underline under the W is not counted.
    RECT underRest { letter.cx + 2, metrics.tmAscent + 1, 200, metrics.tmHeight };
    // More than half the letter's width inked means a line, not stray pixels.
    EXPECT_GT(canvas.Ink(underFirst), letter.cx / 2);
    EXPECT_EQ(canvas.Ink(underRest), 0);
    // "&&" shows one ampersand and underlines nothing; DT_NOPREFIX shows it as is.
    canvas.Clear();
    RECT measure {};
    // DT_CALCRECT with an empty rectangle only sets right to the text width, without drawing.
    DrawText(hdc, L"a&&b", -1, &measure, DT_CALCRECT | DT_SINGLELINE);
    RECT plain {};
    DrawText(hdc, L"a&b", -1, &plain, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // Equal widths show that "&&" collapses into a single ampersand.
    EXPECT_EQ(measure.right, plain.right);
}

TEST_F(TextTest, AnUnderlinedFontUnderlinesAlsoWhenItsPlainTwinWasDrawnFirst)
{
    // The two fonts differ only in the underline, so they share one
    // rasterised instance; the line is still the font's own.
    HFONT const underlined = MakeFont(24, FW_NORMAL, 1);
    // The plain font is drawn first, then its underlined twin, each on a new canvas.
    for (HFONT font : { m_font, underlined }) {
        CTextCanvas canvas(200, 60);
        HDC hdc = canvas.Dc();
        SelectObject(hdc, font);
        SetBkMode(hdc, TRANSPARENT);
        TEXTMETRIC metrics;
        GetTextMetrics(hdc, &metrics);
        RECT rect { 0, 0, 200, 60 };
        DrawText(hdc, L"Wxx", -1, &rect, DT_LEFT | DT_TOP | DT_SINGLELINE);
        // The band below the baseline. "Wxx" has no descenders, so any ink there is the underline.
        RECT const below { 0, metrics.tmAscent + 1, 200, metrics.tmHeight };
        if (font == underlined)
            EXPECT_GT(canvas.Ink(below), 0);
        else
            EXPECT_EQ(canvas.Ink(below), 0);
    }
    DeleteObject(underlined);
}

TEST_F(TextTest, DrawTextCentresInTheRectangle)
{
    CTextCanvas canvas(200, 100);
    HDC hdc = canvas.Dc();
    SelectObject(hdc, m_font);
    SetBkMode(hdc, TRANSPARENT);
    RECT rect { 0, 0, 200, 100 };
    DrawText(hdc, L"OK", -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT ink = canvas.InkBox();
    int middleX = (ink.left + ink.right) / 2;
    int middleY = (ink.top + ink.bottom) / 2;
    // The ink's centre must be within 3 pixels of the rectangle's centre horizontally and within 6
    // vertically.
    EXPECT_NEAR(middleX, 100, 3);
    EXPECT_NEAR(middleY, 50, 6);
    // Right alignment ends the ink near the right edge.
    canvas.Clear();
    DrawText(hdc, L"OK", -1, &rect, DT_RIGHT | DT_TOP | DT_SINGLELINE);
    // With right alignment, the ink must end within five pixels of the 200-pixel edge.
    EXPECT_GE(canvas.InkBox().right, 195);
}
