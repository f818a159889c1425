// DrawText line layout.
#include "platform/gui/TextLayout.h"

#include <algorithm>

namespace {

bool IsCjk(wchar_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Characters a line must not start with (closing punctuation).
bool NoBreakBefore(wchar_t c) { return std::wstring_view(L"，。、）」』！？：；,.!?)]}").find(c) != std::wstring_view::npos; }

// A line may break before position i (0 < i < size).
bool CanBreakBefore(const std::wstring& text, std::size_t i)
{
    // Precondition: 0 < i < text.size(), so that text[i - 1] and text[i] both exist.
    wchar_t before = text[i - 1];
    wchar_t at = text[i];
    // Closing punctuation is checked first, so it overrides both the space rule and the CJK rule.
    if (NoBreakBefore(at))
        return false;
    if (before == L' ' || before == L'\t')
        return true;
    // Without a space before it, a break is allowed only when at least one neighbour is CJK. Latin
    // words therefore break only after spaces or tabs.
    return IsCjk(before) || IsCjk(at);
}

}

CTextLayout::Line CTextLayout::MakeLine(std::wstring text, int prefix)
{
    Line line;
    // The width is measured with tab expansion, so it matches what DrawText will draw.
    line.m_width = m_renderer.Measure(text, nullptr, m_tabWidth);
    line.m_text = std::move(text);
    line.m_prefix = prefix;
    return line;
}

void CTextLayout::Wrap(Line line, int width, std::vector<Line>& out)
{
    // With DT_EDITCONTROL, a word too wide for the line may be split mid-word.
    const bool breakWords = (m_format & DT_EDITCONTROL) != 0;
    // Loops while the remainder is too wide. A single character is never split, so a one-character
    // line may stay wider than width.
    while (line.m_width > width && line.m_text.size() > 1) {
        std::vector<int> extents;
        m_renderer.Measure(line.m_text, &extents, m_tabWidth);
        // The longest head that fits, cut at a break opportunity.
        std::size_t fits = 0;
        // fits is the number of leading characters whose running width is at most width.
        while (fits < extents.size() && extents[fits] <= width)
            ++fits;
        std::size_t cut = 0;
        // Breaking before i puts characters 0 to i-1 on the head line. For "ab cde" with 10-pixel
        // characters and a width of 45, fits is 4. i = 4 lies between 'c' and 'd' and is refused,
        // and i = 3 (after the space) is taken, giving the head "ab " and the tail "cde".
        for (std::size_t i = std::min(fits, line.m_text.size() - 1); i > 0; --i) {
            if (CanBreakBefore(line.m_text, i)) {
                cut = i;
                break;
            }
        }
        if (cut == 0) {
            if (breakWords) {
                // The cut is at least 1, so each pass removes at least one character and the loop
                // ends.
                cut = std::max<std::size_t>(1, fits);
            } else {
                // No room at any break: the first word stands alone.
                for (std::size_t i = 1; i < line.m_text.size(); ++i) {
                    if (CanBreakBefore(line.m_text, i)) {
                        cut = i;
                        break;
                    }
                }
                // When the text has no break opportunity at all, the loop stops and the whole line
                // is pushed over-wide.
                if (cut == 0)
                    break;
            }
        }
        std::wstring head = line.m_text.substr(0, cut);
        std::wstring tail = line.m_text.substr(cut);
        // Spaces at a break belong to neither line.
        while (!head.empty() && head.back() == L' ')
            head.pop_back();
        std::size_t skipped = 0;
        while (skipped < tail.size() && tail[skipped] == L' ')
            ++skipped;
        tail.erase(0, skipped);
        int prefix = line.m_prefix;
        // Prefix indices are remapped onto the two pieces. For "ab cde" with the prefix on 'e'
        // (index 5), a cut of 3 and 0 skipped spaces, the tail's prefix becomes 2. A prefix on a
        // trimmed space is lost.
        int headPrefix = prefix >= 0 && static_cast<std::size_t>(prefix) < head.size() ? prefix : -1;
        int tailPrefix = prefix >= 0 && static_cast<std::size_t>(prefix) >= cut + skipped
            ? prefix - static_cast<int>(cut + skipped)
            : -1;
        out.push_back(MakeLine(std::move(head), headPrefix));
        line = MakeLine(std::move(tail), tailPrefix);
    }
    // The last remainder, which fits or cannot be cut further, is always added.
    out.push_back(std::move(line));
}

void CTextLayout::ApplyEndEllipsis(Line& line, int width)
{
    // Does nothing when the line already fits.
    if (line.m_width <= width)
        return;
    const std::wstring ellipsis = L"...";
    std::wstring text = line.m_text;
    // Drops one character at a time and appends "...". When the text runs out, the result is "..."
    // alone, even if that is still too wide.
    while (!text.empty()) {
        text.pop_back();
        std::wstring candidate = text + ellipsis;
        if (m_renderer.Measure(candidate, nullptr, m_tabWidth) <= width || text.empty()) {
            // The prefix is kept only if its character survived the cut.
            int prefix = line.m_prefix >= 0 && static_cast<std::size_t>(line.m_prefix) < text.size() ? line.m_prefix : -1;
            line = MakeLine(std::move(candidate), prefix);
            return;
        }
    }
}

void CTextLayout::ApplyPathEllipsis(Line& line, int width)
{
    if (line.m_width <= width)
        return;
    // Keep the last path component whole and as much of the start as fits.
    std::size_t slash = line.m_text.find_last_of(L"\\/");
    // Text with no separator, or with only a separator at the start, falls back to the end
    // ellipsis.
    if (slash == std::wstring::npos || slash == 0) {
        ApplyEndEllipsis(line, width);
        return;
    }
    // The tail starts at the separator, so it keeps it. "C:\dir\file.txt" gives the tail
    // "\file.txt" and candidates such as "C:\di...\file.txt".
    std::wstring tail = line.m_text.substr(slash);
    std::wstring head = line.m_text.substr(0, slash);
    while (!head.empty()) {
        head.pop_back();
        std::wstring candidate = head + L"..." + tail;
        if (m_renderer.Measure(candidate, nullptr, m_tabWidth) <= width || head.empty()) {
            // Path-ellipsised lines always lose their '&' prefix.
            line = MakeLine(std::move(candidate), -1);
            return;
        }
    }
}

std::vector<CTextLayout::Line> CTextLayout::Layout(std::wstring_view text, int width)
{
    // Split into paragraphs, resolving '&' prefixes on the way.
    std::vector<Line> paragraphs;
    std::wstring current;
    int prefix = -1;
    // In single-line mode, CR and LF are dropped, not turned into spaces.
    bool single = (m_format & DT_SINGLELINE) != 0;
    bool prefixes = !(m_format & DT_NOPREFIX);
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        // "&&" gives a literal '&'. A lone '&' records the index of the next character kept, and a
        // later '&' in the same paragraph replaces it. A final '&' with nothing after it is
        // dropped.
        if (prefixes && c == L'&') {
            if (i + 1 < text.size() && text[i + 1] == L'&') {
                current += L'&';
                ++i;
            } else if (i + 1 < text.size()) {
                prefix = static_cast<int>(current.size());
            }
            continue;
        }
        if (c == L'\r' || c == L'\n') {
            if (single)
                continue;
            // CR LF counts as one break. A lone CR or LF is a break of its own.
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            paragraphs.push_back(MakeLine(std::move(current), prefix));
            current.clear();
            prefix = -1;
            continue;
        }
        current += c;
    }
    // The last paragraph is always pushed. Empty text therefore yields one empty line, and text
    // ending in a newline yields a trailing empty line.
    paragraphs.push_back(MakeLine(std::move(current), prefix));

    std::vector<Line> lines;
    for (Line& paragraph : paragraphs) {
        // Wrapping needs DT_WORDBREAK, multi-line mode and a positive width. Otherwise each
        // paragraph stays one line.
        if ((m_format & DT_WORDBREAK) && !single && width > 0)
            Wrap(std::move(paragraph), width, lines);
        else
            lines.push_back(std::move(paragraph));
    }
    for (Line& line : lines) {
        // The ellipses are applied line by line after wrapping. DT_PATH_ELLIPSIS takes precedence,
        // and DT_WORD_ELLIPSIS is handled exactly like DT_END_ELLIPSIS.
        if (m_format & DT_PATH_ELLIPSIS)
            ApplyPathEllipsis(line, width);
        else if (m_format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
            ApplyEndEllipsis(line, width);
    }
    return lines;
}
