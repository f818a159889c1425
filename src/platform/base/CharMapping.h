// Case mapping of single wide characters: the platform's character mapping used
// by case-insensitive name comparison and wildcard matching.
//
// Simple (one character to one character) Unicode case mapping, as the C.UTF-8
// locale defines it: 'a' -> 'A', U+00E4 -> U+00C4, U+044F -> U+042F. Characters
// without a simple mapping (U+00DF, digits, CJK, escaped bytes) map to themselves.
#pragma once

#include "platform/base/Types.h"

wchar_t CharUpperChar(wchar_t c);
wchar_t CharLowerChar(wchar_t c);
