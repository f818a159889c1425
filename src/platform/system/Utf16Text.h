// UTF-16LE bytes ⇄ wide text, for the places where a stored or exchanged
// format speaks UTF-16 (registry hex values, the single-instance message).
// Characters past the BMP become surrogate pairs and pairs become one
// character again; a lone surrogate travels as the unit it is.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <string_view>
#include <vector>

std::vector<BYTE> EncodeUtf16Le(std::wstring_view text);
// Reads count / 2 units (an odd last byte is ignored).
std::wstring DecodeUtf16Le(BYTE const* bytes, std::size_t count);
