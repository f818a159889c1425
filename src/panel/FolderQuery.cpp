// Folder texts for the panel.
#include "panel/FolderQuery.h"

#include "platform/base/Bstr.h"

CWideString TakeBstr(BSTR text)
{
    // A null BSTR gives the empty text, and freeing null does nothing.
    CWideString result(text ? text : L"");
    SysFreeString(text);
    return result;
}

CWideString FolderKind(IVirtualFolder* folder)
{
    CComPtr<IFolderKind> const kind = QueryFolder<IFolderKind>(folder);
    BSTR text = nullptr;
    // The text is freed on failure too, in case the call set it before failing; SysFreeString
    // accepts null.
    if (!kind || kind->GetKindId(&text) != S_OK) {
        SysFreeString(text);
        return CWideString();
    }
    return TakeBstr(text);
}

CWideString FolderLocation(IVirtualFolder* folder)
{
    CComPtr<IFolderLocation> const location = QueryFolder<IFolderLocation>(folder);
    BSTR text = nullptr;
    if (!location || location->GetLocation(&text) != S_OK) {
        SysFreeString(text);
        return CWideString();
    }
    return TakeBstr(text);
}
