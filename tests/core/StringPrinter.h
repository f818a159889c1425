// Lets GoogleTest print core strings in failure messages (as UTF-8, with escaped
// bytes and unmappable characters made visible by the conversion's rules).
#pragma once

#include "core/StringConvert.h"

#include <ostream>

inline void PrintTo(CWideString const& text, std::ostream* out)
{
    CNarrowString const bytes = WideToNarrow(text, CP_UTF8);
    *out << "L\"" << std::string_view(bytes.Ptr(), static_cast<std::size_t>(bytes.Length())) << '"';
}

inline void PrintTo(CNarrowString const& text, std::ostream* out)
{
    *out << '"' << std::string_view(text.Ptr(), static_cast<std::size_t>(text.Length())) << '"';
}
