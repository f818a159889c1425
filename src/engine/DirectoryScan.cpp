// Walking the file system under a censor.
#include "engine/DirectoryScan.h"

#include "engine/FileFind.h"
#include "engine/Wildcard.h"
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"

#include <vector>

namespace {

// One context serves the whole recursive walk, so all folders add to the same item and error
// lists, and items added one after another from the same folder can share the cached disk prefix.
struct CScanContext {
    CObjectList<CDiskItem>& items;
    IScanCallback* callback;
    CScanErrors& errors;
    // The disk prefix of the folder being added to, shared by its items.
    std::shared_ptr<CWideString const> diskPrefix {};

    // With no callback the scan cannot be stopped.
    HRESULT Step() const { return callback != nullptr ? callback->ScanStep() : S_OK; }
};

PathKind KindOf(CFileFindInfo const& info) { return info.IsFolder() ? PathKind::Folder : PathKind::File; }

void AddDiskItem(CScanContext& context, CFileFindInfo const& info, CWideString const& diskPrefix,
                 CWideString const& storedPrefix)
{
    CDiskItem& item = context.items.AddNew();
    item.m_attributes = info.m_attributes;
    item.m_creationTime = info.m_creationTime;
    item.m_lastAccessTime = info.m_lastAccessTime;
    item.m_lastWriteTime = info.m_lastWriteTime;
    item.m_size = info.m_size;
    item.m_name = storedPrefix + info.m_name;
    // When the disk and stored prefixes are equal, no path is set and FullPath returns the stored
    // name.
    if (diskPrefix == storedPrefix)
        return; // the path on disk is the stored name
    // A new shared prefix is made only when the folder changes. Example: with the disk prefix
    // "C:\data\sub\", the stored prefix "sub\" and the name "a.txt", m_name is "sub\a.txt",
    // nameStart is 4, and FullPath gives "C:\data\sub\a.txt".
    if (!context.diskPrefix || *context.diskPrefix != diskPrefix)
        context.diskPrefix = std::make_shared<CWideString const>(diskPrefix);
    item.SetFullPath(context.diskPrefix, storedPrefix.Length());
}

HRESULT Scan(CCensorNode const& node, CWideString const& diskPrefix, CWideString const& storedPrefix,
             CWideStringList const& extraParts, EnterSubfolders enterSubfolders, CScanContext& context);

// Every include item names one literal entry of this folder.
bool OnlyLiteralIncludes(CCensorNode const& node)
{
    // An empty include list also counts as literal, so a node with only child nodes is handled by
    // looking up those children.
    for (CCensorItem const& item : node.Items(CensorList::Include)) {
        if (item.m_recursive || item.m_pathParts.Count() != 1 || item.m_pathParts[0].IsEmpty()
            || HasWildcard(item.m_pathParts[0]))
            return false;
    }
    return true;
}

// Names are looked up one by one; the folder itself is never listed.
HRESULT ScanLiteralNames(CCensorNode const& node, CWideString const& diskPrefix, CWideString const& storedPrefix,
                         CScanContext& context)
{
    // Children already reached through an item are marked, so the second loop does not scan them
    // again.
    std::vector<bool> visited(static_cast<std::size_t>(node.Children().Count()), false);
    for (CCensorItem const& item : node.Items(CensorList::Include)) {
        CWideString const fullPath = diskPrefix + item.m_pathParts[0];
        CFileFindInfo info;
        if (!FindFile(fullPath, info)) {
            context.errors.Add(fullPath, GetLastError());
            continue;
        }
        if (info.IsDanglingLink()) {
            context.errors.Add(fullPath, ERROR_FILE_NOT_FOUND);
            continue;
        }
        bool const isFolder = info.IsFolder();
        // The entry was found with a kind the item does not select, so it is recorded with E_FAIL.
        if ((isFolder && !item.m_forFolders) || (!isFolder && !item.m_forFiles)) {
            context.errors.Add(fullPath, static_cast<UInt32>(E_FAIL));
            continue;
        }
        CWideStringList parts;
        parts.Add(info.m_name);
        // Excludes are checked with the entry's name alone, walking up so that higher nodes see it
        // with their folder names in front.
        if (node.MatchesUpToRoot(CensorList::Exclude, parts, KindOf(info)))
            continue;
        AddDiskItem(context, info, diskPrefix, storedPrefix);
        if (!isFolder)
            continue;
        CWideString const folderDisk = diskPrefix + info.m_name + L'\\';
        CWideString const folderStored = storedPrefix + info.m_name + L'\\';
        int const child = node.FindChild(info.m_name);
        // A named folder is included whole, so its subfolders are entered. When it has a child
        // node, the scan goes through that node; otherwise it goes through this node with the
        // folder's name as the extra part, so the node's items are matched against "name\entry".
        if (child >= 0) {
            visited[static_cast<std::size_t>(child)] = true;
            RINOK(Scan(node.Children()[child], folderDisk, folderStored, CWideStringList(), EnterSubfolders::Yes,
                       context));
        } else {
            RINOK(Scan(node, folderDisk, folderStored, parts, EnterSubfolders::Yes, context));
        }
    }

    for (int i = 0; i < node.Children().Count(); ++i) {
        if (visited[static_cast<std::size_t>(i)])
            continue;
        CCensorNode const& child = node.Children()[i];
        CWideString const fullPath = diskPrefix + child.Name();
        CFileFindInfo info;
        if (!FindFile(fullPath, info)) {
            // A missing folder that holds no includes below selects nothing, so it is not recorded
            // as an error.
            if (child.HasIncludesBelow())
                context.errors.Add(fullPath, GetLastError());
            continue;
        }
        if (!info.IsFolder()) {
            context.errors.Add(fullPath, static_cast<UInt32>(E_FAIL));
            continue;
        }
        // The folder itself is not included, so only the child's own items decide whether to go
        // deeper.
        RINOK(Scan(child, diskPrefix + info.m_name + L'\\', storedPrefix + info.m_name + L'\\', CWideStringList(),
                   EnterSubfolders::No, context));
    }
    return S_OK;
}

HRESULT ScanListing(CCensorNode const& node, CWideString const& diskPrefix, CWideString const& storedPrefix,
                    CWideStringList const& extraParts, EnterSubfolders enterSubfolders, CScanContext& context)
{
    // Every entry of the folder is listed, and its name is matched as the last part after
    // extraParts.
    CFolderEnumerator enumerator(diskPrefix + L'*');
    CFileFindInfo info;
    while (enumerator.Next(info)) {
        RINOK(context.Step());
        CWideStringList parts(extraParts);
        parts.Add(info.m_name);
        PathKind const kind = KindOf(info);
        // An excluded folder is skipped whole: it is neither added nor entered.
        if (node.MatchesUpToRoot(CensorList::Exclude, parts, kind))
            continue;
        EnterSubfolders enter = enterSubfolders;
        if (node.MatchesUpToRoot(CensorList::Include, parts, kind)) {
            if (info.IsDanglingLink()) {
                context.errors.Add(diskPrefix + info.m_name, ERROR_FILE_NOT_FOUND);
                continue;
            }
            AddDiskItem(context, info, diskPrefix, storedPrefix);
            // An included folder brings in everything below it.
            if (info.IsFolder())
                enter = EnterSubfolders::Yes;
        }
        // A link met while listing is never entered: that is how loops are avoided.
        if (!info.IsFolder() || info.IsLink())
            continue;
        CWideString const folderDisk = diskPrefix + info.m_name + L'\\';
        CWideString const folderStored = storedPrefix + info.m_name + L'\\';
        // Below extra parts, the node's children describe a different depth, so they are not
        // looked for.
        int const child = extraParts.IsEmpty() ? node.FindChild(info.m_name) : -1;
        if (child >= 0) {
            // A child node is entered even when `enter` is No, since its own items may select
            // something below it.
            RINOK(Scan(node.Children()[child], folderDisk, folderStored, CWideStringList(), enter, context));
        } else if (enter == EnterSubfolders::Yes) {
            RINOK(Scan(node, folderDisk, folderStored, parts, enter, context));
        }
    }
    // A listing error is recorded once for the folder, and the entries read so far stay added.
    if (enumerator.Error() != 0)
        context.errors.Add(diskPrefix, enumerator.Error());
    return S_OK;
}

HRESULT Scan(CCensorNode const& node, CWideString const& diskPrefix, CWideString const& storedPrefix,
             CWideStringList const& extraParts, EnterSubfolders enterSubfolders, CScanContext& context)
{
    // Recursive or multi-part includes force entering subfolders from here down.
    if (node.NeedsSubfolderScan())
        enterSubfolders = EnterSubfolders::Yes;
    RINOK(context.Step());
    // The direct lookup is used only at the node's own folder, when no subfolder must be entered
    // and every include is a literal name.
    if (extraParts.IsEmpty() && enterSubfolders == EnterSubfolders::No && OnlyLiteralIncludes(node))
        return ScanLiteralNames(node, diskPrefix, storedPrefix, context);
    return ScanListing(node, diskPrefix, storedPrefix, extraParts, enterSubfolders, context);
}

}

bool CDiskItem::IsFolder() const { return (m_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

CWideString CDiskItem::FullPath() const
{
    // Without a disk prefix, the path is the name from nameStart on; by default that is the whole
    // stored name.
    if (!m_diskPrefix)
        return m_name.Mid(m_nameStart);
    return *m_diskPrefix + m_name.Mid(m_nameStart);
}

void CDiskItem::SetFullPath(std::shared_ptr<CWideString const> prefix, int nameStart)
{
    m_diskPrefix = std::move(prefix);
    m_nameStart = nameStart;
}

// nameStart is the name's length, so FullPath returns `path` exactly; m_name must be set first.
void CDiskItem::SetFullPath(CWideString const& path) { SetFullPath(std::make_shared<CWideString const>(path), m_name.Length()); }

void CScanErrors::Add(CWideString const& path, UInt32 code)
{
    // The two lists grow together, so index i of each describes the same failure.
    m_paths.Add(path);
    m_codes.Add(code);
}

HRESULT ScanNode(CCensorNode const& node, CWideString const& diskPrefix, CWideString const& storedPrefix,
                 CWideStringList const& extraParts, EnterSubfolders enterSubfolders, CObjectList<CDiskItem>& items,
                 IScanCallback* callback, CScanErrors& errors)
{
    // The context is fresh, so no shared prefix is carried over from another scan.
    CScanContext context { items, callback, errors };
    return Scan(node, diskPrefix, storedPrefix, extraParts, enterSubfolders, context);
}

HRESULT ScanDiskItems(CCensor const& censor, CObjectList<CDiskItem>& items, IScanCallback* callback,
                      CScanErrors& errors)
{
    CScanContext context { items, callback, errors };
    for (CCensorGroup const& group : censor.Groups()) {
        // Each group is scanned from its prefix on disk with an empty stored prefix, so stored
        // names are relative to the group; the first failing group stops the loop.
        RINOK(Scan(group.m_root, group.m_prefix, CWideString(), CWideStringList(), EnterSubfolders::No, context));
    }
    return S_OK;
}
