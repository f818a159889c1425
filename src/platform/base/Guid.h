// 16-byte globally unique identifiers: interface and class identifiers.
//
// The in-memory layout is the Windows one (a 32-bit, two 16-bit and eight 8-bit
// fields), which is also how identifiers travel as 16 raw bytes inside a BSTR.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <string_view>

struct GUID {
    UInt32 Data1;
    UInt16 Data2;
    UInt16 Data3;
    UInt8 Data4[8];

    friend constexpr bool operator==(GUID const& a, GUID const& b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i) {
            if (a.Data4[i] != b.Data4[i])
                return false;
        }
        return true;
    }
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFIID = GUID const&;
using REFCLSID = GUID const&;

constexpr GUID GUID_NULL {};

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", optionally in braces. Returns
// false (and leaves `out` alone) for anything else.
bool ParseGuid(std::wstring_view text, GUID& out);
bool ParseGuid(std::string_view text, GUID& out);

// The textual form in upper case, without braces.
std::wstring GuidToString(GUID const& guid);

// Identifier families of the system.
//   system interfaces:   2985CEEC-E3E4-4DA1-0000-00gg00ii0000
//   handler passwords:   23170F69-40C1-278A-0000-00gg00ii0000
//   handler streams:     A7DD9F52-799F-4922-A3AF-000300ii0000
constexpr GUID MakeSystemInterfaceId(UInt8 group, UInt8 interface, UInt8 sub = 0)
{
    return GUID { 0x2985CEEC, 0xE3E4, 0x4DA1, { 0x00, 0x00, 0x00, group, 0x00, interface, sub, 0x00 } };
}

constexpr GUID MakeHandlerPasswordId(UInt8 group, UInt8 interface)
{
    return GUID { 0x23170F69, 0x40C1, 0x278A, { 0x00, 0x00, 0x00, group, 0x00, interface, 0x00, 0x00 } };
}

constexpr GUID MakeStreamInterfaceId(UInt8 interface)
{
    return GUID { 0xA7DD9F52, 0x799F, 0x4922, { 0xA3, 0xAF, 0x00, 0x03, 0x00, interface, 0x00, 0x00 } };
}
