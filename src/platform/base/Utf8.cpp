// The UTF-8 codec with the escape for stray bytes.
#include "platform/base/Utf8.h"

namespace {

// Length of the valid sequence at `text` (bounded by `size`) and its code point,
// or 0 when the bytes there do not form one.
std::size_t DecodeSequence(const unsigned char* text, std::size_t size, UInt32& codePoint)
{
    // The lead byte fixes the sequence length, the payload bits it contributes and the smallest
    // code point that length may encode; for example E2 82 AC gives length 3, starting value 0x2,
    // then 0x82 after the second byte and 0x20AC after the third, so the result is 3.
    unsigned char const lead = text[0];
    std::size_t length;
    UInt32 minimum;
    // Lead bytes 0xC0 and 0xC1 can only produce overlong forms of ASCII, so the two-byte range
    // starts at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input fails here, so the caller escapes only its lead
    // byte.
    if (length > size)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (text[i] & 0x3F);
    }
    // The minimum rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    // IsScalarValue rejects encoded surrogates, such as ED A0 80 giving 0xD800, and values such as
    // F4 90 80 80 giving 0x110000.
    if (codePoint < minimum || !IsScalarValue(static_cast<wchar_t>(codePoint)))
        return 0;
    return length;
}

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD"; // U+FFFD

// Encodes `text`; each character UTF-8 cannot carry is handed to `unmappable`,
// which returns false to stop.
template<typename OnUnmappable>
bool Encode(std::wstring_view text, std::string& out, OnUnmappable&& unmappable)
{
    // This reserves one byte per character as a lower bound; multi-byte characters grow the string
    // further.
    out.reserve(out.size() + text.size());
    for (wchar_t const c : text) {
        // Escapes are tested first because they are lone surrogates, which IsScalarValue would
        // reject. A zero character also goes to `unmappable`.
        if (IsEscapedByte(c))
            out += static_cast<char>(UnescapeByte(c));
        else if (c != 0 && IsScalarValue(c))
            AppendUtf8(static_cast<UInt32>(c), out);
        else if (!unmappable(out))
            return false;
    }
    return true;
}

} // namespace

bool AppendDecodedUtf8(std::string_view bytes, std::wstring& out)
{
    bool clean = true;
    auto const* text = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t const size = bytes.size();
    out.reserve(out.size() + size);
    std::size_t i = 0;
    while (i < size) {
        // ASCII bytes are always valid single-byte sequences, so they skip DecodeSequence.
        if (text[i] < 0x80) {
            out += static_cast<wchar_t>(text[i++]);
            continue;
        }
        UInt32 codePoint = 0;
        // `size - i` bounds the lookahead, so DecodeSequence never reads past the end of `bytes`.
        std::size_t const length = DecodeSequence(text + i, size - i, codePoint);
        if (length == 0) {
            // Only the first byte is escaped: the next one may start a valid sequence.
            out += EscapeByte(text[i++]);
            clean = false;
            continue;
        }
        out += static_cast<wchar_t>(codePoint);
        i += length;
    }
    // A false result still leaves a complete decoding in `out`; it only reports that at least one
    // byte was escaped.
    return clean;
}

// The caller must pass a scalar value, because nothing here checks the range. For example, 0x20AC
// falls in the three-byte case and yields 0xE2, 0x80|0x02 = 0x82 and 0x80|0x2C = 0xAC.
void AppendUtf8(UInt32 c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::wstring DecodeUtf8Lossless(std::string_view bytes)
{
    std::wstring out;
    // The clean flag is dropped because the escapes already carry every stray byte back on
    // encoding.
    AppendDecodedUtf8(bytes, out);
    return out;
}

std::optional<std::string> EncodeUtf8Lossless(std::wstring_view text)
{
    std::string out;
    // Refusing the first unmappable character aborts the whole encoding, and the partly filled
    // `out` is discarded.
    if (!Encode(text, out, [](std::string&) { return false; }))
        return std::nullopt;
    return out;
}

std::string EncodeUtf8Replacing(std::wstring_view text)
{
    std::string out;
    // The handler always returns true, so Encode cannot fail here and its result is not checked.
    Encode(text, out, [](std::string& bytes) {
        bytes += kReplacementCharacter;
        return true;
    });
    return out;
}
