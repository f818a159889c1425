// Conversions between narrow strings in a code page and wide strings.
//
// The code page is any page the platform converts (CP_ACP, the system's ANSI
// page, by default). Conversion is lossless for bytes: undecodable bytes become
// escape characters that convert back to the same bytes. Wide characters the
// page cannot represent become '_'. An unknown code page raises CSystemError.
#pragma once

#include "core/StringBase.h"
#include "platform/base/CodePages.h"

CWideString NarrowToWide(CNarrowString const& text, UINT codePage = CP_ACP);
CNarrowString WideToNarrow(CWideString const& text, UINT codePage = CP_ACP);

// Replacement for a wide character the target code page cannot represent.
constexpr char kUnmappableChar = '_';
