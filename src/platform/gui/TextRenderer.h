// CTextRenderer: measures and draws runs of text in the font selected into a
// device context. ExtTextOut and DrawText both draw through it, so measuring
// and drawing always agree pixel for pixel.
#pragma once

#include "platform/gui/FontEngine.h"
#include "platform/gui/Rasterizer.h"

#include <memory>
#include <string_view>
#include <vector>

class CDeviceContext;

class CTextRenderer {
public:
    explicit CTextRenderer(CDeviceContext& context);

    CFontInstance& Font() { return *m_font; }
    // The font as selected: fonts that differ only in underline or strike-out
    // share one instance, so these come from the selected font, not from it.
    const LOGFONT& LogFont() const { return m_logFont; }
    // Width of the run; extents (when given) receive the running width after
    // each character. Tabs advance to the next multiple of tabWidth when it is
    // positive.
    int Measure(std::wstring_view text, std::vector<int>* extents = nullptr, int tabWidth = 0);
    // Draws the run with its pen starting at (x, baseline) in surface
    // coordinates; dx, when given, holds each character's advance.
    void Draw(CRasterizer& rasterizer, int x, int baseline, std::wstring_view text, const int* dx, Pixel color,
              int tabWidth = 0);
    // The underline (or strike-out) bar from x over width pixels.
    void DrawBar(CRasterizer& rasterizer, int x, int baseline, int width, int offsetBelowBaseline, Pixel color);
    bool Underlined() const;
    bool StruckOut() const;

private:
    int AdvanceOf(wchar_t character, int penX, int start, int tabWidth);

    std::shared_ptr<CFontInstance> m_font;
    LOGFONT m_logFont {};
};
