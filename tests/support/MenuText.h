// A popup menu as lines of text, so that tests compare whole menus at once:
// "text=id" for a command ("*" after it when it is marked), "-" for a
// separator, "[text]" for a submenu followed by its entries indented by two
// spaces.
#pragma once

#include "platform/gui/WinUser.h"

#include <string>
#include <vector>

std::vector<std::string> MenuEntryLines(HMENU menu);

// The entries of the submenu whose line is `from` (its own lines, without
// the indent), or nothing when there is no such line.
std::vector<std::string> MenuSection(std::vector<std::string> const& lines, std::string const& from);
