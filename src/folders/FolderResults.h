// Small helpers every folder implementation shares: running an interface
// operation so that no exception escapes, and handing texts and values out
// through out-parameters, the system icon of a name included.
#pragma once

#include "core/PropValue.h"
#include "core/SystemError.h"
#include "core/TextError.h"
#include "platform/base/LastError.h"
#include "platform/system/FileAttributes.h"
#include "platform/system/FileTypes.h"

#include <new>

// Runs the body of an interface operation: an allocation failure becomes
// E_OUTOFMEMORY, a system error its code, anything else E_FAIL.
template<typename Function>
HRESULT FolderGuarded(Function&& function) noexcept
{
    try {
        return function();
    } catch (std::bad_alloc const&) {
        return E_OUTOFMEMORY;
    } catch (CSystemError const& error) {
        return error.Result();
    } catch (...) {
        return E_FAIL;
    }
}

// A BSTR copy of `text` for an out-parameter.
inline HRESULT ReturnText(CWideString const& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.Ptr(), static_cast<UINT>(text.Length()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Moves `value` into a caller's PROPVARIANT.
inline HRESULT ReturnValue(CPropValue& value, PROPVARIANT* out)
{
    if (!out)
        return E_POINTER;
    return value.MoveTo(out);
}

// The platform's last error as an HRESULT, or `fallback` when none is set.
inline HRESULT LastErrorResultOr(HRESULT fallback)
{
    DWORD const error = GetLastError();
    return error != 0 ? HRESULT_FROM_WIN32(error) : fallback;
}

// Fills the out-parameters of IFolderColumns::GetColumnInfo for a column
// titled by the system's title table (no name of the folder's own).
inline HRESULT ReturnColumnInfo(PROPID property, VARTYPE type, BSTR* name, PROPID* id, VARTYPE* typeOut)
{
    if (name)
        *name = nullptr;
    if (id)
        *id = property;
    if (typeOut)
        *typeOut = type;
    return S_OK;
}

// IFolderIcons::GetIconIndex by name and attributes only (nothing need exist
// at `path`): the small system image list's index for the type, with the
// normal-file attribute added as the shell expects.
inline HRESULT ReturnSystemIcon(CWideString const& path, DWORD attributes, Int32* icon)
{
    SHFILEINFO info {};
    if (!SHGetFileInfo(path.Ptr(), attributes | FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                       SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
        return LastErrorResultOr(E_FAIL);
    *icon = info.iIcon;
    return S_OK;
}
