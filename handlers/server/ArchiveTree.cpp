// Building the folder tree of an archive from its item list.
#include "handlers/server/ArchiveTree.h"

#include "engine/contract/ItemProperty.h"
#include "platform/base/FileNameIdentity.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/FileAttributes.h"

namespace {

// Largest number of items the tree is built for: beyond it an archive header
// is taken as damaged rather than allocating without end.
constexpr UInt32 kMaxArchiveItems = 50'000'000;

bool IsEmptyValue(PROPVARIANT const& value)
{
    return value.vt == VT_EMPTY;
}

}

// Example: "a//b/./c\" gives "a", "b", "c"; empty parts from doubled or trailing separators and
// "." parts are dropped, while ".." is kept as it stands.
void SplitArchivePath(CWideString const& path, CWideStringList& parts)
{
    parts.Clear();
    CWideString part;
    auto const flush = [&] {
        if (!part.IsEmpty() && part != L".")
            parts.Add(part);
        part.Empty();
    };
    for (wchar_t c : path) {
        if (c == L'\\' || c == L'/')
            flush();
        else
            part += c;
    }
    flush();
}

CWideString CArchiveNode::Path() const
{
    // The root has no name, so a top-level item's path has no leading separator, e.g.
    // "docs\readme.txt".
    if (!m_parent)
        return CWideString();
    CWideString path = m_parent->Path();
    if (!path.IsEmpty())
        path += L'\\';
    path += m_name;
    return path;
}

CArchiveNode* CArchiveNode::FindChild(CWideString const& name) const
{
    for (auto const& child : m_children) {
        if (SameFileName(child->m_name.View(), name.View()))
            return child.get();
    }
    return nullptr;
}

void CArchiveNode::CollectIndices(std::vector<UInt32>& indices) const
{
    // Implied folders add no index of their own, but their children do; indices come in pre-order.
    if (m_archiveIndex != kImpliedFolder)
        indices.push_back(static_cast<UInt32>(m_archiveIndex));
    for (auto const& child : m_children)
        child->CollectIndices(indices);
}

// Only folders made here are in the index, keyed by parent and an exact view of the node's own
// m_name, which stays valid because each node lives on the heap behind its unique_ptr. File nodes
// are never entered, so a file and a folder of the same name become separate children.
CArchiveNode& CArchiveTree::FolderFor(CWideStringList const& parts, int count, CFolderIndex& folders)
{
    CArchiveNode* folder = &m_root;
    for (int i = 0; i < count; ++i) {
        auto const found = folders.find(CFolderKey { folder, parts[i].View() });
        if (found != folders.end()) {
            folder = found->second;
            continue;
        }
        auto created = std::make_unique<CArchiveNode>();
        created->m_name = parts[i];
        created->m_isFolder = true;
        created->m_parent = folder;
        // Slot 6 is the attributes column (kAttributesColumn), so an implied folder still shows as
        // a directory.
        created->m_values[6] = UInt32 { FILE_ATTRIBUTE_DIRECTORY };
        CArchiveNode* const child = created.get();
        folder->m_children.push_back(std::move(created));
        folders.emplace(CFolderKey { folder, child->m_name.View() }, child);
        folder = child;
    }
    return *folder;
}

HRESULT CArchiveTree::Build(IArchiveReader* reader, CWideString const& defaultItemName)
{
    UInt32 count = 0;
    RINOK(reader->GetItemCount(&count));
    // The limit is checked before the per-item vectors are sized from the count.
    if (count > kMaxArchiveItems)
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    m_itemCount = count;
    m_storedPaths.assign(count, CWideString());
    m_folderItems.assign(count, false);
    CWideStringList parts;
    CFolderIndex folders;
    for (UInt32 index = 0; index < count; ++index) {
        CPropValue path;
        RINOK(reader->GetItemProperty(index, kpidPath, &path));
        CWideString stored = path.vt == VT_BSTR ? CWideString(path.bstrVal) : CWideString();
        // A nameless item takes the default name, so an item with no stored path still gets a
        // node.
        if (stored.IsEmpty())
            stored = defaultItemName;
        CPropValue folderFlag;
        RINOK(reader->GetItemProperty(index, kpidIsFolder, &folderFlag));
        bool const isFolder = folderFlag.vt == VT_BOOL && folderFlag.boolVal != VARIANT_FALSE;
        // Stored paths and folder flags are kept for every index, including items that get no node
        // below.
        m_storedPaths[index] = stored;
        m_folderItems[index] = isFolder;
        SplitArchivePath(stored, parts);
        if (parts.IsEmpty())
            continue; // nothing to show (a path of separators only)

        CArchiveNode* node = nullptr;
        if (isFolder) {
            node = &FolderFor(parts, parts.Count(), folders);
            // The first entry for a folder supplies its values; an implied folder made earlier for
            // a child's path is filled in here.
            if (node->m_archiveIndex != kImpliedFolder)
                node = nullptr; // a second entry for the same folder adds nothing
        } else {
            // File nodes are not looked up, so two entries with the same path both appear.
            CArchiveNode& folder = FolderFor(parts, parts.Count() - 1, folders);
            auto created = std::make_unique<CArchiveNode>();
            created->m_name = parts.Back();
            created->m_parent = &folder;
            node = created.get();
            folder.m_children.push_back(std::move(created));
        }
        if (!node)
            continue;
        node->m_archiveIndex = static_cast<Int32>(index);
        // Column 0, the name, is skipped: its slot stays empty and the node's m_name serves
        // instead.
        for (int column = 1; column < kArchiveColumnCount; ++column) {
            CPropValue& value = node->m_values[column];
            RINOK(reader->GetItemProperty(index, kArchiveColumns[column].m_property, &value));
            if (!IsEmptyValue(value))
                m_hasColumn[column] = true;
        }
    }
    // The name column is always shown.
    m_hasColumn[0] = true;
    SumSizes(m_root);
    return S_OK;
}

void CArchiveTree::SumSizes(CArchiveNode& node)
{
    // A folder's own stored sizes are ignored and its totals come from its children; for example,
    // files of 10 and 5 bytes below a folder give it 15.
    if (!node.m_isFolder) {
        node.m_totalSize = node.m_values[1].ToUInt64();
        node.m_totalPackedSize = node.m_values[2].ToUInt64();
        return;
    }
    node.m_totalSize = 0;
    node.m_totalPackedSize = 0;
    for (auto const& child : node.m_children) {
        SumSizes(*child);
        node.m_totalSize += child->m_totalSize;
        node.m_totalPackedSize += child->m_totalPackedSize;
    }
}

CArchiveNode* CArchiveTree::FindFolder(CWideStringList const& parts)
{
    // Empty parts give the root; a part that names a file, or no child at all, gives null.
    CArchiveNode* folder = &m_root;
    for (CWideString const& part : parts) {
        folder = folder->FindChild(part);
        if (!folder || !folder->m_isFolder)
            return nullptr;
    }
    return folder;
}
