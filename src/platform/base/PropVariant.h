// PROPVARIANT: the 16-byte tagged value that item and handler properties travel
// in (a 16-bit type tag, three reserved words, an 8-byte value), with the clear
// and copy operations of the platform's automation library.
#pragma once

#include "platform/base/Bstr.h"
#include "platform/base/FileTime.h"
#include "platform/base/HResult.h"

using VARTYPE = UInt16;
using VARIANT_BOOL = Int16;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_FILETIME = 64,
};

struct PROPVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        Int8 cVal;
        UInt8 bVal;
        Int16 iVal;
        UInt16 uiVal;
        Int32 lVal;
        UInt32 ulVal;
        Int32 intVal;
        UInt32 uintVal;
        Int64 hVal;
        UInt64 uhVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        FILETIME filetime;
        BSTR bstrVal;
    };
};
static_assert(sizeof(PROPVARIANT) == 16);

inline void PropVariantInit(PROPVARIANT* value)
{
    *value = PROPVARIANT {};
}

// Frees what the value owns (the text of a VT_BSTR) and leaves VT_EMPTY.
// Unknown tags give DISP_E_TYPEMISMATCH and leave the value as it was.
HRESULT VariantClear(PROPVARIANT* value);

// Clears the destination, then copies; a VT_BSTR gets its own copy of the text.
// A failed allocation gives E_OUTOFMEMORY and leaves the destination VT_EMPTY.
HRESULT VariantCopy(PROPVARIANT* destination, PROPVARIANT const* source);

// True for the tags whose value is held inline (nothing to free).
bool IsPlainVarType(VARTYPE type);
