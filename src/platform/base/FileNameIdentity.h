// Whether two names are the same file or the same archive item: the one place
// that answers it.
//
// This host's file systems tell names apart by letter case: "a.txt" and
// "A.TXT" are two files, and an archive may hold both. Every comparison that
// decides identity (duplicates when adding, pairing disk files with archive
// items, a copy onto itself, finding an item by name, the censor's names and
// wildcards) goes through these functions and is exact. Sorting names for
// display is another matter and stays case-insensitive where it is done.
#pragma once

#include <string_view>

// The characters stand for the same character of a name.
constexpr bool SameFileNameChar(wchar_t a, wchar_t b) { return a == b; }

// The order that goes with SameFileName, for sorted look-ups and merges:
// ordinal over the characters' values, -1, 0 or 1.
int CompareFileNames(std::wstring_view a, std::wstring_view b);

inline bool SameFileName(std::wstring_view a, std::wstring_view b) { return CompareFileNames(a, b) == 0; }
