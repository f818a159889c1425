// Clearing and copying tagged values.
#include "platform/base/PropVariant.h"

bool IsPlainVarType(VARTYPE type)
{
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_ERROR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_FILETIME:
        return true;
    default:
        return false;
    }
}

HRESULT VariantClear(PROPVARIANT* value)
{
    // Only VT_BSTR owns memory; any tag outside the plain list is refused before anything is
    // changed.
    if (value->vt == VT_BSTR) {
        SysFreeString(value->bstrVal);
    } else if (!IsPlainVarType(value->vt)) {
        return DISP_E_TYPEMISMATCH;
    }
    PropVariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(PROPVARIANT* destination, PROPVARIANT const* source)
{
    // Without this check, clearing the destination would free the source's text before it is
    // copied.
    if (destination == source)
        return S_OK;
    HRESULT const cleared = VariantClear(destination);
    if (cleared != S_OK)
        return cleared;
    if (source->vt == VT_BSTR) {
        BSTR copy = nullptr;
        if (source->bstrVal) {
            // Copied by byte length, so text with embedded nulls or raw bytes is kept whole.
            copy = SysAllocStringByteLen(reinterpret_cast<const char*>(source->bstrVal), SysStringByteLen(source->bstrVal));
            if (!copy)
                return E_OUTOFMEMORY;
        }
        destination->vt = VT_BSTR;
        destination->bstrVal = copy;
        return S_OK;
    }
    // The destination is already cleared here, so a refused source tag leaves it VT_EMPTY.
    if (!IsPlainVarType(source->vt))
        return DISP_E_TYPEMISMATCH;
    *destination = *source;
    return S_OK;
}
