// The system's one UTF-8 codec. Host names, archive names and texts exchanged
// with the outside are UTF-8 that may hold stray bytes; every byte string must
// survive a trip through wide text unchanged, so a byte that does not belong to
// a valid sequence decodes to the wide character U+DC80 + byte (a range of lone
// low surrogates no decoder produces) and that character encodes back to the
// byte. The code-page conversions (CodePages.h) and the device paths build on it.
#pragma once

#include "platform/base/Types.h"

#include <optional>
#include <string>
#include <string_view>

// Undecodable bytes (always 0x80..0xFF: ASCII is valid UTF-8 and valid in every
// other supported page) map to U+DC80 + byte.
constexpr wchar_t kEscapedByteBase = 0xDC80;

constexpr wchar_t EscapeByte(unsigned char byte) { return static_cast<wchar_t>(kEscapedByteBase + byte); }
constexpr bool IsEscapedByte(wchar_t c)
{
    return static_cast<UInt32>(c) >= static_cast<UInt32>(kEscapedByteBase) + 0x80
        && static_cast<UInt32>(c) <= static_cast<UInt32>(kEscapedByteBase) + 0xFF;
}
constexpr unsigned char UnescapeByte(wchar_t c) { return static_cast<unsigned char>(c - kEscapedByteBase); }

// A Unicode scalar value: something UTF-8 (and possibly another page) can carry.
// Escaped bytes and other lone surrogates are not.
constexpr bool IsScalarValue(wchar_t c)
{
    auto const value = static_cast<UInt32>(c); // NOLINT(bugprone-signed-char-misuse): a 32-bit wchar_t, no byte
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// Appends the decoded form of `bytes` to `out` (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF). Returns false when some byte had to be
// escaped.
bool AppendDecodedUtf8(std::string_view bytes, std::wstring& out);
// Appends the UTF-8 bytes of one scalar value.
void AppendUtf8(UInt32 codePoint, std::string& out);

// Decoding never fails: stray bytes become escapes.
std::wstring DecodeUtf8Lossless(std::string_view bytes);
// Escapes go back to their bytes. Fails for other lone surrogates, a zero
// character (no host name or C text can hold it) and values past U+10FFFF.
std::optional<std::string> EncodeUtf8Lossless(std::wstring_view text);
// As EncodeUtf8Lossless, with U+FFFD for each character that cannot be encoded.
std::string EncodeUtf8Replacing(std::wstring_view text);
