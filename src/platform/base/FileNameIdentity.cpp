// Comparing names as this host's file systems do.
#include "platform/base/FileNameIdentity.h"

#include <cstdint>

int CompareFileNames(std::wstring_view a, std::wstring_view b)
{
    std::size_t const common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i) {
        if (!SameFileNameChar(a[i], b[i])) {
            // Compared as unsigned 32-bit values, so the order does not depend on whether wchar_t
            // is signed.
            auto const x = static_cast<std::uint32_t>(a[i]);
            auto const y = static_cast<std::uint32_t>(b[i]);
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size())
        return 0;
    // When one name is a prefix of the other, the shorter sorts first: "ab" comes before "abc".
    return a.size() < b.size() ? -1 : 1;
}
