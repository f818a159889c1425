// CPropValue: an owning PROPVARIANT, the value type of item and handler
// properties.
//
// It is a PROPVARIANT (and can be passed where one is expected) that frees what
// it holds. Failures travel in-band: an operation that cannot complete leaves the
// value VT_ERROR holding the failure code instead of raising.
#pragma once

#include "core/StringBase.h"
#include "platform/base/PropVariant.h"

class CPropValue : public PROPVARIANT {
public:
    CPropValue() { PropVariantInit(this); }
    CPropValue(CPropValue const& other);
    explicit CPropValue(PROPVARIANT const& other);
    CPropValue(CPropValue&& other) noexcept;
    explicit CPropValue(const wchar_t* text);
    explicit CPropValue(bool value);
    ~CPropValue() { Clear(); }

    CPropValue& operator=(CPropValue const& other) { return *this = static_cast<PROPVARIANT const&>(other); }
    CPropValue& operator=(PROPVARIANT const& other);
    CPropValue& operator=(CPropValue&& other) noexcept;
    CPropValue& operator=(const wchar_t* text);
    CPropValue& operator=(CWideString const& text);
    CPropValue& operator=(bool value);
    CPropValue& operator=(UInt32 value);
    CPropValue& operator=(UInt64 value);
    CPropValue& operator=(FILETIME const& value);

    // Empties the value. A failing platform clear leaves VT_ERROR with its code.
    HRESULT Clear();

    // Moves the value into a caller's PROPVARIANT (an out-parameter), which is
    // cleared first; this value becomes VT_EMPTY. When the destination cannot be
    // cleared, that failure is returned and nothing moves.
    HRESULT MoveTo(PROPVARIANT* destination);

    // The value for the unsigned tags (VT_UI1, VT_UI2, VT_UI4, VT_UI8), else 0.
    UInt64 ToUInt64() const;

private:
    void AssignText(const wchar_t* text, UINT length);
    void SetError(HRESULT code);
};

// Clears with the fast path for tags that own nothing, else the platform's clear.
HRESULT ClearPropVariant(PROPVARIANT* value);
