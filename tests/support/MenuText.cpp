// Menus as lines of text for the tests.
#include "support/MenuText.h"

#include "platform/system/DevicePath.h"

namespace {

// Walks the menu by position and recurses into each submenu with two more spaces of indent, so a
// submenu's entries follow its "[text]" line.
void AppendEntries(HMENU menu, std::string const& indent, std::vector<std::string>& out)
{
    int const count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // 127 characters and the terminator; longer item texts are cut.
        wchar_t text[128] = {};
        GetMenuString(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        std::string const narrow = EncodeUtf8Replacing(text);
        UINT const state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        // The submenu test comes first, so an item with a submenu gives "[text]" whatever its
        // state bits.
        if (HMENU submenu = GetSubMenu(menu, i)) {
            out.push_back(indent + "[" + narrow + "]");
            AppendEntries(submenu, indent + "  ", out);
        } else if (state & MF_SEPARATOR) {
            out.push_back(indent + "-");
        } else {
            // A checked command "Open" with id 101 gives "Open=101*".
            std::string line = indent + narrow + "=" + std::to_string(GetMenuItemID(menu, i));
            if (state & MF_CHECKED)
                line += "*";
            out.push_back(line);
        }
    }
}

}

std::vector<std::string> MenuEntryLines(HMENU menu)
{
    std::vector<std::string> lines;
    AppendEntries(menu, "", lines);
    return lines;
}

std::vector<std::string> MenuSection(std::vector<std::string> const& lines, std::string const& from)
{
    std::vector<std::string> section;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != from)
            continue;
        std::size_t const depth = from.find_first_not_of(' ');
        // Stops at the first line not indented deeper than `from`. With `from` "  [File]" (depth
        // 2), "    Open=1" becomes "Open=1" and "      X=2" becomes "  X=2".
        for (std::size_t j = i + 1; j < lines.size() && lines[j].find_first_not_of(' ') > depth; ++j)
            section.push_back(lines[j].substr(depth + 2));
        // Only the first line equal to `from` is used.
        break;
    }
    return section;
}
