// The tree of a censor group: CCensorNode holds the include and exclude items
// (CCensorItem) that apply below it and a child node per literal folder name
// that the given names start with.
//
// A path is tested as a list of parts relative to the node. Items may hold '*'
// and '?' in any part. An exclude that matches at any level on the way down
// wins over every include; a deeper exclude wins over a higher include.
//
// Nodes own their children; a child knows its parent (for the walking-up test
// of the scanner). Copying a node copies its subtree, and the copy is a root.
#pragma once

#include "core/ObjectList.h"
#include "core/WideStringList.h"

// Which list of a node an item goes into.
enum class CensorList {
    Include,
    Exclude,
};

// What the tested path names on disk or in an archive.
enum class PathKind {
    File,
    Folder,
};

struct CCensorItem {
    CWideStringList m_pathParts; // each part a name that may hold '*' and '?'
    bool m_recursive { false };  // also matches at any depth below its node
    bool m_forFiles { true };    // false for a name given with a trailing separator
    bool m_forFolders { true };

    // Whether the item selects the path formed by `parts` from index `first`.
    bool Matches(CWideStringList const& parts, int first, PathKind kind) const;
};

class CCensorNode {
public:
    CCensorNode() = default;
    CCensorNode(CCensorNode* parent, CWideString const& name) : m_parent(parent), m_name(name) {}
    CCensorNode(CCensorNode const& other);
    CCensorNode(CCensorNode&& other) noexcept;
    // Assignment replaces name, children and items; the node keeps its place
    // (parent) in its own tree.
    CCensorNode& operator=(CCensorNode const& other);
    CCensorNode& operator=(CCensorNode&& other) noexcept;

    CCensorNode* Parent() const { return m_parent; }
    CWideString const& Name() const { return m_name; }
    void SetName(CWideString const& name) { m_name = name; }
    CObjectList<CCensorNode>& Children() { return m_children; }
    CObjectList<CCensorNode> const& Children() const { return m_children; }
    CObjectList<CCensorItem>& Items(CensorList list) { return list == CensorList::Include ? m_includeItems : m_excludeItems; }
    CObjectList<CCensorItem> const& Items(CensorList list) const
    {
        return list == CensorList::Include ? m_includeItems : m_excludeItems;
    }

    // Index of the child named `name` (compared without case), or -1.
    int FindChild(CWideString const& name) const;
    // The child named `name`, created at the end when missing.
    CCensorNode& FindOrAddChild(CWideString const& name);

    // Puts an item into this node or, while it has more than one part and its
    // first part has no wildcard, into the child of that name with the part
    // dropped.
    void AddItem(CensorList list, CCensorItem item);

    // Some include item is recursive or has more than one part, so the
    // scanner must look into subfolders.
    bool NeedsSubfolderScan() const;
    // This node or a node below it holds include items.
    bool HasIncludesBelow() const;
    // Whether any item of `list` of this node matches `parts` from `first`.
    bool AnyItemMatches(CensorList list, CWideStringList const& parts, int first, PathKind kind) const;
    // The walking-up test: this node's items of `list` are tried with `parts`;
    // if none matches, the node's name goes in front of the parts and the
    // parent is tried, up to the root.
    bool MatchesUpToRoot(CensorList list, CWideStringList const& parts, PathKind kind) const;

    // Appends copies of the exclude items of `other` and of its children's
    // subtrees (creating children of the same names as needed). Children of
    // `other` that hold no exclude items anywhere below are left out, so the
    // merge adds no folders for the scanner to visit.
    void MergeExcludes(CCensorNode const& other);

private:
    void AdoptChildren();
    bool HasExcludesBelow() const;

    CCensorNode* m_parent { nullptr };
    CWideString m_name;
    CObjectList<CCensorNode> m_children;
    CObjectList<CCensorItem> m_includeItems;
    CObjectList<CCensorItem> m_excludeItems;
};

// The censor's test of a path relative to `node`: true when the path was found
// (some item decided about it), with `include` telling which way.
bool CheckPath(CCensorNode const& node, CWideStringList const& parts, int first, PathKind kind, bool& include);
bool CheckPath(CCensorNode const& node, CWideStringList const& parts, PathKind kind, bool& include);
// Splits `path` at '\' and '/' and tests it: true only when found and included.
bool CheckPath(CCensorNode const& node, CWideString const& path, PathKind kind);
