// CRootFolder: the top of every pane. Its one visible item is the device's
// file system ("我的设备"), whose child is the file-system folder on "\". A
// second item, the network, is named but never listed.
#pragma once

#include "core/RefCountedObject.h"
#include "core/StringBase.h"
#include "folders/FolderInterfaces.h"

class CRootFolder final : public IVirtualFolder,
                          public IFolderColumns,
                          public IFolderKind,
                          public IFolderLocation,
                          public IFolderIcons,
                          public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IVirtualFolder, IFolderColumns, IFolderKind, IFolderLocation, IFolderIcons)
public:
    // Icon answers of the root's items; the panel maps them to its own images.
    static constexpr Int32 kDeviceIcon = 6;
    static constexpr Int32 kOtherIcon = 7;

    // IVirtualFolder
    HRESULT ReloadItems() override;
    HRESULT GetItemCount(UInt32* count) override;
    HRESULT GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value) override;
    HRESULT OpenChildByName(const wchar_t* name, IVirtualFolder** folder) override;
    HRESULT OpenChildByIndex(UInt32 index, IVirtualFolder** folder) override;
    HRESULT OpenParent(IVirtualFolder** folder) override;
    HRESULT GetFolderName(BSTR* name) override;
    // IFolderColumns
    HRESULT GetColumnCount(UInt32* count) override;
    HRESULT GetColumnInfo(UInt32 index, BSTR* name, PROPID* id, VARTYPE* type) override;
    // IFolderKind, IFolderLocation, IFolderIcons
    HRESULT GetKindId(BSTR* kind) override;
    HRESULT GetLocation(BSTR* path) override;
    HRESULT GetIconIndex(UInt32 index, Int32* icon) override;

private:
    CWideString m_deviceName;
    CWideString m_networkName;
};

// A new root folder, reloaded, with one reference for the caller.
HRESULT CreateRootFolder(IVirtualFolder** folder);
