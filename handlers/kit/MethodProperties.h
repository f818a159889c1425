// Reading the method properties a writer is given through IPropertySetter
// ("x" level, "d" dictionary, "s" solid, ...). The engine passes a value made of
// digits as a number and anything else as text, so each reader accepts both.
#pragma once

#include "platform/base/PropVariant.h"

#include <optional>
#include <string_view>

// Property names compare without regard to case ("X" and "x" are the same).
bool PropertyNameIs(const wchar_t* name, std::wstring_view expected);
// A compression level 0..9.
std::optional<UInt32> PropGetLevel(PROPVARIANT const& value);
// A size in bytes: a number, or digits followed by B, K, M or G (powers of 1024;
// case does not matter), as in "4194304B" or "64m".
std::optional<UInt64> PropGetSize(PROPVARIANT const& value);
// "mt": a thread count of 1 or more (more than 64 count as 64), or on (as
// many threads as this process may run on processors) or off (one thread).
std::optional<UInt32> PropGetThreads(PROPVARIANT const& value);
// The processors this process may run on (at least 1).
UInt32 ProcessorCount();
