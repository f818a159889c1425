// UTF-16LE encoding and decoding of wchar_t text.
#include "platform/system/Utf16Text.h"

std::vector<BYTE> EncodeUtf16Le(std::wstring_view text)
{
    std::vector<BYTE> out;
    out.reserve(text.size() * 2);
    auto put = [&](char32_t unit) {
        out.push_back(static_cast<BYTE>(unit & 0xFF));
        out.push_back(static_cast<BYTE>((unit >> 8) & 0xFF));
    };
    for (wchar_t c : text) {
        auto value = static_cast<char32_t>(c);
        // Characters above the BMP become a surrogate pair. Example: U+1F600 leaves 0xF600 after
        // subtracting 0x10000, giving 0xD83D then 0xDE00.
        if (value >= 0x10000 && value <= 0x10FFFF) {
            value -= 0x10000;
            put(0xD800 + (value >> 10));
            put(0xDC00 + (value & 0x3FF));
        } else {
            // Anything else is written as its low 16 bits, so values past 0x10FFFF lose their high
            // bits.
            put(value & 0xFFFF);
        }
    }
    return out;
}

std::wstring DecodeUtf16Le(BYTE const* bytes, std::size_t count)
{
    std::wstring out;
    out.reserve(count / 2);
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        char32_t unit = bytes[i] | (bytes[i + 1] << 8);
        // A high surrogate is joined only with a following complete low surrogate; otherwise it is
        // emitted alone, and the next unit is read normally.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < count) {
            char32_t const low = bytes[i + 2] | (bytes[i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        out += static_cast<wchar_t>(unit);
    }
    return out;
}
