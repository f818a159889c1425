// CArchiveFolder: one folder inside an archive as a virtual folder. Several
// folder objects share the archive (CArchiveState); each remembers its place
// as the names of the folders above it, so that it finds itself again after
// a change rewrote the archive. Copying out extracts; copying in, deleting,
// renaming and new folders rewrite the archive; moving out copies, then
// deletes what arrived whole.
#pragma once

#include "core/RefCountedObject.h"
#include "folders/FolderInterfaces.h"
#include "handlers/server/ArchiveState.h"

#include <memory>
#include <vector>

class CArchiveFolder final : public IVirtualFolder,
                             public IFolderColumns,
                             public IFolderKind,
                             public IFolderLocation,
                             public IFolderChangeWatch,
                             public IFolderActions,
                             public IFolderIcons,
                             public IFolderItemSize,
                             public IFolderDuplicate,
                             public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IVirtualFolder, IFolderColumns, IFolderKind, IFolderLocation, IFolderChangeWatch,
                        IFolderActions, IFolderIcons, IFolderItemSize, IFolderDuplicate)
public:
    CArchiveFolder(std::shared_ptr<CArchiveState> state, CWideStringList parts);

    HRESULT ReloadItems() override;
    HRESULT GetItemCount(UInt32* count) override;
    HRESULT GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value) override;
    HRESULT OpenChildByName(const wchar_t* name, IVirtualFolder** folder) override;
    HRESULT OpenChildByIndex(UInt32 index, IVirtualFolder** folder) override;
    HRESULT OpenParent(IVirtualFolder** folder) override;
    HRESULT GetFolderName(BSTR* name) override;
    HRESULT GetColumnCount(UInt32* count) override;
    HRESULT GetColumnInfo(UInt32 index, BSTR* name, PROPID* id, VARTYPE* type) override;
    HRESULT GetKindId(BSTR* kind) override;
    HRESULT GetLocation(BSTR* path) override;
    HRESULT HasChanged(Int32* changed) override;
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
    HRESULT GetIconIndex(UInt32 index, Int32* icon) override;
    HRESULT GetItemTotalSize(UInt32 index, PROPVARIANT* value, IProgressSink* progress) override;
    HRESULT Duplicate(IVirtualFolder** folder) override;

private:
    CArchiveNode* Item(UInt32 index) const;
    // The items are from the archive as it is now (no change since listing).
    bool IsCurrent() const { return m_tree && m_tree == m_state->Tree(); }
    CWideString FolderPrefix() const; // "a\b\" or empty
    HRESULT NewFolder(CWideStringList parts, IVirtualFolder** folder) const;
    HRESULT ApplyChange(CArchiveChange const& change, IProgressSink* progress);
    // Copies the items out; `moved` receives the archive indices that arrived
    // whole, for a move to delete.
    HRESULT CopyOut(const UInt32* indices, UInt32 count, const wchar_t* destination, IFolderCopyCallback* callback,
                    std::vector<UInt32>* moved);
    // Every archive item except those in `removed` (sorted), as kept items.
    void KeepAllExcept(std::vector<UInt32> const& removed, CArchiveChange& change) const;
    HRESULT AddDiskItems(CWideString const& sourceFolder, CWideString const& name, CWideString const& storedPrefix,
                         CObjectList<CDiskItem>& items) const;

    std::shared_ptr<CArchiveState> m_state;
    CWideStringList m_parts;
    std::shared_ptr<CArchiveTree> m_tree;
    std::vector<CArchiveNode*> m_items;
    std::vector<int> m_columns; // indices into kArchiveColumns
    bool m_changeReported { false };
};
