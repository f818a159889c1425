// UTF-8 decoding and encoding with the escape for stray bytes.
#include "handlers/kit/Utf8Text.h"

#include "platform/base/Types.h"

namespace {

constexpr wchar_t kEscapeBase = 0xDC00;

// Length of the sequence that starts with `lead`, or 0 for a byte that cannot start one.
std::size_t SequenceLength(UInt8 lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

}

std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto const lead = static_cast<UInt8>(text[i]);
        std::size_t const length = SequenceLength(lead);
        bool valid = length != 0 && i + length <= text.size();
        UInt32 code = 0;
        if (valid) {
            code = length == 1 ? lead : (lead & (0x7Fu >> length));
            for (std::size_t k = 1; k < length; ++k) {
                auto const next = static_cast<UInt8>(text[i + k]);
                if ((next & 0xC0) != 0x80) {
                    valid = false;
                    break;
                }
                code = (code << 6) | (next & 0x3F);
            }
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (valid && ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))
                         || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out += static_cast<wchar_t>(kEscapeBase + lead);
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(code);
        i += length;
    }
    return out;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        auto const code = static_cast<UInt32>(c);
        if (code >= kEscapeBase + 0x80 && code <= kEscapeBase + 0xFF) {
            out += static_cast<char>(code - kEscapeBase);
        } else if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            UInt32 const safe = (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code;
            out += static_cast<char>(0xE0 | (safe >> 12));
            out += static_cast<char>(0x80 | ((safe >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (safe & 0x3F));
        } else if (code <= 0x10FFFF) {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

bool IsAscii(std::wstring_view text)
{
    for (wchar_t c : text) {
        if (static_cast<UInt32>(c) >= 0x80)
            return false;
    }
    return true;
}
