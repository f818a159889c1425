// CArchiveTree: the items of an opened archive as a tree of folders, built
// once from the reader's flat item list. Folders that the archive implies by
// its paths but does not store appear as folders of their own. Each node
// keeps the values of the folder's columns, so that a listing never goes
// back to the reader.
#pragma once

#include "core/PropValue.h"
#include "core/WideStringList.h"
#include "engine/contract/HandlerInterfaces.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

// The columns an archive folder can offer, in order; the name comes first.
struct CArchiveColumn {
    PROPID m_property;
    VARTYPE m_type;
};
inline constexpr CArchiveColumn kArchiveColumns[] = {
    { 4, VT_BSTR },      // name
    { 7, VT_UI8 },       // size
    { 8, VT_UI8 },       // packed size
    { 12, VT_FILETIME }, // modified
    { 10, VT_FILETIME }, // created
    { 11, VT_FILETIME }, // accessed
    { 9, VT_UI4 },       // attributes
    { 19, VT_UI4 },      // CRC
    { 22, VT_BSTR },     // method
    { 15, VT_BOOL },     // encrypted
    { 28, VT_BSTR },     // comment
};
inline constexpr int kArchiveColumnCount = sizeof(kArchiveColumns) / sizeof(kArchiveColumns[0]);
inline constexpr int kAttributesColumn = 6;
static_assert(kArchiveColumns[kAttributesColumn].m_property == 9);

// No archive item stands behind a folder implied by paths.
constexpr Int32 kImpliedFolder = -1;

struct CArchiveNode {
    CWideString m_name;
    Int32 m_archiveIndex { kImpliedFolder };
    bool m_isFolder { false };
    CArchiveNode* m_parent { nullptr };
    std::vector<std::unique_ptr<CArchiveNode>> m_children;
    // Values of kArchiveColumns by position (the name slot stays empty).
    CPropValue m_values[kArchiveColumnCount];
    // Size and packed size of everything below a folder.
    UInt64 m_totalSize { 0 };
    UInt64 m_totalPackedSize { 0 };

    // The path inside the archive, parts joined with '\'.
    CWideString Path() const;
    // A direct child by name: exact first, then without regard to case.
    CArchiveNode* FindChild(CWideString const& name) const;
    // Every archive index at this node and below, appended to `indices`.
    void CollectIndices(std::vector<UInt32>& indices) const;
};

class CArchiveTree {
public:
    CArchiveTree() { m_root.m_isFolder = true; }

    // Reads every item of `reader`; a nameless item takes `defaultItemName`.
    HRESULT Build(IArchiveReader* reader, CWideString const& defaultItemName);

    CArchiveNode& Root() { return m_root; }
    // The folder at `parts` below the root, or null.
    CArchiveNode* FindFolder(CWideStringList const& parts);
    // Whether any item has a value for column `column`.
    bool HasColumn(int column) const { return m_hasColumn[column]; }
    UInt32 ItemCount() const { return m_itemCount; }
    // The stored path of archive item `index` as the tree knows it.
    CWideString const& StoredPath(UInt32 index) const { return m_storedPaths[index]; }
    bool IsFolderItem(UInt32 index) const { return m_folderItems[index]; }

private:
    // A folder by its parent and its name (a view of the folder's own name).
    struct CFolderKey {
        CArchiveNode const* parent;
        std::wstring_view name;
        bool operator==(CFolderKey const&) const = default;
    };
    struct CFolderKeyHash {
        std::size_t operator()(CFolderKey const& key) const
        {
            return std::hash<std::wstring_view>()(key.name) ^ (std::hash<void const*>()(key.parent) * 31);
        }
    };
    // The folders made while building, so that finding an item's folder
    // does not look through every child of each folder on its path (a folder
    // of many items would make that quadratic).
    using CFolderIndex = std::unordered_map<CFolderKey, CArchiveNode*, CFolderKeyHash>;

    CArchiveNode& FolderFor(CWideStringList const& parts, int count, CFolderIndex& folders);
    static void SumSizes(CArchiveNode& node);

    CArchiveNode m_root;
    bool m_hasColumn[kArchiveColumnCount] {};
    UInt32 m_itemCount { 0 };
    std::vector<CWideString> m_storedPaths;
    std::vector<bool> m_folderItems;
};

// Splits a stored path at '\' and '/' into its non-empty parts ("." dropped).
void SplitArchivePath(CWideString const& path, CWideStringList& parts);
