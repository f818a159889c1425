// CHandlerModule: one handler library loaded for a moment, to read its
// properties or create an object.
//
// Load first checks the file as a data file (no code runs for a file that is
// not a loadable library), then loads it and finds GetHandlerInfo. The library
// is unloaded when the object goes, unless it was handed on with Detach.
#pragma once

#include "core/PropValue.h"
#include "core/WideStringList.h"
#include "engine/contract/HandlerEntry.h"
#include "platform/system/Module.h"

class CHandlerModule {
public:
    CHandlerModule() = default;
    ~CHandlerModule() { Free(); }
    CHandlerModule(CHandlerModule const&) = delete;
    CHandlerModule& operator=(CHandlerModule const&) = delete;

    // False when the file is not a loadable library or lacks GetHandlerInfo.
    bool Load(CWideString const& path);
    void Free();
    HMODULE Detach();

    HMODULE Module() const { return m_module; }
    // GetHandlerInfo into `value` (cleared first).
    HRESULT GetProperty(PROPID id, CPropValue& value) const;
    // Instanstiate, or null when the library does not export it.
    InstanstiateFunction Instantiate() const;

private:
    HMODULE m_module { nullptr };
    GetHandlerInfoFunction m_getInfo { nullptr };
};

// Splits at spaces; runs of spaces give no empty words.
void SplitAtSpaces(CWideString const& text, CWideStringList& words);
// The 16 bytes at the start of a BSTR as a GUID; false when it is shorter.
bool GuidFromBstr(BSTR bytes, GUID& guid);
