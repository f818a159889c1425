// Stored POSIX names as item paths.
#include "handlers/kit/PosixItemNames.h"

#include "handlers/kit/Utf8Text.h"

// Trailing separators are stripped but a lone "\" is kept, so "dir/sub/" becomes "dir\sub".
std::wstring ItemPathFromPosixName(std::string_view name)
{
    std::wstring path = Utf8ToWide(name);
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    while (path.size() > 1 && path.back() == L'\\')
        path.pop_back();
    return path;
}

// Returns a view into `name`, so "././a/b/" gives "a/b" and the result is valid only as long as
// that storage.
std::string_view HardLinkKey(std::string_view name)
{
    while (name.size() >= 2 && name[0] == '.' && name[1] == '/')
        name.remove_prefix(2);
    while (!name.empty() && name.back() == '/')
        name.remove_suffix(1);
    return name;
}
