// The folder interfaces: what every place a pane can show answers, be it the
// device root, a file-system folder or a folder inside an archive, so that the
// panel lists, opens and changes items without knowing which kind it holds.
//
// Header-only and shared with the folder plug-in library. Identifiers follow
// 2985CEEC-E3E4-4DA1-0000-00gg00ii0000; the folder interfaces are group 08.
// The virtual functions of each interface, in order, are its slots after the
// three IUnknown ones. Texts passed in are zero-terminated; texts passed out
// are BSTRs the caller frees; folders passed out carry one reference for the
// caller.
#pragma once

#include "engine/contract/HandlerInterfaces.h"
#include "engine/contract/ItemProperty.h"

// Kind texts of the system's own folders (IFolderKind). Any other text is a
// folder inside an archive; a folder without IFolderKind has the empty kind.
constexpr const wchar_t* kRootFolderKind = L"klbRoot";
constexpr const wchar_t* kFileSystemFolderKind = L"klbFile";

// Progress and cancellation for create, rename, delete and size operations. A
// non-zero result of SetCompleted (E_ABORT after a cancel) stops the folder
// operation, which returns that result. A null pointer only asks whether to go on.
struct IProgressSink : IUnknown {
    KELBRA_INTERFACE(IProgressSink, MakeSystemInterfaceId(0x00, 0x05))
    virtual HRESULT SetTotal(UInt64 total) = 0;
    virtual HRESULT SetCompleted(const UInt64* completed) = 0;
};

// Progress, overwrite questions, messages and the current file of a copy or
// move. Begins with the two slots of IProgressSink.
struct IFolderCopyCallback : IProgressSink {
    KELBRA_INTERFACE(IFolderCopyCallback, MakeSystemInterfaceId(0x08, 0x06, 0x01))
    // Asked before each destination file is written. A failure stops the whole
    // operation; on success a non-zero answer writes the file to `finalPath`
    // (which may differ from the proposed path), 0 skips it.
    virtual HRESULT AskWrite(const wchar_t* sourcePath, Int32 sourceIsFolder, const FILETIME* sourceTime,
                             const UInt64* sourceSize, const wchar_t* proposedPath, BSTR* finalPath,
                             Int32* answer) = 0;
    // A problem with one item; the operation goes on unless this fails.
    virtual HRESULT ReportMessage(const wchar_t* message) = 0;
    virtual HRESULT SetCurrentFilePath(const wchar_t* path) = 0;
};

// What the panel hands an archive folder's DeleteItems and CopyItemsFrom as
// their progress sink; an archive folder queries it from the sink it gets.
struct IFolderUpdateProgress : IProgressSink {
    KELBRA_INTERFACE(IFolderUpdateProgress, MakeSystemInterfaceId(0x01, 0x0B))
    // The item now being written (its path inside the archive).
    virtual HRESULT BeginUpdateItem(const wchar_t* name) = 0;
    // How much the update will write: item count and byte count.
    virtual HRESULT SetItemCounts(UInt64 items, UInt64 bytes) = 0;
    // One item finished with an ItemResult.
    virtual HRESULT UpdateItemDone(const wchar_t* name, Int32 result) = 0;
    virtual HRESULT AddUpdateMessage(const wchar_t* message) = 0;
};

struct IVirtualFolder : IUnknown {
    KELBRA_INTERFACE(IVirtualFolder, MakeSystemInterfaceId(0x08, 0x00))
    // (Re)reads the items; indices given out before are invalid afterwards.
    virtual HRESULT ReloadItems() = 0;
    virtual HRESULT GetItemCount(UInt32* count) = 0;
    // E_INVALIDARG for an index at or beyond the count; a property the item
    // does not have gives S_OK with VT_EMPTY.
    virtual HRESULT GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value) = 0;
    // A subfolder by a name relative to this folder.
    virtual HRESULT OpenChildByName(const wchar_t* name, IVirtualFolder** folder) = 0;
    // E_INVALIDARG when the item is not a folder.
    virtual HRESULT OpenChildByIndex(UInt32 index, IVirtualFolder** folder) = 0;
    // S_OK with a null folder when there is no parent inside this folder tree.
    virtual HRESULT OpenParent(IVirtualFolder** folder) = 0;
    virtual HRESULT GetFolderName(BSTR* name) = 0;
};

struct IFolderColumns : IUnknown {
    KELBRA_INTERFACE(IFolderColumns, MakeSystemInterfaceId(0x08, 0x01))
    virtual HRESULT GetColumnCount(UInt32* count) = 0;
    // E_INVALIDARG beyond the count. The system's folders give a null name.
    virtual HRESULT GetColumnInfo(UInt32 index, BSTR* name, PROPID* id, VARTYPE* type) = 0;
};

struct IFolderKind : IUnknown {
    KELBRA_INTERFACE(IFolderKind, MakeSystemInterfaceId(0x08, 0x02))
    virtual HRESULT GetKindId(BSTR* kind) = 0;
};

struct IFolderLocation : IUnknown {
    KELBRA_INTERFACE(IFolderLocation, MakeSystemInterfaceId(0x08, 0x03))
    // A file-system folder's path ends in '\'; the root folder's is empty.
    virtual HRESULT GetLocation(BSTR* path) = 0;
};

struct IFolderChangeWatch : IUnknown {
    KELBRA_INTERFACE(IFolderChangeWatch, MakeSystemInterfaceId(0x08, 0x04))
    // 1 when the contents changed since the last ReloadItems or the last call.
    virtual HRESULT HasChanged(Int32* changed) = 0;
};

struct IFolderActions : IUnknown {
    KELBRA_INTERFACE(IFolderActions, MakeSystemInterfaceId(0x08, 0x06))
    virtual HRESULT CreateSubfolder(const wchar_t* name, IProgressSink* progress) = 0;
    virtual HRESULT CreateEmptyFile(const wchar_t* name, IProgressSink* progress) = 0;
    virtual HRESULT RenameItem(UInt32 index, const wchar_t* newName, IProgressSink* progress) = 0;
    virtual HRESULT DeleteItems(const UInt32* indices, UInt32 count, IProgressSink* progress) = 0;
    // `destination` is a folder path ending in '\', or for exactly one item the
    // full target name.
    virtual HRESULT CopyItemsTo(const UInt32* indices, UInt32 count, const wchar_t* destination,
                                IFolderCopyCallback* callback) = 0;
    virtual HRESULT MoveItemsTo(const UInt32* indices, UInt32 count, const wchar_t* destination,
                                IFolderCopyCallback* callback) = 0;
    // Adds the named items of `sourceFolder` (ending in '\') to this folder.
    virtual HRESULT CopyItemsFrom(const wchar_t* sourceFolder, const wchar_t* const* names, UInt32 count,
                                  IProgressSink* progress) = 0;
    virtual HRESULT SetItemProperty(UInt32 index, PROPID id, const PROPVARIANT* value, IProgressSink* progress) = 0;
};

struct IFolderIcons : IUnknown {
    KELBRA_INTERFACE(IFolderIcons, MakeSystemInterfaceId(0x08, 0x07))
    // An index into the system image list; a value that is not positive means no icon.
    virtual HRESULT GetIconIndex(UInt32 index, Int32* icon) = 0;
};

struct IFolderItemSize : IUnknown {
    KELBRA_INTERFACE(IFolderItemSize, MakeSystemInterfaceId(0x08, 0x08))
    // VT_UI8: a file's size, or a folder's with everything inside it.
    virtual HRESULT GetItemTotalSize(UInt32 index, PROPVARIANT* value, IProgressSink* progress) = 0;
};

struct IFolderDuplicate : IUnknown {
    KELBRA_INTERFACE(IFolderDuplicate, MakeSystemInterfaceId(0x08, 0x09))
    virtual HRESULT Duplicate(IVirtualFolder** folder) = 0;
};

struct IFolderFlatView : IUnknown {
    KELBRA_INTERFACE(IFolderFlatView, MakeSystemInterfaceId(0x08, 0x0A))
    // The column count changes at once, the items at the next ReloadItems.
    virtual HRESULT SetFlatView(Int32 on) = 0;
};

// Created by a folder plug-in library's Instanstiate: opens a file as a folder.
// The callback is the IOpenProgress of an open callback that also answers
// IOpenVolumes, IOpenSubArchiveName, IProgressSink and IPasswordSource.
struct IFolderOpener : IUnknown {
    KELBRA_INTERFACE(IFolderOpener, MakeSystemInterfaceId(0x09, 0x00))
    virtual HRESULT OpenFolderFile(const wchar_t* path, IVirtualFolder** folder, IOpenProgress* callback) = 0;
    // The same for an archive given as a stream; `name` is its file name (the
    // extension chooses the format first). A folder opened this way cannot be
    // changed: there is no file to rewrite.
    virtual HRESULT OpenFolderStream(ISeekReadStream* stream, const wchar_t* name, IVirtualFolder** folder,
                                     IOpenProgress* callback) = 0;
};
