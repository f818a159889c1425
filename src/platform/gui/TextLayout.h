// CTextLayout: the line layout behind DrawText — '&' prefixes, line breaks,
// word wrapping (at spaces and between CJK characters), tab expansion and end
// or path ellipses. It measures with a CTextRenderer and yields lines that
// DrawText positions and draws.
#pragma once

#include "platform/gui/TextRenderer.h"

#include <string>
#include <vector>

class CTextLayout {
public:
    struct Line {
        std::wstring m_text;
        int m_width = 0;
        // Index in m_text of the character the '&' prefix marks, or -1.
        int m_prefix = -1;
    };

    CTextLayout(CTextRenderer& renderer, UINT format, int tabWidth)
        : m_renderer(renderer)
        , m_format(format)
        , m_tabWidth(tabWidth)
    {
    }

    // Lays out the text for a rectangle of that width.
    std::vector<Line> Layout(std::wstring_view text, int width);

private:
    Line MakeLine(std::wstring text, int prefix);
    void Wrap(Line line, int width, std::vector<Line>& out);
    void ApplyEndEllipsis(Line& line, int width);
    void ApplyPathEllipsis(Line& line, int width);

    CTextRenderer& m_renderer;
    UINT m_format;
    int m_tabWidth;
};
