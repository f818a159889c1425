// Stored path cleaning.
//
// Parts are judged one by one after splitting, rather than by cutting every
// "..\" out of the whole text: cutting text merges neighbouring names
// ("abc..\def" would become "abcdef") and misses forms such as ".. " or "...",
// which Windows file systems take for ".." or ".".
#include "engine/StoredPath.h"

#include "engine/Wildcard.h"

namespace {

// Removes the ':' of a drive mark: after the leading spaces, a ':' as second
// character.
void RemoveDriveMark(CWideString& text)
{
    int start = 0;
    while (start < text.Length() && text[start] == L' ')
        ++start;
    if (start + 1 < text.Length() && text[start + 1] == L':')
        text.Delete(start + 1);
}

// True for a part that names no entry of its own: empty, or dots mixed with
// nothing but blanks ("", ".", "..", "...", ".. ", " . "). A name of blanks
// alone is an ordinary (if odd) name.
bool IsTraversalPart(CWideString const& part)
{
    bool hasDot = false;
    for (wchar_t const c : part) {
        if (c == L'.')
            hasDot = true;
        else if (c != L' ' && c != L'\t' && c != L'\n' && c != L'\r')
            return false;
    }
    return hasDot || part.IsEmpty();
}

}

CWideString CleanPathPart(CWideString const& part)
{
    // A part that is ".." once trimmed of blanks is covered by the traversal
    // test, which also catches ".", "..." and the like.
    if (IsTraversalPart(part))
        return {};
    CWideString result = part;
    RemoveDriveMark(result);
    if (IsTraversalPart(result)) // ".:" loses its ':' and is left as "."
        return {};
    return result;
}

CWideString CleanStoredPath(CWideString const& path)
{
    // Leading spaces stay; the separators right after them go (the path
    // becomes relative).
    CWideString text = path;
    int start = 0;
    while (start < text.Length() && text[start] == L' ')
        ++start;
    int end = start;
    while (end < text.Length() && IsPathSeparator(text[end]))
        ++end;
    text.Delete(start, end - start);

    CWideStringList parts;
    SplitPathParts(text, parts);
    for (int i = parts.Count() - 1; i >= 0; --i) {
        if (IsTraversalPart(parts[i]))
            parts.Delete(i);
    }
    // The drive mark of whatever starts the path now; a start that it leaves
    // as "." goes too.
    while (!parts.IsEmpty()) {
        RemoveDriveMark(parts[0]);
        if (!IsTraversalPart(parts[0]))
            break;
        parts.Delete(0);
    }
    return JoinPathParts(parts);
}
