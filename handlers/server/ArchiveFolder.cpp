// The archive folder's answers: listing from the tree, copying out through
// the reader, and changes through a rewrite of the archive.
#include "handlers/server/ArchiveFolder.h"

#include "engine/FileSystemHelpers.h"
#include "engine/UpdatePair.h"
#include "folders/FolderResults.h"
#include "handlers/server/FolderExtractCallback.h"
#include "handlers/server/ServerCallbacks.h"
#include "platform/base/FileNameIdentity.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/TimeApi.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// What a failed check of the archive's data comes back as.
constexpr HRESULT kArchiveDataError = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// A name for a new or renamed item: one level, nothing that walks elsewhere.
bool IsValidItemName(CWideString const& name)
{
    // The name must be non-empty and hold no separator of either kind, and it must not be "." or
    // "..". A new or renamed item therefore stays a direct child of this folder.
    return !name.IsEmpty() && name.Find(L'\\') < 0 && name.Find(L'/') < 0 && name != L"." && name != L"..";
}

// A backslash is added only between a non-empty prefix and the name, and only when one is not
// already there: "" and "a" give "a", while "x" or "x\" with "a" give "x\a".
CWideString Joined(CWideString const& prefix, CWideString const& name)
{
    CWideString path = prefix;
    if (!path.IsEmpty() && path.Back() != L'\\')
        path += L'\\';
    path += name;
    return path;
}

// The path of `node` relative to `top` (whose own name is replaced by `topName`).
CWideString RelativeTo(CArchiveNode const& node, CArchiveNode const& top, CWideString const& topName)
{
    // The recursion climbs parent links until it reaches `top`, so `node` must lie at or below it.
    // For example, with top "docs" renamed to "d2", the node docs\img\a.png gives "d2\img\a.png".
    if (&node == &top)
        return topName;
    return Joined(RelativeTo(*node.m_parent, top, topName), node.m_name);
}

void CollectTargets(CArchiveNode const& node, CArchiveNode const& top, CWideString const& topName,
                    std::map<UInt32, CExtractTarget>& targets)
{
    // An implied folder has no archive entry of its own, so it gets no target, but its children
    // are still walked.
    if (node.m_archiveIndex != kImpliedFolder) {
        // Targets are keyed by archive index, so an item reached through two selected nodes is
        // extracted once, under the path written last.
        CExtractTarget& target = targets[static_cast<UInt32>(node.m_archiveIndex)];
        target.m_relativePath = RelativeTo(node, top, topName);
        target.m_archivePath = node.Path();
        target.m_isFolder = node.m_isFolder;
    }
    for (auto const& child : node.m_children)
        CollectTargets(*child, top, topName, targets);
}

void CollectRenames(CArchiveNode const& node, CArchiveNode const& top, CWideString const& newTopPath,
                    std::map<UInt32, CWideString>& renames)
{
    // Only real entries get a new path; an implied folder is renamed implicitly through its
    // children.
    if (node.m_archiveIndex != kImpliedFolder)
        renames[static_cast<UInt32>(node.m_archiveIndex)] = RelativeTo(node, top, newTopPath);
    for (auto const& child : node.m_children)
        CollectRenames(*child, top, newTopPath, renames);
}

// Appends the archive indices of `node` and below that arrived whole; a
// folder counts only when everything inside it did. True when all did.
bool CollectArrived(CArchiveNode const& node, std::set<UInt32> const& done, std::vector<UInt32>& arrived)
{
    // The recursive call is evaluated before `&& whole`, so every child is visited even after one
    // has failed. For example, folder 5 with children 6 and 7, and done = {5, 6}, appends only 6
    // and returns false.
    bool whole = node.m_archiveIndex == kImpliedFolder || done.count(static_cast<UInt32>(node.m_archiveIndex)) > 0;
    for (auto const& child : node.m_children)
        whole = CollectArrived(*child, done, arrived) && whole;
    if (whole && node.m_archiveIndex != kImpliedFolder)
        arrived.push_back(static_cast<UInt32>(node.m_archiveIndex));
    return whole;
}

}

CArchiveFolder::CArchiveFolder(std::shared_ptr<CArchiveState> state, CWideStringList parts)
    : m_state(std::move(state)), m_parts(std::move(parts))
{
}

// Each part is followed by a backslash, so the root gives "" and the folder a\b gives "a\b\".
CWideString CArchiveFolder::FolderPrefix() const
{
    CWideString prefix;
    for (CWideString const& part : m_parts) {
        prefix += part;
        prefix += L'\\';
    }
    return prefix;
}

HRESULT CArchiveFolder::ReloadItems()
{
    return FolderGuarded([&]() -> HRESULT {
        // Clearing the flag lets HasChanged report a later change again.
        m_changeReported = false;
        // The tree is taken even when the refresh fails, so the listing matches whatever state
        // remains, and the refresh result is returned afterwards.
        HRESULT const refreshed = m_state->RefreshIfChanged();
        m_tree = m_state->Tree();
        m_items.clear();
        m_columns.clear();
        for (int column = 0; column < kArchiveColumnCount; ++column) {
            if (m_tree->HasColumn(column))
                m_columns.push_back(column);
        }
        // When the folder no longer exists in the tree, the listing stays empty instead of
        // failing.
        if (CArchiveNode* folder = m_tree->FindFolder(m_parts)) {
            for (auto const& child : folder->m_children)
                m_items.push_back(child.get());
        }
        return refreshed;
    });
}

CArchiveNode* CArchiveFolder::Item(UInt32 index) const
{
    // Every index-based method goes through this check, so an out-of-range index becomes nullptr
    // and then E_INVALIDARG.
    return index < m_items.size() ? m_items[index] : nullptr;
}

HRESULT CArchiveFolder::GetItemCount(UInt32* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<UInt32>(m_items.size());
    return S_OK;
}

HRESULT CArchiveFolder::GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value)
{
    return FolderGuarded([&]() -> HRESULT {
        CArchiveNode const* node = Item(index);
        if (!node)
            return E_INVALIDARG;
        CPropValue result;
        switch (id) {
        case kpidName:
            result = node->m_name;
            break;
        case kpidIsFolder:
            result = node->m_isFolder;
            break;
        case kpidPath:
            result = node->Path();
            break;
        case kpidSize:
        case kpidPackedSize:
            // A folder shows the totals over its contents, while a file reads columns 1 and 2 of
            // its stored values.
            if (node->m_isFolder)
                result = id == kpidSize ? node->m_totalSize : node->m_totalPackedSize;
            else
                result = node->m_values[id == kpidSize ? 1 : 2];
            break;
        default:
            // Any other property is looked up by column, starting at 1. A property no column
            // carries stays empty, which ReturnValue passes on as an empty value.
            for (int column = 1; column < kArchiveColumnCount; ++column) {
                if (kArchiveColumns[column].m_property == id)
                    result = node->m_values[column];
            }
            break;
        }
        return ReturnValue(result, value);
    });
}

HRESULT CArchiveFolder::NewFolder(CWideStringList parts, IVirtualFolder** folder) const
{
    auto* created = new CArchiveFolder(m_state, std::move(parts));
    // The reference is taken before ReloadItems, so the Release on failure destroys the object. On
    // success that reference is handed to the caller.
    created->AddRef();
    HRESULT const result = created->ReloadItems();
    if (FAILED(result)) {
        created->Release();
        return result;
    }
    *folder = created;
    return S_OK;
}

HRESULT CArchiveFolder::OpenChildByName(const wchar_t* name, IVirtualFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    return FolderGuarded([&]() -> HRESULT {
        CWideStringList names;
        SplitArchivePath(CWideString(name), names);
        CArchiveNode* node = m_tree ? m_tree->FindFolder(m_parts) : nullptr;
        CWideStringList parts = m_parts;
        for (CWideString const& part : names) {
            // Every part must name an existing folder. The new path takes the node's own stored
            // name rather than the spelling given in `name`.
            node = node ? node->FindChild(part) : nullptr;
            if (!node || !node->m_isFolder)
                return E_INVALIDARG;
            parts.Add(node->m_name);
        }
        return NewFolder(std::move(parts), folder);
    });
}

HRESULT CArchiveFolder::OpenChildByIndex(UInt32 index, IVirtualFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    return FolderGuarded([&]() -> HRESULT {
        CArchiveNode const* node = Item(index);
        if (!node || !node->m_isFolder)
            return E_INVALIDARG;
        CWideStringList parts = m_parts;
        parts.Add(node->m_name);
        return NewFolder(std::move(parts), folder);
    });
}

HRESULT CArchiveFolder::OpenParent(IVirtualFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    // At the root there is no parent: the call succeeds and leaves `*folder` null.
    if (m_parts.IsEmpty())
        return S_OK;
    return FolderGuarded([&] {
        CWideStringList parts = m_parts;
        parts.Delete(parts.Count() - 1);
        return NewFolder(std::move(parts), folder);
    });
}

HRESULT CArchiveFolder::GetFolderName(BSTR*)
{
    return E_NOTIMPL;
}

HRESULT CArchiveFolder::GetColumnCount(UInt32* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<UInt32>(m_columns.size());
    return S_OK;
}

HRESULT CArchiveFolder::GetColumnInfo(UInt32 index, BSTR* name, PROPID* id, VARTYPE* type)
{
    if (index >= m_columns.size())
        return E_INVALIDARG;
    CArchiveColumn const& column = kArchiveColumns[m_columns[index]];
    return ReturnColumnInfo(column.m_property, column.m_type, name, id, type);
}

HRESULT CArchiveFolder::GetKindId(BSTR* kind)
{
    return FolderGuarded([&] { return ReturnText(m_state->FormatName(), kind); });
}

HRESULT CArchiveFolder::GetLocation(BSTR* path)
{
    return FolderGuarded([&] { return ReturnText(FolderPrefix(), path); });
}

HRESULT CArchiveFolder::HasChanged(Int32* changed)
{
    if (!changed)
        return E_POINTER;
    return FolderGuarded([&] {
        *changed = 0;
        // A change is reported only once per load. After that it stays quiet until ReloadItems
        // clears the flag.
        if (!m_changeReported && (m_state->FileChanged() || !IsCurrent())) {
            m_changeReported = true;
            *changed = 1;
        }
        return S_OK;
    });
}

void CArchiveFolder::KeepAllExcept(std::vector<UInt32> const& removed, CArchiveChange& change) const
{
    for (UInt32 index = 0; index < m_tree->ItemCount(); ++index) {
        // `removed` must be sorted for the binary search. Each kept item goes into the change with
        // its old path.
        if (!std::binary_search(removed.begin(), removed.end(), index))
            change.m_kept.push_back({ index, false, CWideString() });
    }
}

HRESULT CArchiveFolder::ApplyChange(CArchiveChange const& change, IProgressSink* progress)
{
    HRESULT const result = m_state->Apply(change, progress);
    // The folder is reloaded even after a failed apply, so the listing matches the archive as it
    // now is. The apply's error takes precedence over the reload's.
    HRESULT const reloaded = ReloadItems();
    return result != S_OK ? result : reloaded;
}

HRESULT CArchiveFolder::CreateSubfolder(const wchar_t* name, IProgressSink* progress)
{
    return FolderGuarded([&]() -> HRESULT {
        CWideString const folderName(name);
        if (!IsValidItemName(folderName))
            return E_INVALIDARG;
        // A change is built from the tree, so a tree that no longer matches the archive file is
        // refused rather than written back.
        if (!IsCurrent())
            return E_FAIL;
        CArchiveNode* folder = m_tree->FindFolder(m_parts);
        if (!folder)
            return E_FAIL;
        if (folder->FindChild(folderName))
            return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
        CArchiveChange change;
        KeepAllExcept({}, change);
        CDiskItem& item = change.m_added.AddNew();
        item.m_attributes = FILE_ATTRIBUTE_DIRECTORY;
        // The creation, write and access times all get the same current time.
        GetSystemTimeAsFileTime(&item.m_lastWriteTime);
        item.m_creationTime = item.m_lastWriteTime;
        item.m_lastAccessTime = item.m_lastWriteTime;
        item.m_name = FolderPrefix() + folderName;
        return ApplyChange(change, progress);
    });
}

HRESULT CArchiveFolder::CreateEmptyFile(const wchar_t*, IProgressSink*)
{
    return E_NOTIMPL;
}

HRESULT CArchiveFolder::RenameItem(UInt32 index, const wchar_t* newName, IProgressSink* progress)
{
    return FolderGuarded([&]() -> HRESULT {
        CArchiveNode* node = Item(index);
        if (!node)
            return E_INVALIDARG;
        CWideString const name(newName);
        if (!IsValidItemName(name))
            return E_INVALIDARG;
        if (!IsCurrent())
            return E_FAIL;
        // The same name is a successful no-op, and no rewrite happens.
        if (name == node->m_name)
            return S_OK;
        CArchiveNode* sibling = node->m_parent->FindChild(name);
        if (sibling && sibling != node)
            return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
        std::map<UInt32, CWideString> renames;
        // Every entry below the node gets a path under the new top path. For example, in folder
        // "a\", renaming "b" to "c" turns a\b\x into a\c\x.
        CollectRenames(*node, *node, FolderPrefix() + name, renames);
        CArchiveChange change;
        // Every archive item is listed in index order, and only the collected ones carry a new
        // path.
        for (UInt32 item = 0; item < m_tree->ItemCount(); ++item) {
            auto const found = renames.find(item);
            if (found == renames.end())
                change.m_kept.push_back({ item, false, CWideString() });
            else
                change.m_kept.push_back({ item, true, found->second });
        }
        return ApplyChange(change, progress);
    });
}

HRESULT CArchiveFolder::DeleteItems(const UInt32* indices, UInt32 count, IProgressSink* progress)
{
    return FolderGuarded([&]() -> HRESULT {
        if (count == 0)
            return S_OK;
        if (!indices)
            return E_POINTER;
        if (!IsCurrent())
            return E_FAIL;
        std::vector<UInt32> removed;
        for (UInt32 i = 0; i < count; ++i) {
            CArchiveNode const* node = Item(indices[i]);
            if (!node)
                return E_INVALIDARG;
            // A selected folder contributes itself and everything below it.
            node->CollectIndices(removed);
        }
        // Sorting prepares `removed` for the binary search in KeepAllExcept; an index collected
        // twice does no harm there.
        std::sort(removed.begin(), removed.end());
        CArchiveChange change;
        KeepAllExcept(removed, change);
        return ApplyChange(change, progress);
    });
}

HRESULT CArchiveFolder::CopyOut(const UInt32* indices, UInt32 count, const wchar_t* destination,
                                IFolderCopyCallback* callback, std::vector<UInt32>* moved)
{
    if (count == 0)
        return S_OK;
    if (!indices || !callback || !destination)
        return E_POINTER;
    CWideString const target(destination);
    if (target.IsEmpty())
        return E_INVALIDARG;
    bool const intoFolder = target.Back() == L'\\';
    if (!intoFolder && count > 1)
        return E_INVALIDARG;
    if (!IsCurrent())
        return E_FAIL;
    // Without a final backslash the one item goes in under the name given.
    int const separator = target.ReverseFind(L'\\');
    // For "C:\out\x.txt" the folder is "C:\out\" and the item is written as "x.txt". A target with
    // no backslash at all gives an empty folder and is refused.
    CWideString const folder = intoFolder ? target : target.Left(separator + 1);
    if (folder.IsEmpty())
        return E_INVALIDARG;

    std::map<UInt32, CExtractTarget> targets;
    std::vector<CArchiveNode const*> selectedNodes;
    for (UInt32 i = 0; i < count; ++i) {
        CArchiveNode const* node = Item(indices[i]);
        if (!node)
            return E_INVALIDARG;
        CWideString const topName = intoFolder ? node->m_name : target.Mid(separator + 1);
        CollectTargets(*node, *node, topName, targets);
        selectedNodes.push_back(node);
    }
    // The destination folder chain is created before anything is extracted.
    if (!CreateFolderChain(folder))
        return LastErrorResultOr(E_FAIL);
    std::vector<UInt32> selected;
    for (auto const& [index, item] : targets)
        selected.push_back(index);
    // A selection of implied folders with no real entries below them leaves nothing to extract.
    if (selected.empty())
        return S_OK;
    IArchiveReader* reader = m_state->Link().InnermostReader();
    CComPtr<CFolderExtractCallback> extract(new CFolderExtractCallback(reader, folder, std::move(targets), callback));
    // One call for the whole selection: a solid archive is decoded once.
    // The reader sets the total of what it will decode.
    HRESULT extracted = reader->Extract(selected.data(), static_cast<UInt32>(selected.size()), 0, extract);
    // The packed stream around a tar is read on to its end, so that its check
    // (gzip CRC and length, bzip2 stream CRC) covers what was copied out.
    if (extracted == S_OK)
        extracted = m_state->Link().ReadOuterToEnd();
    if (extracted != S_OK) {
        // On any failure, files left half-written are discarded by the extract callback.
        extract->DiscardUnfinished();
        // Damage outside any one item (a cut header, a failed check of the
        // packed stream) is the archive's.
        if (extracted == kArchiveDataError)
            RINOK(callback->ReportMessage((L"data error in '" + m_state->Path() + L"'").Ptr()));
        return extracted;
    }
    if (auto const proven = extract->ProvenPassword())
        m_state->RememberPassword(*proven);
    if (moved) {
        // Moved items are collected only for a move, and only those that arrived whole.
        for (CArchiveNode const* node : selectedNodes)
            CollectArrived(*node, extract->Done(), *moved);
    }
    if (extract->FailedCount() > 0)
        return extract->OnlyEncryptedFailed() ? HRESULT_FROM_WIN32(kInvalidPasswordError) : E_FAIL;
    return S_OK;
}

HRESULT CArchiveFolder::CopyItemsTo(const UInt32* indices, UInt32 count, const wchar_t* destination,
                                    IFolderCopyCallback* callback)
{
    return FolderGuarded([&] { return CopyOut(indices, count, destination, callback, nullptr); });
}

HRESULT CArchiveFolder::MoveItemsTo(const UInt32* indices, UInt32 count, const wchar_t* destination,
                                    IFolderCopyCallback* callback)
{
    return FolderGuarded([&]() -> HRESULT {
        // Refused before anything is copied: a move that cannot take the items
        // out of the archive must not leave copies behind.
        if (count > 0 && !m_state->CanRewrite())
            return E_NOTIMPL;
        std::vector<UInt32> moved;
        HRESULT const copied = CopyOut(indices, count, destination, callback, &moved);
        // When nothing arrived whole, the archive is not rewritten, and the copy's result is
        // returned.
        if (moved.empty())
            return copied;
        // What arrived whole leaves the archive; what failed or was skipped stays.
        std::sort(moved.begin(), moved.end());
        CArchiveChange change;
        KeepAllExcept(moved, change);
        RINOK(ApplyChange(change, callback));
        // The copy result is returned after the rewrite, so a partly failed move still reports its
        // failure.
        return copied;
    });
}

HRESULT CArchiveFolder::AddDiskItems(CWideString const& sourceFolder, CWideString const& name,
                                     CWideString const& storedPrefix, CObjectList<CDiskItem>& items) const
{
    CWideString const path = sourceFolder + name;
    CFileFindInfo info;
    if (!FindFile(path, info))
        return LastErrorResultOr(E_FAIL);
    // A folder that is a link is skipped along with everything it leads to.
    if (info.IsFolder() && info.IsLink())
        return S_OK; // never walked into: it leads elsewhere
    CDiskItem& item = items.AddNew();
    item.m_attributes = info.m_attributes;
    item.m_creationTime = info.m_creationTime;
    item.m_lastAccessTime = info.m_lastAccessTime;
    item.m_lastWriteTime = info.m_lastWriteTime;
    // A folder is recorded with size 0, before its children.
    item.m_size = info.IsFolder() ? 0 : info.m_size;
    item.m_name = storedPrefix + info.m_name;
    item.SetFullPath(path);
    if (!info.IsFolder())
        return S_OK;
    CWideString const childFolder = path + L"\\";
    CWideString const childPrefix = item.m_name + L"\\";
    CWideStringList children;
    {
        // Child names are gathered first and the enumerator closes at the end of this block,
        // before the recursion, so only one enumerator is open per level.
        CFolderEnumerator enumerator(childFolder + L"*");
        CFileFindInfo child;
        while (enumerator.Next(child))
            children.Add(child.m_name);
    }
    for (CWideString const& child : children)
        RINOK(AddDiskItems(childFolder, child, childPrefix, items));
    return S_OK;
}

HRESULT CArchiveFolder::CopyItemsFrom(const wchar_t* sourceFolder, const wchar_t* const* names, UInt32 count,
                                      IProgressSink* progress)
{
    return FolderGuarded([&]() -> HRESULT {
        if (count == 0)
            return S_OK;
        if (!sourceFolder || !names)
            return E_POINTER;
        if (!IsCurrent())
            return E_FAIL;
        CWideString source(sourceFolder);
        if (source.IsEmpty() || source.Back() != L'\\')
            source += L'\\';
        CArchiveChange change;
        for (UInt32 i = 0; i < count; ++i) {
            CWideString const name(names[i]);
            if (!IsValidItemName(name))
                return E_INVALIDARG;
            RINOK(AddDiskItems(source, name, FolderPrefix(), change.m_added));
        }
        // A new item takes the place of an archive item of the same name.
        std::vector<CWideString> addedNames;
        for (CDiskItem const& item : change.m_added) {
            // Names are normalised and sorted with the file-name comparison, so the binary search
            // below matches stored paths the same way the file system compares names.
            addedNames.push_back(NormaliseItemName(item.m_name));
        }
        auto const before = [](CWideString const& a, CWideString const& b) { return CompareFileNames(a.View(), b.View()) < 0; };
        std::sort(addedNames.begin(), addedNames.end(), before);
        std::vector<UInt32> replaced;
        for (UInt32 index = 0; index < m_tree->ItemCount(); ++index) {
            CWideString const stored = NormaliseItemName(m_tree->StoredPath(index));
            // A stored item whose normalised path equals an added name is dropped, and the disk
            // item takes its place in the rewritten archive.
            if (std::binary_search(addedNames.begin(), addedNames.end(), stored, before))
                replaced.push_back(index);
        }
        KeepAllExcept(replaced, change);
        return ApplyChange(change, progress);
    });
}

HRESULT CArchiveFolder::SetItemProperty(UInt32, PROPID id, const PROPVARIANT* value, IProgressSink*)
{
    // Only the kpidMethod case is honoured; every other property is not supported.
    if (!value)
        return E_POINTER;
    // Property 22 with a truth value is the choice to encrypt the archive's
    // headers when it is next written with a password. It concerns the whole
    // archive, so the index does not matter (it is 0 even in an empty folder).
    if (id == kpidMethod) {
        // Only a real boolean is accepted; any other tag is refused without changing the setting.
        if (value->vt != VT_BOOL)
            return E_INVALIDARG;
        m_state->Protection().m_encryptHeaders = value->boolVal != VARIANT_FALSE;
        return S_OK;
    }
    return E_NOTIMPL;
}

HRESULT CArchiveFolder::GetIconIndex(UInt32 index, Int32* icon)
{
    if (!icon)
        return E_POINTER;
    return FolderGuarded([&]() -> HRESULT {
        CArchiveNode const* node = Item(index);
        if (!node)
            return E_INVALIDARG;
        // Nothing is on disk: the name and attributes choose. The high half
        // of an archive's attributes is a POSIX mode, not flags.
        CPropValue const& stored = node->m_values[kAttributesColumn];
        // Only the low 16 bits are used as attribute flags. A value of any other tag counts as no
        // attributes, and a folder gets the directory flag added.
        DWORD attributes = stored.vt == VT_UI4 ? (stored.ulVal & 0xFFFF) : 0;
        if (node->m_isFolder)
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
        return ReturnSystemIcon(node->m_name, attributes, icon);
    });
}

HRESULT CArchiveFolder::GetItemTotalSize(UInt32 index, PROPVARIANT* value, IProgressSink*)
{
    return FolderGuarded([&]() -> HRESULT {
        CArchiveNode const* node = Item(index);
        if (!node)
            return E_INVALIDARG;
        CPropValue result;
        // The total size is returned for files and folders alike.
        result = node->m_totalSize;
        return ReturnValue(result, value);
    });
}

HRESULT CArchiveFolder::Duplicate(IVirtualFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    // A new folder object opens at the same path and shares the same archive state.
    return FolderGuarded([&] { return NewFolder(m_parts, folder); });
}
