// The root folder: two named items, of which only the device is listed.
#include "folders/RootFolder.h"

#include "folders/FileSystemFolder.h"
#include "folders/FolderResults.h"
#include "resources/StringTable.h"

namespace {

constexpr UINT kDeviceNameId = 10001;
constexpr UINT kNetworkNameId = 10002;
// Characters stripped from both ends of a name before OpenChildByName matches it: blank, newline
// and tab.
constexpr const wchar_t* kTrimmed = L" \n\t";
// The device is item 0. Index 1 is the network item, which has a name but is never counted.
constexpr UInt32 kDeviceIndex = 0;

}

// OpenChildByName and GetItemProperty read the names loaded here, so both names stay empty until
// the first reload.
HRESULT CRootFolder::ReloadItems()
{
    return FolderGuarded([&] {
        m_deviceName = LoadResString(kDeviceNameId);
        m_networkName = LoadResString(kNetworkNameId);
        return S_OK;
    });
}

// Only the device is counted. Index 1 still answers GetItemProperty, but a panel that trusts this
// count never asks for it.
HRESULT CRootFolder::GetItemCount(UInt32* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

// The name is given for index 0 or 1. IsFolder is true for every index. Any other property, or a
// name beyond index 1, gives an empty value with S_OK.
HRESULT CRootFolder::GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value)
{
    return FolderGuarded([&] {
        CPropValue result;
        if (id == kpidName) {
            if (index == kDeviceIndex)
                result = m_deviceName;
            else if (index == 1)
                result = m_networkName;
        } else if (id == kpidIsFolder) {
            result = true;
        }
        return ReturnValue(result, value);
    });
}

HRESULT CRootFolder::OpenChildByName(const wchar_t* name, IVirtualFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    // Steps after trimming. An empty text gives a new root. An item name, with or without a
    // trailing '\', opens that item. "\" gives a file-system folder started on "\". Any other
    // single character is rejected. Anything longer is taken as a path.
    return FolderGuarded([&]() -> HRESULT {
        CWideString text(name);
        text.Trim(kTrimmed);
        if (text.IsEmpty())
            return CreateRootFolder(folder);
        auto const matches = [&](CWideString const& itemName) {
            // Without this test, an empty name plus '\' would equal the text "\" and claim it
            // before the file-system case below.
            if (itemName.IsEmpty())
                return false;
            CWideString withSeparator = itemName;
            withSeparator += L'\\';
            return text == itemName || text == withSeparator;
        };
        if (matches(m_deviceName))
            return OpenChildByIndex(kDeviceIndex, folder);
        if (matches(m_networkName))
            return OpenChildByIndex(1, folder);
        if (text == L"\\") {
            // The reference taken here is the one the interface hands to the caller.
            auto* fileSystem = new CFileSystemFolder;
            fileSystem->AddRef();
            fileSystem->Start(L"\\", nullptr);
            *folder = fileSystem;
            return S_OK;
        }
        if (text.Length() == 1)
            return E_INVALIDARG;
        // A path gets its trailing separator, so "Storage Card" becomes "Storage Card\".
        if (text.Back() != L'\\')
            text += L'\\';
        // Any result of CreateFileSystemFolder other than S_OK, S_FALSE included, is reported as
        // E_INVALIDARG.
        if (CreateFileSystemFolder(text, nullptr, folder) != S_OK)
            return E_INVALIDARG;
        return S_OK;
    });
}

HRESULT CRootFolder::OpenChildByIndex(UInt32 index, IVirtualFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    // Only the device has a child; the network index fails here.
    if (index != kDeviceIndex)
        return E_INVALIDARG;
    return FolderGuarded([&] { return CreateFileSystemFolder(L"\\", nullptr, folder); });
}

HRESULT CRootFolder::OpenParent(IVirtualFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    // The root has no parent, so it answers S_OK with a null folder.
    return S_OK;
}

HRESULT CRootFolder::GetFolderName(BSTR*)
{
    return E_NOTIMPL;
}

HRESULT CRootFolder::GetColumnCount(UInt32* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT CRootFolder::GetColumnInfo(UInt32 index, BSTR* name, PROPID* id, VARTYPE* type)
{
    if (index != 0)
        return E_INVALIDARG;
    // One column, the name, whose title comes from the system's title table.
    return ReturnColumnInfo(kpidName, VT_BSTR, name, id, type);
}

HRESULT CRootFolder::GetKindId(BSTR* kind)
{
    return FolderGuarded([&] { return ReturnText(kRootFolderKind, kind); });
}

HRESULT CRootFolder::GetLocation(BSTR* path)
{
    // The empty location is what marks the root in IFolderLocation.
    return FolderGuarded([&] { return ReturnText(CWideString(), path); });
}

HRESULT CRootFolder::GetIconIndex(UInt32 index, Int32* icon)
{
    if (!icon)
        return E_POINTER;
    *icon = index == kDeviceIndex ? kDeviceIcon : kOtherIcon;
    return S_OK;
}

HRESULT CreateRootFolder(IVirtualFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    return FolderGuarded([&]() -> HRESULT {
        // The new folder is reloaded before it is handed out, so its item names are set before any
        // OpenChildByName.
        auto* root = new CRootFolder;
        root->AddRef();
        root->ReloadItems();
        *folder = root;
        return S_OK;
    });
}
