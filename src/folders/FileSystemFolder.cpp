// The file-system folder: listing, properties, navigation, change watching,
// creating, renaming, deleting, sizes, icons and comments. Copy and move are
// in FileSystemCopy.cpp.
#include "folders/FileSystemFolder.h"

#include "engine/FileSystemHelpers.h"
#include "folders/FileSystemCopy.h"
#include "folders/FolderResults.h"
#include "platform/system/ChangeNotification.h"
#include "platform/system/FileSystemApi.h"
#include "platform/system/FindApi.h"
#include "platform/base/Win32Errors.h"

namespace {

// Characters trimmed from the comment key that SetItemProperty builds from an item's name.
constexpr const wchar_t* kTrimmed = L" \n\t";
// What the change handle watches: names of files and folders, attributes,
// size and last write.
constexpr DWORD kChangeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME
    | FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

// One column: the property it shows and the variant type its values have.
struct CColumn {
    PROPID m_property;
    VARTYPE m_type;
};

// The columns in order; the last one is shown in flat view only.
constexpr CColumn kColumns[] = {
    { kpidName, VT_BSTR },
    { kpidSize, VT_UI8 },
    { kpidWriteTime, VT_FILETIME },
    { kpidCreationTime, VT_FILETIME },
    { kpidAccessTime, VT_FILETIME },
    { kpidAttributes, VT_UI4 },
    { kpidPackedSize, VT_UI8 },
    { kpidComment, VT_BSTR },
    { kpidPathPrefix, VT_BSTR },
};
// Nine columns in flat view, and eight in plain view, which drops kpidPathPrefix from the end of
// the table.
constexpr UInt32 kFlatColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);
constexpr UInt32 kPlainColumnCount = kFlatColumnCount - 1;

}

// INVALID_HANDLE_VALUE marks "not watching"; CloseChangeHandle and HasChanged both test for it.
CFileSystemFolder::CFileSystemFolder() : m_changeHandle(INVALID_HANDLE_VALUE) {}

CFileSystemFolder::~CFileSystemFolder()
{
    CloseChangeHandle();
}

// Resets the handle after closing it, so a second call, or a later Start, does not close the same
// handle again.
void CFileSystemFolder::CloseChangeHandle()
{
    if (m_changeHandle != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(m_changeHandle);
    m_changeHandle = INVALID_HANDLE_VALUE;
}

// A folder that cannot be watched still starts if a search for its entries finds at least one. The
// error from the watch is captured before FindFile runs because FindFile may overwrite the last
// error.
HRESULT CFileSystemFolder::Start(CWideString const& path, IVirtualFolder* parent)
{
    return FolderGuarded([&]() -> HRESULT {
        m_parent = parent;
        m_path = path;
        CloseChangeHandle();
        m_changeHandle = FindFirstChangeNotification(m_path.Ptr(), FALSE, kChangeFilter);
        if (m_changeHandle != INVALID_HANDLE_VALUE)
            return S_OK;
        HRESULT const error = LastErrorResultOr(E_FAIL);
        CWideString pattern = m_path;
        pattern += L'*';
        CFileFindInfo info;
        if (FindFile(pattern, info))
            return S_OK;
        return error;
    });
}

// HasChanged is called first so the change signals already pending are drained, and the fresh
// listing does not report itself as changed. m_items holds pointers into m_root's tree, so it is
// emptied before that tree is cleared. Clearing m_commentsLoaded makes the next comment query read
// the comment file again.
HRESULT CFileSystemFolder::ReloadItems()
{
    return FolderGuarded([&] {
        Int32 changed = 0;
        HasChanged(&changed);
        m_items.Clear();
        m_root.m_children.Clear();
        ReadLevel(m_root, m_path);
        AddItems(m_root);
        m_commentsLoaded = false;
        return S_OK;
    });
}

// Appends every entry except "." and ".." under `folder`, each pointing back to it. In flat view
// it then descends into the children that IsWalkableFolder accepts, after the whole level has been
// added. `path` must end in '\'.
void CFileSystemFolder::ReadLevel(CDirectoryEntry& folder, CWideString const& path)
{
    CWideString pattern = path;
    pattern += L'*';
    CFolderEnumerator enumerator(pattern);
    CFileFindInfo info;
    while (enumerator.Next(info)) {
        if (info.IsDots())
            continue;
        CDirectoryEntry& entry = folder.m_children.AddNew();
        entry.SetFrom(info);
        entry.m_parent = &folder;
    }
    if (!m_flatView)
        return;
    for (auto& child : folder.m_children) {
        if (!child.IsWalkableFolder())
            continue;
        CWideString childPath = path;
        childPath += child.m_name;
        childPath += L'\\';
        ReadLevel(child, childPath);
    }
}

// Lists a level's children first and then, in flat view, each subfolder's contents. For top-level
// entries a, b (folder) and c, with x inside b, the order is a, b, c, x. Folders that ReadLevel
// did not descend into have no children, so recursing into them adds nothing.
void CFileSystemFolder::AddItems(CDirectoryEntry& folder)
{
    for (auto& child : folder.m_children)
        m_items.Add(&child);
    if (!m_flatView)
        return;
    for (auto& child : folder.m_children) {
        if (child.IsFolder())
            AddItems(child);
    }
}

// Walks up from the entry's parent and stops before m_root, which is the only entry without a
// parent, so the root name never appears. For an entry in m_root→a→b, the loop sees b and then a,
// and the prefix grows from "b\" to "a\b\".
CWideString CFileSystemFolder::RelativePrefix(CDirectoryEntry const& entry)
{
    CWideString prefix;
    for (CDirectoryEntry const* folder = entry.m_parent; folder && folder->m_parent; folder = folder->m_parent) {
        CWideString level = folder->m_name;
        level += L'\\';
        level += prefix;
        prefix = level;
    }
    return prefix;
}

CWideString CFileSystemFolder::FullItemPath(CDirectoryEntry const& entry) const
{
    CWideString path = m_path;
    path += RelativePrefix(entry);
    path += entry.m_name;
    return path;
}

// A name that starts with '\', or that has ':' as its second character (as in "C:..."), is taken
// as already absolute. Any other name is appended to the folder path, so "x" becomes m_path + "x".
CWideString CFileSystemFolder::AbsoluteName(const wchar_t* name) const
{
    CWideString text(name);
    if ((text.Length() > 0 && text[0] == L'\\') || (text.Length() > 1 && text[1] == L':'))
        return text;
    CWideString path = m_path;
    path += text;
    return path;
}

// Returns null for an index past the list; the callers turn that into E_INVALIDARG.
CDirectoryEntry const* CFileSystemFolder::Item(UInt32 index) const
{
    if (index >= static_cast<UInt32>(m_items.Count()))
        return nullptr;
    return m_items[static_cast<int>(index)];
}

HRESULT CFileSystemFolder::GetItemCount(UInt32* count)
{
    if (!count)
        return E_POINTER;
    *count = static_cast<UInt32>(m_items.Count());
    return S_OK;
}

HRESULT CFileSystemFolder::GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value)
{
    return FolderGuarded([&]() -> HRESULT {
        // Any id not handled below leaves `result` empty, as kpidPackedSize does when the packed
        // size is unknown and kpidPathPrefix does outside flat view.
        CDirectoryEntry const* entry = Item(index);
        if (!entry)
            return E_INVALIDARG;
        CPropValue result;
        switch (id) {
        case kpidName:
            result = entry->m_name;
            break;
        case kpidIsFolder:
            result = entry->IsFolder();
            break;
        case kpidSize:
            result = entry->m_size;
            break;
        case kpidWriteTime:
            result = entry->m_writeTime;
            break;
        case kpidCreationTime:
            result = entry->m_creationTime;
            break;
        case kpidAccessTime:
            result = entry->m_accessTime;
            break;
        case kpidAttributes:
            result = static_cast<UInt32>(entry->m_attributes);
            break;
        case kpidPackedSize:
            if (entry->m_packedSizeKnown)
                result = entry->m_packedSize;
            break;
        case kpidComment: {
            // The comment file is read only on the first comment query after a reload or a save.
            if (!m_commentsLoaded) {
                m_commentsLoaded = true;
                m_comments.Load(m_path);
            }
            CWideString name = RelativePrefix(*entry);
            name += entry->m_name;
            if (CWideString const* comment = m_comments.Find(name))
                result = *comment;
            break;
        }
        case kpidPathPrefix:
            if (m_flatView)
                result = RelativePrefix(*entry);
            break;
        default:
            break;
        }
        return ReturnValue(result, value);
    });
}

// No parent is passed, so the new folder's OpenParent works its parent out from the path.
HRESULT CFileSystemFolder::OpenChildByName(const wchar_t* name, IVirtualFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    return FolderGuarded([&] {
        CWideString path = m_path;
        path += name;
        path += L'\\';
        return CreateFileSystemFolder(path, nullptr, folder);
    });
}

HRESULT CFileSystemFolder::OpenChildByIndex(UInt32 index, IVirtualFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    return FolderGuarded([&]() -> HRESULT {
        CDirectoryEntry const* entry = Item(index);
        if (!entry || !entry->IsFolder())
            return E_INVALIDARG;
        CWideString path = FullItemPath(*entry);
        path += L'\\';
        return CreateFileSystemFolder(path, nullptr, folder);
    });
}

// A held parent is returned with an added reference. Otherwise the trailing '\' is dropped and the
// path is cut after the previous '\'. "C:\a\b\" becomes "C:\a\b", the separator is found at 4, and
// the result is "C:\a\". For "\" or "C:\" no separator is left, so the call returns S_OK with
// *folder still null.
HRESULT CFileSystemFolder::OpenParent(IVirtualFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    return FolderGuarded([&]() -> HRESULT {
        if (m_parent) {
            *folder = m_parent;
            (*folder)->AddRef();
            return S_OK;
        }
        if (m_path.IsEmpty())
            return E_INVALIDARG;
        if (m_path.Back() != L'\\')
            return E_FAIL;
        CWideString const trimmed = m_path.Left(m_path.Length() - 1);
        int const separator = trimmed.ReverseFind(L'\\');
        if (separator < 0)
            return S_OK;
        return CreateFileSystemFolder(trimmed.Left(separator + 1), nullptr, folder);
    });
}

HRESULT CFileSystemFolder::GetFolderName(BSTR*)
{
    return E_NOTIMPL;
}

HRESULT CFileSystemFolder::GetColumnCount(UInt32* count)
{
    if (!count)
        return E_POINTER;
    *count = m_flatView ? kFlatColumnCount : kPlainColumnCount;
    return S_OK;
}

// Accepts all nine indices even when GetColumnCount reports eight in plain view.
HRESULT CFileSystemFolder::GetColumnInfo(UInt32 index, BSTR* name, PROPID* id, VARTYPE* type)
{
    if (index >= kFlatColumnCount)
        return E_INVALIDARG;
    return ReturnColumnInfo(kColumns[index].m_property, kColumns[index].m_type, name, id, type);
}

HRESULT CFileSystemFolder::GetKindId(BSTR* kind)
{
    return FolderGuarded([&] { return ReturnText(kFileSystemFolderKind, kind); });
}

HRESULT CFileSystemFolder::GetLocation(BSTR* path)
{
    return FolderGuarded([&] { return ReturnText(m_path, path); });
}

// Polls with a zero timeout. Each signal found is re-armed with FindNextChangeNotification, so the
// loop drains every pending signal. If re-arming fails the loop stops, and *changed stays 1.
HRESULT CFileSystemFolder::HasChanged(Int32* changed)
{
    if (!changed)
        return E_POINTER;
    *changed = 0;
    if (m_changeHandle == INVALID_HANDLE_VALUE)
        return S_OK;
    while (WaitForSingleObject(m_changeHandle, 0) == WAIT_OBJECT_0) {
        *changed = 1;
        if (!FindNextChangeNotification(m_changeHandle))
            break;
    }
    return S_OK;
}

HRESULT CFileSystemFolder::CreateSubfolder(const wchar_t* name, IProgressSink*)
{
    return FolderGuarded([&]() -> HRESULT {
        CWideString const path = AbsoluteName(name);
        if (CreateDirectory(path.Ptr(), nullptr))
            return S_OK;
        DWORD const error = GetLastError();
        // Returned as the bare Win32 code rather than wrapped by HRESULT_FROM_WIN32, so callers
        // can tell this case apart from the other failures.
        if (error == ERROR_ALREADY_EXISTS)
            return static_cast<HRESULT>(ERROR_ALREADY_EXISTS);
        return error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
    });
}

HRESULT CFileSystemFolder::CreateEmptyFile(const wchar_t* name, IProgressSink*)
{
    return FolderGuarded([&]() -> HRESULT {
        CWideString const path = AbsoluteName(name);
        // CREATE_NEW makes the call fail when a file of that name already exists, so an existing
        // file is never truncated.
        HANDLE file = CreateFile(path.Ptr(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return LastErrorResultOr(E_FAIL);
        CloseHandle(file);
        return S_OK;
    });
}

HRESULT CFileSystemFolder::RenameItem(UInt32 index, const wchar_t* newName, IProgressSink*)
{
    return FolderGuarded([&]() -> HRESULT {
        CDirectoryEntry const* entry = Item(index);
        if (!entry)
            return E_INVALIDARG;
        // The target keeps the item's relative prefix, so in flat view the item is renamed inside
        // its own subfolder and not moved up to this folder.
        CWideString target = m_path;
        target += RelativePrefix(*entry);
        target += newName;
        if (!MoveFile(FullItemPath(*entry).Ptr(), target.Ptr()))
            return LastErrorResultOr(E_FAIL);
        return S_OK;
    });
}

HRESULT CFileSystemFolder::DeleteItems(const UInt32* indices, UInt32 count, IProgressSink* progress)
{
    return FolderGuarded([&]() -> HRESULT {
        // Deletion stops at the first failure, and the items deleted before it stay deleted. The
        // progress total counts items, not bytes.
        if (count > 0 && !indices)
            return E_POINTER;
        if (progress)
            RINOK(progress->SetTotal(count));
        for (UInt32 i = 0; i < count; ++i) {
            CDirectoryEntry const* entry = Item(indices[i]);
            if (!entry)
                return E_INVALIDARG;
            CWideString const path = FullItemPath(*entry);
            bool const removed = entry->IsFolder() ? RemoveFolderTree(path) : DeleteFileAlways(path);
            if (!removed)
                return LastErrorResultOr(E_FAIL);
            if (progress) {
                // The position of the item just deleted (0 for the first).
                UInt64 const position = i;
                RINOK(progress->SetCompleted(&position));
            }
        }
        return S_OK;
    });
}

HRESULT CFileSystemFolder::CopyItemsTo(const UInt32* indices, UInt32 count, const wchar_t* destination,
                                       IFolderCopyCallback* callback)
{
    return CopyOrMove(indices, count, destination, callback, false);
}

HRESULT CFileSystemFolder::MoveItemsTo(const UInt32* indices, UInt32 count, const wchar_t* destination,
                                       IFolderCopyCallback* callback)
{
    return CopyOrMove(indices, count, destination, callback, true);
}

// A zero count succeeds before the pointers are checked. The sources are built from the listing
// already held, not from the disk, so their size and attributes are those of the last reload. A
// new CFileSystemCopy serves each call, so its completed byte count starts at zero.
HRESULT CFileSystemFolder::CopyOrMove(const UInt32* indices, UInt32 count, const wchar_t* destination,
                                      IFolderCopyCallback* callback, bool move)
{
    return FolderGuarded([&]() -> HRESULT {
        if (count == 0)
            return S_OK;
        if (!indices || !callback)
            return E_POINTER;
        CObjectList<CCopySource> sources;
        for (UInt32 i = 0; i < count; ++i) {
            CDirectoryEntry const* entry = Item(indices[i]);
            if (!entry)
                return E_INVALIDARG;
            CCopySource& source = sources.AddNew();
            source.m_path = FullItemPath(*entry);
            source.m_name = entry->m_name;
            source.m_attributes = entry->m_attributes;
            source.m_writeTime = entry->m_writeTime;
            source.m_size = entry->m_size;
        }
        CFileSystemCopy copy(*callback);
        return move ? copy.MoveItems(sources, CWideString(destination))
                    : copy.CopyItems(sources, CWideString(destination));
    });
}

HRESULT CFileSystemFolder::CopyItemsFrom(const wchar_t*, const wchar_t* const*, UInt32, IProgressSink*)
{
    return E_NOTIMPL;
}

// Only items directly in this folder (whose parent is m_root) can take a comment, because the
// comment file's keys are plain names. A VT_EMPTY value gives an empty comment, which Set treats
// as a removal. After the save, m_commentsLoaded is cleared so the next query rereads the file as
// written.
HRESULT CFileSystemFolder::SetItemProperty(UInt32 index, PROPID id, const PROPVARIANT* value, IProgressSink*)
{
    return FolderGuarded([&]() -> HRESULT {
        CDirectoryEntry const* entry = Item(index);
        if (!entry)
            return E_INVALIDARG;
        if (id != kpidComment || entry->m_parent != &m_root)
            return E_NOTIMPL;
        if (!value)
            return E_POINTER;
        CWideString comment;
        if (value->vt == VT_BSTR)
            comment = value->bstrVal;
        else if (value->vt != VT_EMPTY)
            return E_INVALIDARG;
        if (!m_commentsLoaded)
            m_comments.Load(m_path);
        CWideString key = entry->m_name;
        key.Trim(kTrimmed);
        m_comments.Set(key, comment);
        HRESULT const saved = m_comments.Save(m_path);
        m_commentsLoaded = false;
        return saved;
    });
}

HRESULT CFileSystemFolder::GetIconIndex(UInt32 index, Int32* icon)
{
    if (!icon)
        return E_POINTER;
    return FolderGuarded([&]() -> HRESULT {
        CDirectoryEntry const* entry = Item(index);
        if (!entry)
            return E_INVALIDARG;
        return ReturnSystemIcon(FullItemPath(*entry), entry->m_attributes, icon);
    });
}

// A folder that IsWalkableFolder accepts is summed from zero over its contents; any other item
// reports its listed size.
HRESULT CFileSystemFolder::GetItemTotalSize(UInt32 index, PROPVARIANT* value, IProgressSink* progress)
{
    return FolderGuarded([&]() -> HRESULT {
        CDirectoryEntry const* entry = Item(index);
        if (!entry)
            return E_INVALIDARG;
        UInt64 size = entry->m_size;
        if (entry->IsWalkableFolder()) {
            size = 0;
            RINOK(SumFolderSize(FullItemPath(*entry), progress, size));
        }
        CPropValue result;
        result = size;
        return ReturnValue(result, value);
    });
}

HRESULT CFileSystemFolder::Duplicate(IVirtualFolder** folder)
{
    return CreateFileSystemFolder(m_path, nullptr, folder);
}

HRESULT CFileSystemFolder::SetFlatView(Int32 on)
{
    m_flatView = on != 0;
    return S_OK;
}

// The extra reference taken before Start lets Release destroy the object when Start fails. Any
// result other than S_OK, S_FALSE included, counts as failure.
HRESULT CreateFileSystemFolder(CWideString const& path, IVirtualFolder* parent, IVirtualFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = nullptr;
    return FolderGuarded([&]() -> HRESULT {
        auto* created = new CFileSystemFolder;
        created->AddRef();
        HRESULT const result = created->Start(path, parent);
        if (result != S_OK) {
            created->Release();
            return result;
        }
        *folder = created;
        return S_OK;
    });
}

// SetCompleted(null) runs once per folder visited, so it serves as a cancel check. A '\' is added
// when missing. Files add their size, and folders are walked into unless they are links.
HRESULT SumFolderSize(CWideString const& path, IProgressSink* progress, UInt64& size)
{
    if (progress)
        RINOK(progress->SetCompleted(nullptr));
    CWideString folder = path;
    if (folder.IsEmpty() || folder.Back() != L'\\')
        folder += L'\\';
    CWideString pattern = folder;
    pattern += L'*';
    CFolderEnumerator enumerator(pattern);
    CFileFindInfo info;
    while (enumerator.Next(info)) {
        if (!info.IsFolder()) {
            size += info.m_size;
        } else if (!info.IsLink()) {
            CWideString child = folder;
            child += info.m_name;
            RINOK(SumFolderSize(child, progress, size));
        }
    }
    return S_OK;
}
