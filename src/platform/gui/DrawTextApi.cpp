// DrawText: lays the text out in the rectangle and draws (or, with
// DT_CALCRECT, only measures) it.
#include "platform/gui/DrawTarget.h"
#include "platform/gui/TextLayout.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <cwchar>

int DrawText(HDC hdc, LPCWSTR text, int length, RECT* rect, UINT format)
{
    // Returns 0 without a rectangle, or with a null text whose length is not zero; a negative
    // length means the text ends at its first null.
    if (!rect || (!text && length != 0))
        return 0;
    std::wstring_view source = text ? std::wstring_view(text, length < 0 ? std::wcslen(text) : static_cast<std::size_t>(length))
                                    : std::wstring_view();
    CDrawTarget target(hdc);
    if (!target)
        return 0;
    CDeviceContext& context = target.Context();
    auto& state = context.GetState();
    CTextRenderer renderer(context);
    CFontInstance& font = renderer.Font();
    int tabWidth = 0;
    if (format & DT_EXPANDTABS) {
        // DT_TABSTOP takes the number of average widths per tab from bits 8 to 15 of format, else
        // 8; e.g. 4 stops at an average width of 6 put tabs 24 pixels apart, and 0 stops count as
        // 1.
        int stops = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
        tabWidth = std::max(1, stops) * font.AverageWidth();
    }
    int width = rect->right - rect->left;
    CTextLayout layout(renderer, format, tabWidth);
    auto lines = layout.Layout(source, width);
    int lineHeight = font.Height();
    int textHeight = lineHeight * static_cast<int>(lines.size());

    // DT_CALCRECT keeps left and top, sets right to the widest line and bottom to the text height,
    // and draws nothing: three lines of height 16 give a bottom 48 below the top and a result of
    // 48.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, line.m_width);
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }

    bool single = (format & DT_SINGLELINE) != 0;
    int top = rect->top;
    // Vertical placement applies only to single-line text: in a rectangle 40 high a 16-pixel line
    // starts 12 below the top when centred, 24 when bottom-aligned.
    if (single && (format & DT_VCENTER))
        top = rect->top + (rect->bottom - rect->top - textHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = rect->bottom - textHeight;

    CRegion clip = target.Clip();
    if (!(format & DT_NOCLIP))
        clip = clip.Intersected(context.ToSurface(*rect));
    CRasterizer rasterizer(target.Surface(), clip);
    Pixel color = PixelFromColor(state.m_textColor);
    Pixel background = PixelFromColor(state.m_backgroundColor);
    bool prefixOnly = (format & DT_PREFIXONLY) != 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (width - line.m_width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - line.m_width;
        POINT at = context.ToSurface(x, top + static_cast<int>(i) * lineHeight);
        int baseline = at.y + font.Ascent();
        if (!prefixOnly) {
            if (state.m_backgroundMode == OPAQUE)
                rasterizer.FillRect(RECT { at.x, at.y, at.x + line.m_width, at.y + lineHeight }, background);
            renderer.Draw(rasterizer, at.x, baseline, line.m_text, nullptr, color, tabWidth);
            if (renderer.Underlined())
                renderer.DrawBar(rasterizer, at.x, baseline, line.m_width, font.UnderlineOffset(), color);
        }
        // The prefix underline spans the character at m_prefix, from the end of the one before it:
        // with extents 7, 14, 20 and prefix 1 the bar starts 7 pixels in and is 7 wide.
        // DT_PREFIXONLY draws just this bar.
        if (line.m_prefix >= 0 && !(format & DT_HIDEPREFIX)) {
            std::vector<int> extents;
            renderer.Measure(line.m_text, &extents, tabWidth);
            auto index = static_cast<std::size_t>(line.m_prefix);
            int start = index == 0 ? 0 : extents[index - 1];
            renderer.DrawBar(rasterizer, at.x + start, baseline, extents[index] - start, font.UnderlineOffset(), color);
        }
    }
    // For centred or bottom-aligned single-line text the result is the distance from the
    // rectangle's top to the text's bottom, 12 + 16 = 28 in the example above.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        return top - rect->top + textHeight;
    return textHeight;
}
