// Wildcard matching and path splitting.
#include "engine/Wildcard.h"

#include "platform/base/FileNameIdentity.h"

namespace {

bool SameChar(wchar_t a, wchar_t b, WildcardCase letterCase)
{
    if (letterCase == WildcardCase::IgnoreCase)
        return a == b || CWideString::UpperChar(a) == CWideString::UpperChar(b);
    return SameFileNameChar(a, b);
}

}

bool HasWildcard(CWideString const& name)
{
    for (wchar_t const c : name) {
        if (c == L'*' || c == L'?')
            return true;
    }
    return false;
}

// Greedy matching that remembers only the last '*': when a later literal run
// fails, the last '*' takes one more character and the rest is tried again.
// Going back to an earlier '*' can never help, because the last one can
// already absorb anything an earlier one would, so the result equals the
// full backtracking definition without its exponential cost.
bool MatchWildcard(CWideString const& pattern, CWideString const& name, WildcardCase letterCase)
{
    int const patternLength = pattern.Length();
    int const nameLength = name.Length();
    int p = 0;
    int n = 0;
    int starPattern = -1;
    int starName = 0;
    while (n < nameLength) {
        if (p < patternLength && pattern[p] == L'*') {
            starPattern = p++;
            starName = n;
        } else if (p < patternLength && (pattern[p] == L'?' || SameChar(pattern[p], name[n], letterCase))) {
            ++p;
            ++n;
        } else if (starPattern >= 0) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < patternLength && pattern[p] == L'*')
        ++p;
    return p == patternLength;
}

void SplitPathParts(CWideString const& path, CWideStringList& parts)
{
    parts.Clear();
    int start = 0;
    for (int i = 0; i < path.Length(); ++i) {
        if (IsPathSeparator(path[i])) {
            parts.Add(path.Mid(start, i - start));
            start = i + 1;
        }
    }
    parts.Add(path.Mid(start));
}

CWideString JoinPathParts(CWideStringList const& parts, int start)
{
    CWideString path;
    for (int i = start; i < parts.Count(); ++i) {
        if (i > start)
            path += L'\\';
        path += parts[i];
    }
    return path;
}

void SplitPathFolderAndName(CWideString const& path, CWideString& folder, CWideString& name)
{
    int nameStart = path.Length();
    while (nameStart > 0 && !IsPathSeparator(path[nameStart - 1]))
        --nameStart;
    folder = path.Left(nameStart);
    name = path.Mid(nameStart);
}

CWideString PathNamePart(CWideString const& path)
{
    CWideString folder;
    CWideString name;
    SplitPathFolderAndName(path, folder, name);
    return name;
}

CWideString WithFinalSeparator(CWideString const& folder)
{
    if (folder.IsEmpty() || IsPathSeparator(folder.Back()))
        return folder;
    return folder + L'\\';
}
