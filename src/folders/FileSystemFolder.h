// CFileSystemFolder: one folder of the device's file system as a virtual
// folder. It lists the folder's entries (and, in flat view, everything below
// them), watches the folder for changes, creates, renames and deletes items,
// copies and moves them (FileSystemCopy.h), sizes folders and keeps the item
// comments of the folder's comment file.
//
// The path always ends in '\' ("\" for the device root). An item's full path
// is path + relative prefix + name, the prefix being empty outside flat view.
#pragma once

#include "core/RecordList.h"
#include "core/RefCountedObject.h"
#include "folders/DirectoryEntry.h"
#include "folders/FolderComments.h"
#include "folders/FolderInterfaces.h"
#include "platform/base/ComPtr.h"

class CFileSystemFolder final : public IVirtualFolder,
                                public IFolderColumns,
                                public IFolderKind,
                                public IFolderLocation,
                                public IFolderChangeWatch,
                                public IFolderActions,
                                public IFolderIcons,
                                public IFolderItemSize,
                                public IFolderDuplicate,
                                public IFolderFlatView,
                                public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IVirtualFolder, IFolderColumns, IFolderKind, IFolderLocation, IFolderChangeWatch,
                        IFolderActions, IFolderIcons, IFolderItemSize, IFolderDuplicate, IFolderFlatView)
public:
    CFileSystemFolder();
    ~CFileSystemFolder() override;

    // Takes `parent` (may be null; held with a reference) and the path (ending
    // in '\'), and starts watching the folder. Fails with the platform's error
    // when the folder can neither be watched nor listed.
    HRESULT Start(CWideString const& path, IVirtualFolder* parent);

    CWideString const& Path() const { return m_path; }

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
    // IFolderKind, IFolderLocation, IFolderChangeWatch
    HRESULT GetKindId(BSTR* kind) override;
    HRESULT GetLocation(BSTR* path) override;
    HRESULT HasChanged(Int32* changed) override;
    // IFolderActions
    HRESULT CreateSubfolder(const wchar_t* name, IProgressSink* progress) override;
    HRESULT CreateEmptyFile(const wchar_t* name, IProgressSink* progress) override;
    HRESULT RenameItem(UInt32 index, const wchar_t* newName, IProgressSink* progress) override;
    HRESULT DeleteItems(const UInt32* indices, UInt32 count, IProgressSink* progress) override;
    HRESULT CopyItemsTo(const UInt32* indices, UInt32 count, const wchar_t* destination,
                        IFolderCopyCallback* callback) override;
    HRESULT MoveItemsTo(const UInt32* indices, UInt32 count, const wchar_t* destination,
                        IFolderCopyCallback* callback) override;
    HRESULT CopyItemsFrom(const wchar_t* sourceFolder, const wchar_t* const* names, UInt32 count,
                          IProgressSink* progress) override;
    HRESULT SetItemProperty(UInt32 index, PROPID id, const PROPVARIANT* value, IProgressSink* progress) override;
    // IFolderIcons, IFolderItemSize, IFolderDuplicate, IFolderFlatView
    HRESULT GetIconIndex(UInt32 index, Int32* icon) override;
    HRESULT GetItemTotalSize(UInt32 index, PROPVARIANT* value, IProgressSink* progress) override;
    HRESULT Duplicate(IVirtualFolder** folder) override;
    HRESULT SetFlatView(Int32 on) override;

private:
    HRESULT CopyOrMove(const UInt32* indices, UInt32 count, const wchar_t* destination,
                       IFolderCopyCallback* callback, bool move);
    void ReadLevel(CDirectoryEntry& folder, CWideString const& path);
    void AddItems(CDirectoryEntry& folder);
    // The entry's folder path relative to this folder ("a\b\"), empty at the top.
    static CWideString RelativePrefix(CDirectoryEntry const& entry);
    CWideString FullItemPath(CDirectoryEntry const& entry) const;
    CWideString AbsoluteName(const wchar_t* name) const;
    CDirectoryEntry const* Item(UInt32 index) const;
    void CloseChangeHandle();

    CWideString m_path;
    CDirectoryEntry m_root;
    CRecordList<CDirectoryEntry*> m_items;
    CComPtr<IVirtualFolder> m_parent;
    CFolderComments m_comments;
    bool m_commentsLoaded { false };
    HANDLE m_changeHandle;
    bool m_flatView { false };
};

// A new file-system folder on `path` (ending in '\'), with one reference for
// the caller; the platform's error when it cannot be started.
HRESULT CreateFileSystemFolder(CWideString const& path, IVirtualFolder* parent, IVirtualFolder** folder);

// Total size of every file below `path` (without final '\'), never walking
// into a link. Each folder visited first calls SetCompleted(null) on
// `progress` (may be null); a non-zero answer stops and is returned.
HRESULT SumFolderSize(CWideString const& path, IProgressSink* progress, UInt64& size);
