// Textual form of identifiers: parsing and printing.
#include "platform/base/Guid.h"

namespace {

template<typename Char>
int HexValue(Char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

template<typename Char>
bool ParseGuidText(std::basic_string_view<Char> text, GUID& out)
{
    // Braces are stripped only as a pair around exactly 36 characters; a single brace gives length
    // 37 and fails below.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36)
        return false;

    // Positions of the hex digit pairs in "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
    UInt8 bytes[16];
    std::size_t position = 0;
    for (int i = 0; i < 16; ++i) {
        // Dashes sit at 8, 13, 18 and 23 and are checked before the pair that follows them. The
        // last pair is at 34 and 35, so position + 1 stays within the 36 characters.
        if (position == 8 || position == 13 || position == 18 || position == 23) {
            if (text[position] != '-')
                return false;
            ++position;
        }
        int const high = HexValue(text[position]);
        int const low = HexValue(text[position + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<UInt8>(high * 16 + low);
        position += 2;
    }

    GUID guid;
    // The text is read big-endian: "01234567-..." gives Data1 0x01234567 whatever the machine's
    // byte order.
    guid.Data1 = (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | bytes[3];
    guid.Data2 = static_cast<UInt16>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<UInt16>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    out = guid;
    return true;
}

}

bool ParseGuid(std::wstring_view text, GUID& out) { return ParseGuidText(text, out); }
bool ParseGuid(std::string_view text, GUID& out) { return ParseGuidText(text, out); }

std::wstring GuidToString(GUID const& guid)
{
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text;
    text.reserve(36);
    // Prints the lowest `digits` nibbles, most significant first: Data2 0x4DA1 with 4 digits
    // shifts by 12, 8, 4 and 0, giving "4DA1".
    auto put = [&](UInt64 value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            text += kDigits[(value >> shift) & 0xF];
    };
    put(guid.Data1, 8);
    text += L'-';
    put(guid.Data2, 4);
    text += L'-';
    put(guid.Data3, 4);
    text += L'-';
    // The first two Data4 bytes come before the last dash and the other six come after it.
    put(guid.Data4[0], 2);
    put(guid.Data4[1], 2);
    text += L'-';
    for (int i = 2; i < 8; ++i)
        put(guid.Data4[i], 2);
    return text;
}
