// Property values: clearing, copying, moving and reading PROPVARIANTs.
//
// Tags whose value is held inline are cleared and copied here directly; anything
// else (a VT_BSTR above all) goes through the platform's VariantClear and
// VariantCopy, whose failures become VT_ERROR values.
#include "core/PropValue.h"

#include <cstring>

namespace {

// Tags cleared and copied without the platform: the value is plain bytes.
bool IsInlineTag(VARTYPE type)
{
    // The ranges follow the standard VARTYPE numbering, so each span covers consecutive tags whose
    // values are plain bytes.
    return (type >= VT_I2 && type <= VT_DATE) || type == VT_ERROR || type == VT_BOOL
        || (type >= VT_I1 && type <= VT_UI4) || (type >= VT_UI8 && type <= VT_UINT) || type == VT_FILETIME;
}

}

HRESULT ClearPropVariant(PROPVARIANT* value)
{
    // An inline value owns nothing, so resetting the tag and wReserved1 is enough; the remaining
    // bytes are ignored once vt is VT_EMPTY.
    if (IsInlineTag(value->vt)) {
        value->vt = VT_EMPTY;
        value->wReserved1 = 0;
        return S_OK;
    }
    return VariantClear(value);
}

CPropValue::CPropValue(CPropValue const& other) : CPropValue(static_cast<PROPVARIANT const&>(other)) {}

CPropValue::CPropValue(PROPVARIANT const& other)
{
    // Assignment clears what this holds first, so the value must be VT_EMPTY before it runs.
    PropVariantInit(this);
    *this = other;
}

CPropValue::CPropValue(CPropValue&& other) noexcept
{
    // Takes the raw bytes, including any pointer the value owns, then resets the source so its
    // destructor frees nothing.
    std::memcpy(static_cast<PROPVARIANT*>(this), static_cast<PROPVARIANT const*>(&other), sizeof(PROPVARIANT));
    PropVariantInit(&other);
}

CPropValue::CPropValue(const wchar_t* text)
{
    PropVariantInit(this);
    *this = text;
}

CPropValue::CPropValue(bool value)
{
    PropVariantInit(this);
    *this = value;
}

CPropValue& CPropValue::operator=(PROPVARIANT const& other)
{
    // Without this check, clearing first would free the source's data before it is copied.
    if (&other == this)
        return *this;
    HRESULT const cleared = VariantClear(this);
    // A failed clear becomes VT_ERROR, and nothing is copied.
    if (FAILED(cleared)) {
        SetError(cleared);
        return *this;
    }
    if (IsInlineTag(other.vt)) {
        // Inline values need no deep copy; a byte copy is complete.
        std::memcpy(static_cast<PROPVARIANT*>(this), &other, sizeof(PROPVARIANT));
        return *this;
    }
    // Other tags, such as VT_BSTR, get their own copy from the platform.
    HRESULT const copied = VariantCopy(this, &other);
    if (FAILED(copied))
        SetError(copied);
    return *this;
}

CPropValue& CPropValue::operator=(CPropValue&& other) noexcept
{
    if (&other != this) {
        Clear();
        std::memcpy(static_cast<PROPVARIANT*>(this), static_cast<PROPVARIANT const*>(&other), sizeof(PROPVARIANT));
        PropVariantInit(&other);
    }
    return *this;
}

void CPropValue::AssignText(const wchar_t* text, UINT length)
{
    Clear();
    vt = VT_BSTR;
    // A null text gives VT_BSTR with a null bstrVal; only a failed allocation for non-null text
    // becomes E_OUTOFMEMORY.
    bstrVal = text ? SysAllocStringLen(text, length) : nullptr;
    if (!bstrVal && text)
        SetError(E_OUTOFMEMORY);
}

CPropValue& CPropValue::operator=(const wchar_t* text)
{
    AssignText(text, static_cast<UINT>(CWideString::TextLength(text)));
    return *this;
}

CPropValue& CPropValue::operator=(CWideString const& text)
{
    // The length comes from the string, so embedded zeros are kept.
    AssignText(text.Ptr(), static_cast<UINT>(text.Length()));
    return *this;
}

CPropValue& CPropValue::operator=(bool value)
{
    // An existing VT_BOOL owns nothing, so only the value is rewritten.
    if (vt != VT_BOOL) {
        Clear();
        vt = VT_BOOL;
    }
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return *this;
}

CPropValue& CPropValue::operator=(UInt32 value)
{
    Clear();
    vt = VT_UI4;
    ulVal = value;
    return *this;
}

CPropValue& CPropValue::operator=(UInt64 value)
{
    Clear();
    vt = VT_UI8;
    uhVal = value;
    return *this;
}

CPropValue& CPropValue::operator=(FILETIME const& value)
{
    Clear();
    vt = VT_FILETIME;
    filetime = value;
    return *this;
}

HRESULT CPropValue::Clear()
{
    HRESULT const result = ClearPropVariant(this);
    if (FAILED(result))
        SetError(result);
    return result;
}

HRESULT CPropValue::MoveTo(PROPVARIANT* destination)
{
    // On failure both values stay as they were.
    RINOK(ClearPropVariant(destination));
    std::memcpy(destination, static_cast<PROPVARIANT const*>(this), sizeof(PROPVARIANT));
    // Ownership has passed to the destination, so only the tag is reset and the destructor frees
    // nothing.
    vt = VT_EMPTY;
    return S_OK;
}

UInt64 CPropValue::ToUInt64() const
{
    // Signed tags give 0; for example, VT_I4 holding 5 returns 0.
    switch (vt) {
    case VT_UI1:
        return bVal;
    case VT_UI2:
        return uiVal;
    case VT_UI4:
        return ulVal;
    case VT_UI8:
        return uhVal;
    default:
        return 0;
    }
}

void CPropValue::SetError(HRESULT code)
{
    // Overwrites the tag without freeing; each call in this file follows a clear, or a failed
    // platform clear or copy.
    vt = VT_ERROR;
    scode = code;
}
