// Platform strings (BSTR): length-prefixed, zero-terminated wide strings that
// cross interface boundaries. The callee allocates, the caller frees.
//
// The byte length is stored in front of the characters; a BSTR may also carry raw
// bytes (SysAllocStringByteLen), which is how handlers pass class identifiers and
// signatures. A null BSTR is a valid empty string.
#pragma once

#include "platform/base/Types.h"

using BSTR = wchar_t*;

// Copies a zero-terminated string; null text gives null.
BSTR SysAllocString(const wchar_t* text);
// Copies `length` characters (text may be null: the characters are zeroed).
BSTR SysAllocStringLen(const wchar_t* text, UINT length);
// Copies `byteLength` raw bytes (bytes may be null: they are zeroed).
BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
void SysFreeString(BSTR text);
// Length in characters (byte length divided by the character size).
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// Owns one BSTR for the length of a scope.
class CBstr {
public:
    CBstr() = default;
    explicit CBstr(BSTR text) : m_text(text) {}
    CBstr(CBstr const&) = delete;
    CBstr& operator=(CBstr const&) = delete;
    ~CBstr() { SysFreeString(m_text); }

    BSTR Get() const { return m_text; }
    // For out-parameters: frees what is held and hands out the slot.
    BSTR* Out()
    {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }
    BSTR Detach()
    {
        BSTR text = m_text;
        m_text = nullptr;
        return text;
    }
    UINT Length() const { return SysStringLen(m_text); }

private:
    BSTR m_text { nullptr };
};
