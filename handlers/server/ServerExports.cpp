// The folder plug-in library's entry points: its description (name, type 0,
// class identifier, no options class) and the object that opens archives as
// folders.
#include "engine/contract/HandlerEntry.h"
#include "folders/FolderResults.h"
#include "handlers/server/ArchiveFolderOpener.h"

namespace {

// 2985CEEC-E3E4-4DA1-0000-001100010000: the archive folder plug-in.
constexpr GUID kArchiveFolderClassId = MakeSystemInterfaceId(0x11, 0x01);
constexpr const wchar_t* kPluginDisplayName = L"KelbraServer";

}

extern "C" __attribute__((visibility("default"))) HRESULT GetHandlerInfo(PROPID id, PROPVARIANT* value)
{
    if (!value)
        return E_POINTER;
    return FolderGuarded([&]() -> HRESULT {
        CPropValue result;
        if (id == kPluginName) {
            result = kPluginDisplayName;
        } else if (id == kPluginClassId) {
            result.vt = VT_BSTR;
            result.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(&kArchiveFolderClassId),
                                                   sizeof kArchiveFolderClassId);
            if (!result.bstrVal)
                return E_OUTOFMEMORY;
        }
        // Type (1) and options class (3) stay empty: a folder format plug-in without options.
        return ReturnValue(result, value);
    });
}

extern "C" __attribute__((visibility("default"))) HRESULT Instanstiate(const GUID* classId, const GUID* interfaceId,
                                                                       void** object)
{
    if (!classId || !interfaceId || !object)
        return E_INVALIDARG;
    *object = nullptr;
    if (!(*classId == kArchiveFolderClassId))
        return CLASS_E_CLASSNOTAVAILABLE;
    if (!(*interfaceId == IFolderOpener::kInterfaceId))
        return E_NOINTERFACE;
    return FolderGuarded([&] {
        auto* opener = new CArchiveFolderOpener;
        opener->AddRef();
        *object = static_cast<IFolderOpener*>(opener);
        return S_OK;
    });
}
