// Property value helpers for the handler libraries.
#include "handlers/kit/PropertyValues.h"

#include <cwctype>

HRESULT PropClear(PROPVARIANT* value)
{
    // VariantClear frees what the value owned and leaves it VT_EMPTY; every setter below starts
    // with the same step.
    return VariantClear(value);
}

HRESULT PropSetString(PROPVARIANT* value, std::wstring_view text)
{
    // The old content is released before the copy is made, so a failed allocation leaves the
    // destination empty rather than holding a stale or half-set value.
    RINOK(VariantClear(value));
    // The length comes from the view, so the text need not be null-terminated; a view of size 0
    // still allocates an empty BSTR rather than a null one.
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy)
        return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    value->bstrVal = copy;
    return S_OK;
}

HRESULT PropSetBytes(PROPVARIANT* value, const void* bytes, std::size_t size)
{
    RINOK(VariantClear(value));
    // The BSTR carries raw bytes with a byte length of `size`, not a character count, so a reader
    // must take its length in bytes.
    BSTR copy = SysAllocStringByteLen(static_cast<const char*>(bytes), static_cast<UINT>(size));
    if (!copy)
        return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    value->bstrVal = copy;
    return S_OK;
}

HRESULT PropSetBool(PROPVARIANT* value, bool flag)
{
    RINOK(VariantClear(value));
    value->vt = VT_BOOL;
    value->boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT PropSetUInt32(PROPVARIANT* value, UInt32 number)
{
    RINOK(VariantClear(value));
    value->vt = VT_UI4;
    value->ulVal = number;
    return S_OK;
}

HRESULT PropSetUInt64(PROPVARIANT* value, UInt64 number)
{
    RINOK(VariantClear(value));
    value->vt = VT_UI8;
    value->uhVal = number;
    return S_OK;
}

HRESULT PropSetFileTime(PROPVARIANT* value, FILETIME time)
{
    RINOK(VariantClear(value));
    value->vt = VT_FILETIME;
    value->filetime = time;
    return S_OK;
}

HRESULT PropSetUnixTime(PROPVARIANT* value, std::optional<CUnixTime> const& time)
{
    // Two cases end empty: no time was stored, or the conversion refused it, for example seconds
    // before 1601 or nanoseconds above 999999999.
    if (time) {
        if (auto fileTime = FileTimeFromUnix(time->seconds, time->nanoseconds))
            return PropSetFileTime(value, *fileTime);
    }
    return PropClear(value);
}

// Every unsigned tag widens as it is, while a signed tag holding a negative number gives nothing
// rather than wrapping around: VT_I4 with -1 is nullopt, and VT_I4 with 5 is 5. Any other tag
// gives nothing, including floating point and text.
std::optional<UInt64> PropGetNumber(PROPVARIANT const& value)
{
    switch (value.vt) {
    case VT_UI1:
        return value.bVal;
    case VT_UI2:
        return value.uiVal;
    case VT_UI4:
    case VT_UINT:
        return value.ulVal;
    case VT_UI8:
        return value.uhVal;
    case VT_I2:
        return value.iVal < 0 ? std::nullopt : std::optional<UInt64>(UInt64(value.iVal));
    case VT_I4:
    case VT_INT:
        return value.lVal < 0 ? std::nullopt : std::optional<UInt64>(UInt64(value.lVal));
    case VT_I8:
        return value.hVal < 0 ? std::nullopt : std::optional<UInt64>(UInt64(value.hVal));
    default:
        return std::nullopt;
    }
}

std::optional<std::wstring> PropGetString(PROPVARIANT const& value)
{
    if (value.vt != VT_BSTR)
        return std::nullopt;
    // A null BSTR stands for the empty string by BSTR convention, so it reads as "" rather than as
    // missing.
    if (!value.bstrVal)
        return std::wstring();
    return std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
}

std::optional<bool> PropGetBool(PROPVARIANT const& value)
{
    // The checks run in order: a real boolean, then a bare switch, then any integer tag, and only
    // then text.
    if (value.vt == VT_BOOL)
        return value.boolVal != VARIANT_FALSE;
    if (value.vt == VT_EMPTY)
        return true; // a switch given without a value turns the setting on
    if (auto number = PropGetNumber(value))
        return *number != 0;
    if (auto text = PropGetString(value)) {
        std::wstring lower;
        for (wchar_t c : *text)
            lower += static_cast<wchar_t>(std::towlower(c));
        // Text is compared after lowering each character, so "ON" and "Off" are accepted, and
        // empty text counts as on like a bare switch. Text such as "yes" falls through to nullopt.
        if (lower == L"on" || lower == L"+" || lower.empty())
            return true;
        if (lower == L"off" || lower == L"-")
            return false;
    }
    return std::nullopt;
}
