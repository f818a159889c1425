// Writing property values into out-parameters and reading incoming ones.
//
// The setters clear the destination first (it may hold an old value) and report
// a failed allocation as E_OUTOFMEMORY.
#pragma once

#include "handlers/kit/UnixTime.h"
#include "platform/base/PropVariant.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

HRESULT PropClear(PROPVARIANT* value);
HRESULT PropSetString(PROPVARIANT* value, std::wstring_view text);
HRESULT PropSetBytes(PROPVARIANT* value, const void* bytes, std::size_t size);
HRESULT PropSetBool(PROPVARIANT* value, bool flag);
HRESULT PropSetUInt32(PROPVARIANT* value, UInt32 number);
HRESULT PropSetUInt64(PROPVARIANT* value, UInt64 number);
HRESULT PropSetFileTime(PROPVARIANT* value, FILETIME time);
// The FILETIME of a Unix time; empty when there is none or it lies outside FILETIME's range.
HRESULT PropSetUnixTime(PROPVARIANT* value, std::optional<CUnixTime> const& time);

// Incoming values. A number may arrive as any integer tag; text as VT_BSTR.
std::optional<UInt64> PropGetNumber(PROPVARIANT const& value);
std::optional<std::wstring> PropGetString(PROPVARIANT const& value);
// VT_BOOL, or a number (non-zero is true), or the texts "on"/"off"/"+"/"-".
std::optional<bool> PropGetBool(PROPVARIANT const& value);
