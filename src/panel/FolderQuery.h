// Asking a folder for one of its companion interfaces and for the texts the
// panel reads from it: its kind and its location.
#pragma once

#include "core/StringBase.h"
#include "folders/FolderInterfaces.h"
#include "platform/base/ComPtr.h"

// The interface, or null when the object does not answer it.
template<typename Interface>
CComPtr<Interface> QueryFolder(IUnknown* object)
{
    CComPtr<Interface> result;
    if (object && object->QueryInterface(Interface::kInterfaceId, reinterpret_cast<void**>(result.Out())) != S_OK)
        result.Release();
    return result;
}

// IFolderKind's text; the empty text for a folder without it.
CWideString FolderKind(IVirtualFolder* folder);
// IFolderLocation's path; the empty text for a folder without it.
CWideString FolderLocation(IVirtualFolder* folder);
// BSTR out-parameter texts taken over (and freed).
CWideString TakeBstr(BSTR text);
