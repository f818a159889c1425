// Wildcard names and the small path helpers the censor, the scanner and the
// extraction share.
//
// A path is handled as a list of parts split at every '\' and every '/'.
// Splitting keeps empty parts: a leading separator gives an empty first part
// and a trailing separator an empty last part.
#pragma once

#include "core/WideStringList.h"

// True when `name` holds '*' or '?'.
bool HasWildcard(CWideString const& name);

// How MatchWildcard compares characters other than '*' and '?': exactly, as
// names that decide identity must on this host, or after converting both to
// upper case, for a pane's selection by pattern, where the user picks items
// by eye.
enum class WildcardCase { Exact, IgnoreCase };

// True when the whole `name` matches the whole `pattern`: '?' is exactly one
// character, '*' any run of characters (also none); other characters compare
// as `letterCase` says. Runs in time proportional to pattern length times name
// length at worst, whatever the number of '*'.
bool MatchWildcard(CWideString const& pattern, CWideString const& name,
                   WildcardCase letterCase = WildcardCase::Exact);

inline bool IsPathSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Splits at '\' and '/', keeping empty parts (Clear()s `parts` first).
void SplitPathParts(CWideString const& path, CWideStringList& parts);
// Joins parts with '\'.
CWideString JoinPathParts(CWideStringList const& parts, int start = 0);
// Folder part (up to and including the last '\' or '/') and name part.
void SplitPathFolderAndName(CWideString const& path, CWideString& folder, CWideString& name);
// The name after the last separator.
CWideString PathNamePart(CWideString const& path);
// `folder` with a final '\' added when it is not empty and lacks one.
CWideString WithFinalSeparator(CWideString const& folder);
