// IOpenUI: what the engine asks of the user-interface side while it opens an
// archive (cancel checks, progress totals, the password of an encrypted
// archive). The compress and extract drivers and kelbra-cli implement it; the
// engine never owns the object (there is no reference counting).
#pragma once

#include "core/StringBase.h"
#include "platform/base/Bstr.h"
#include "platform/base/HResult.h"

class IOpenUI {
public:
    virtual ~IOpenUI() = default;

    // S_OK to go on, an error (E_ABORT) to stop.
    virtual HRESULT CheckBreak() = 0;
    // Either pointer may be null.
    virtual HRESULT SetOpenTotal(const UInt64* files, const UInt64* bytes) = 0;
    // Part of the interface for the drivers; the engine does not call it.
    virtual HRESULT SetOpenCompleted(const UInt64* files, const UInt64* bytes) = 0;
    // Asks the user for a password; E_ABORT when cancelled. The caller frees it.
    virtual HRESULT GetOpenPassword(BSTR* password) = 0;
    // The password entered so far, empty when none.
    virtual HRESULT GetPasswordIfAny(CWideString& password) = 0;
    virtual bool WasPasswordAsked() = 0;
    virtual void ClearPasswordAsked() = 0;
};
