// A stand-in folder plug-in library for the tests of opening archives as
// folders. Built once per variant: a plug-in that opens every file (its
// folder's kind text is the plug-in's name, so a test sees who opened it),
// one whose Instanstiate fails, and one that refuses every file.
#include "core/RefCountedObject.h"
#include "engine/contract/HandlerEntry.h"
#include "folders/FolderInterfaces.h"

#include <cwchar>

namespace {

// The class id depends on FAKE_INDEX. GetHandlerInfo reports it, and Instanstiate accepts only
// this id.
constexpr GUID kClassId = MakeSystemInterfaceId(0x7E, 0x11, FAKE_INDEX);

// A folder with zero items: every item or child request gives E_INVALIDARG, the parent is null and
// the name is not implemented. Its kind text, FAKE_NAME, is what it answers that is specific to
// the variant.
class CFakeFolder final : public IVirtualFolder, public IFolderKind, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IVirtualFolder, IFolderKind)
public:
    HRESULT ReloadItems() override { return S_OK; }
    HRESULT GetItemCount(UInt32* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetItemProperty(UInt32, PROPID, PROPVARIANT*) override { return E_INVALIDARG; }
    HRESULT OpenChildByName(const wchar_t*, IVirtualFolder**) override { return E_INVALIDARG; }
    HRESULT OpenChildByIndex(UInt32, IVirtualFolder**) override { return E_INVALIDARG; }
    HRESULT OpenParent(IVirtualFolder** folder) override
    {
        *folder = nullptr;
        return S_OK;
    }
    HRESULT GetFolderName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetKindId(BSTR* kind) override
    {
        *kind = SysAllocString(FAKE_NAME);
        return S_OK;
    }
};

class CFakeOpener final : public IFolderOpener, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IFolderOpener)
public:
    // The refusing variant answers S_FALSE with a null folder. Otherwise the callback must give
    // IOpenVolumes and a string for volume property 4, or the result is E_FAIL. On success the
    // caller gets a new folder holding one reference.
    HRESULT OpenFolderFile(const wchar_t*, IVirtualFolder** folder, IOpenProgress* callback) override
    {
        *folder = nullptr;
#if defined(FAKE_REFUSES)
        (void)callback;
        return S_FALSE;
#else
        // The callback must describe the file being opened.
        IOpenVolumes* volumes = nullptr;
        if (callback->QueryInterface(IOpenVolumes::kInterfaceId, reinterpret_cast<void**>(&volumes)) != S_OK)
            return E_FAIL;
        PROPVARIANT name {};
        HRESULT const result = volumes->GetVolumeProperty(4, &name);
        // Volumes is released before the result is checked, so it is released on every path past
        // the query.
        volumes->Release();
        if (result != S_OK || name.vt != VT_BSTR)
            return E_FAIL;
        // The name is freed at once. Only its presence and type are checked.
        VariantClear(&name);
        auto* fake = new CFakeFolder;
        fake->AddRef();
        *folder = fake;
        return S_OK;
#endif
    }
    // No variant opens a folder from a stream.
    HRESULT OpenFolderStream(ISeekReadStream*, const wchar_t*, IVirtualFolder**, IOpenProgress*) override
    {
        return E_NOTIMPL;
    }
};

}

// Every id answers S_OK. Ids other than the name and the class id leave the value empty from
// PropVariantInit. The class id is returned as a BSTR holding the GUID's raw bytes, sizeof
// kClassId bytes long.
extern "C" __attribute__((visibility("default"))) HRESULT GetHandlerInfo(PROPID id, PROPVARIANT* value)
{
    PropVariantInit(value);
    switch (id) {
    case kPluginName:
        value->vt = VT_BSTR;
        value->bstrVal = SysAllocString(FAKE_NAME);
        return S_OK;
    case kPluginClassId:
        value->vt = VT_BSTR;
        value->bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(&kClassId), sizeof kClassId);
        return S_OK;
    default:
        return S_OK;
    }
}

// *object is nulled first, so every failure returns null. The failing variant gives E_FAIL for any
// request. The others give E_NOINTERFACE unless both ids match; then they return a new opener
// holding one reference, cast so the pointer is the IFolderOpener one.
extern "C" __attribute__((visibility("default"))) HRESULT Instanstiate(const GUID* classId, const GUID* interfaceId,
                                                                       void** object)
{
    *object = nullptr;
#if defined(FAKE_CANNOT_INSTANTIATE)
    (void)classId;
    (void)interfaceId;
    return E_FAIL;
#else
    if (!(*classId == kClassId) || !(*interfaceId == IFolderOpener::kInterfaceId))
        return E_NOINTERFACE;
    auto* opener = new CFakeOpener;
    opener->AddRef();
    *object = static_cast<IFolderOpener*>(opener);
    return S_OK;
#endif
}
