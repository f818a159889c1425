// Glyph placement and blending.
#include "platform/gui/TextRenderer.h"

#include "platform/gui/DeviceContext.h"

// Uses the font selected into the context. Falls back to the stock SYSTEM_FONT when none is
// selected or when its instance is null.
CTextRenderer::CTextRenderer(CDeviceContext& context)
{
    auto& font = context.GetState().m_font;
    if (font) {
        m_font = font->Instance();
        m_logFont = font->LogFont();
    }
    if (!m_font) {
        auto const system = FindFont(StockObject(SYSTEM_FONT));
        m_font = system->Instance();
        m_logFont = system->LogFont();
    }
}

bool CTextRenderer::Underlined() const { return m_logFont.lfUnderline != 0; }

bool CTextRenderer::StruckOut() const { return m_logFont.lfStrikeOut != 0; }

int CTextRenderer::AdvanceOf(wchar_t character, int penX, int start, int tabWidth)
{
    if (character == L'\t' && tabWidth > 0) {
        int offset = penX - start;
        // Moves to the next multiple of tabWidth measured from start. With an offset of 25 and a
        // tab width of 20, the advance is (1 + 1) * 20 - 25 = 15, landing at 40.
        return (offset / tabWidth + 1) * tabWidth - offset;
    }
    return m_font->Advance(static_cast<char32_t>(character));
}

int CTextRenderer::Measure(std::wstring_view text, std::vector<int>* extents, int tabWidth)
{
    int width = 0;
    if (extents)
        extents->clear();
    for (wchar_t character : text) {
        // Measure starts its pen at 0, so tab stops count from the start of the run.
        width += AdvanceOf(character, width, 0, tabWidth);
        if (extents)
            extents->push_back(width);
    }
    return width;
}

void CTextRenderer::Draw(CRasterizer& rasterizer, int x, int baseline, std::wstring_view text, const int* dx,
                         Pixel color, int tabWidth)
{
    int pen = x;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t character = text[i];
        // When dx is given it overrides every advance, including tabs, so it must hold one entry
        // per character.
        int advance = dx ? dx[i] : AdvanceOf(character, pen, x, tabWidth);
        // Tabs move the pen but draw no glyph.
        if (character != L'\t') {
            auto glyph = m_font->Glyph(static_cast<char32_t>(character));
            if (glyph->m_width > 0 && glyph->m_height > 0)
                rasterizer.BlendMask(pen + glyph->m_left, baseline - glyph->m_top, glyph->m_coverage.data(),
                                     glyph->m_width, glyph->m_height, glyph->m_width, color);
        }
        // The pen advances even for empty glyphs such as spaces.
        pen += advance;
    }
}

void CTextRenderer::DrawBar(CRasterizer& rasterizer, int x, int baseline, int width, int offsetBelowBaseline,
                            Pixel color)
{
    int thickness = m_font->LineThickness();
    // A positive offset puts the bar below the baseline and a negative one above it. The bar's
    // thickness comes from the font.
    int top = baseline + offsetBelowBaseline;
    rasterizer.FillRect(RECT { x, top, x + width, top + thickness }, color);
}
