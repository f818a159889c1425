// Property values turned into column texts.
#include "panel/ValueText.h"

#include "engine/contract/ItemProperty.h"
#include "panel/DateTimeText.h"

#include <cwchar>

namespace {

CWideString Decimal(Int64 value)
{
    // 32 characters hold any 64-bit value, at most 20 digits and a sign.
    wchar_t text[32];
    std::swprintf(text, 32, L"%lld", static_cast<long long>(value));
    return CWideString(text);
}

CWideString Decimal(UInt64 value)
{
    wchar_t text[32];
    std::swprintf(text, 32, L"%llu", static_cast<unsigned long long>(value));
    return CWideString(text);
}

CWideString WithUnit(UInt64 value, const wchar_t* unit)
{
    CWideString text = Decimal(value);
    text += unit;
    return text;
}

bool IsZero(FILETIME const& time) { return time.dwLowDateTime == 0 && time.dwHighDateTime == 0; }

CWideString DictionarySizeText(UInt32 size)
{
    // The largest whole unit wins: 4194304 gives "4MB", 65536 gives "64KB", 1000 gives "1000"; 0
    // divides evenly and gives "0MB".
    constexpr UInt32 kMegabyte = 0x100000;
    constexpr UInt32 kKilobyte = 1024;
    if (size % kMegabyte == 0)
        return WithUnit(size / kMegabyte, L"MB");
    if (size % kKilobyte != 0)
        return Decimal(static_cast<UInt64>(size));
    return WithUnit(size / kKilobyte, L"KB");
}

CWideString CrcText(UInt32 crc)
{
    wchar_t text[16];
    // Always eight upper-case hex digits, zero padded: 0x1A2B gives "00001A2B".
    std::swprintf(text, 16, L"%08X", static_cast<unsigned>(crc));
    return CWideString(text);
}

}

CWideString ValueText(PROPVARIANT const& value)
{
    switch (value.vt) {
    case VT_I2: return Decimal(static_cast<Int64>(value.iVal));
    case VT_I4: return Decimal(static_cast<Int64>(value.lVal));
    case VT_I8: return Decimal(static_cast<Int64>(value.hVal));
    case VT_UI1: return Decimal(static_cast<UInt64>(value.bVal));
    case VT_UI2: return Decimal(static_cast<UInt64>(value.uiVal));
    case VT_UI4: return Decimal(static_cast<UInt64>(value.ulVal));
    case VT_UI8: return Decimal(static_cast<UInt64>(value.uhVal));
    case VT_BSTR: return CWideString(value.bstrVal ? value.bstrVal : L"");
    case VT_BOOL: return CWideString(value.boolVal != VARIANT_FALSE ? L"1" : L"0");
    case VT_FILETIME: return DateTimeText(value.filetime, WithTime::No);
    // Types not listed give an empty text.
    default: return CWideString();
    }
}

CWideString AttributeText(UInt32 attributes)
{
    struct CLetter {
        UInt32 bit;
        wchar_t letter;
    };
    // Letters appear in table order for each bit set, and unlisted bits are ignored: 0x21 gives
    // "RA".
    static constexpr CLetter kLetters[] = {
        { 0x1, L'R' }, { 0x2, L'H' }, { 0x4, L'S' }, { 0x10, L'D' }, { 0x20, L'A' }, { 0x800, L'C' }, { 0x40, L'E' },
    };
    CWideString text;
    for (CLetter const& letter : kLetters) {
        if (attributes & letter.bit)
            text += letter.letter;
    }
    return text;
}

CWideString ColumnText(PROPID property, PROPVARIANT const& value)
{
    switch (property) {
    case kpidAttributes:
        if (value.vt == VT_UI4)
            return AttributeText(value.ulVal);
        break;
    case kpidCreationTime:
    case kpidAccessTime:
    case kpidWriteTime:
        // A zero time gives an empty text instead of a date.
        if (value.vt == VT_FILETIME && !IsZero(value.filetime))
            return DateTimeText(value.filetime, WithTime::No);
        return CWideString();
    case kpidDictionarySize:
        if (value.vt == VT_UI4)
            return DictionarySizeText(value.ulVal);
        break;
    case kpidCrc:
        if (value.vt == VT_UI4)
            return CrcText(value.ulVal);
        break;
    default:
        break;
    }
    // A listed property with an unexpected type falls through to the plain text of its value.
    return ValueText(value);
}

CWideString SizeText(UInt64 size)
{
    // Each unit keeps at most four digits: 9999 gives "9999 B", 10000 gives "9 K", 10240000 gives
    // "9 M", and every bound is 10000 of the next unit down.
    if (size < 10000)
        return WithUnit(size, L" B");
    if (size < 10240000)
        return WithUnit(size / 1024, L" K");
    if (size < 10485760000ULL)
        return WithUnit(size / 1048576, L" M");
    return WithUnit(size / 1073741824, L" G");
}
