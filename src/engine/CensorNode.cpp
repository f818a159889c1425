// Censor nodes and the item test.
#include "engine/CensorNode.h"

#include "engine/Wildcard.h"
#include "platform/base/FileNameIdentity.h"

#include <utility>

// delta is how many parts of the path lie beyond the item's length; the offsets from start to
// finish say where in the path the item's parts are laid. Example: a recursive "*.txt" (for files
// and folders) tested on the file "a\b\c.txt" gives delta 2, start 0 and finish 2, and offset 2
// matches "c.txt".
bool CCensorItem::Matches(CWideStringList const& parts, int first, PathKind kind) const
{
    bool const isFile = kind == PathKind::File;
    if (!isFile && !m_forFolders)
        return false;
    int const itemCount = m_pathParts.Count();
    int const delta = parts.Count() - first - itemCount;
    if (delta < 0)
        return false;

    int start = 0;
    int finish = 0;
    if (isFile) {
        // A file deeper than the item is selected only through a folder the item names, or by a
        // recursive item; a folder-only item never selects a file of exactly its length, only
        // files inside it (delta 1 or more).
        if (!m_forFolders && !m_recursive && delta != 0)
            return false;
        if (!m_forFiles && delta == 0)
            return false;
        // A recursive file-only item is laid only against the last parts, so it matches the file's
        // own name.
        if (!m_forFolders && m_recursive)
            start = delta;
    }
    if (m_recursive) {
        finish = delta;
        // For a folder-only item at least one part must remain after the match: the file inside
        // the folder.
        if (isFile && !m_forFiles)
            finish = delta - 1;
    }
    for (int offset = start; offset <= finish; ++offset) {
        bool all = true;
        for (int i = 0; i < itemCount && all; ++i)
            all = MatchWildcard(m_pathParts[i], parts[first + offset + i]);
        if (all)
            return true;
    }
    return false;
}

// m_parent is not copied, so the copy is a root; the copied children still point at `other` until
// AdoptChildren points them here.
CCensorNode::CCensorNode(CCensorNode const& other)
    : m_name(other.m_name)
    , m_children(other.m_children)
    , m_includeItems(other.m_includeItems)
    , m_excludeItems(other.m_excludeItems)
{
    AdoptChildren();
}

// Unlike the copy, the moved node keeps the parent of `other`.
CCensorNode::CCensorNode(CCensorNode&& other) noexcept
    : m_parent(other.m_parent)
    , m_name(std::move(other.m_name))
    , m_children(std::move(other.m_children))
    , m_includeItems(std::move(other.m_includeItems))
    , m_excludeItems(std::move(other.m_excludeItems))
{
    AdoptChildren();
}

CCensorNode& CCensorNode::operator=(CCensorNode const& other)
{
    if (this != &other) {
        m_name = other.m_name;
        m_children = other.m_children;
        m_includeItems = other.m_includeItems;
        m_excludeItems = other.m_excludeItems;
        AdoptChildren();
    }
    return *this;
}

CCensorNode& CCensorNode::operator=(CCensorNode&& other) noexcept
{
    if (this != &other) {
        m_name = std::move(other.m_name);
        m_children = std::move(other.m_children);
        m_includeItems = std::move(other.m_includeItems);
        m_excludeItems = std::move(other.m_excludeItems);
        AdoptChildren();
    }
    return *this;
}

// Needed after every copy or move of m_children, because otherwise the children's parent pointers
// point at the node they came from.
void CCensorNode::AdoptChildren()
{
    for (CCensorNode& child : m_children)
        child.m_parent = this;
}

int CCensorNode::FindChild(CWideString const& name) const
{
    for (int i = 0; i < m_children.Count(); ++i) {
        if (SameFileName(m_children[i].m_name.View(), name.View()))
            return i;
    }
    return -1;
}

CCensorNode& CCensorNode::FindOrAddChild(CWideString const& name)
{
    int const index = FindChild(name);
    if (index >= 0)
        return m_children[index];
    // The new child is created with this node as its parent.
    int const added = m_children.Add(CCensorNode(this, name));
    return m_children[added];
}

void CCensorNode::AddItem(CensorList list, CCensorItem item)
{
    CCensorNode* node = this;
    int drop = 0;
    // The last part is never moved into a child, so an item keeps at least its final name.
    // Example: "a\b\*.txt" lands in child a, then its child b, as "*.txt"; "a\*\c" lands in child
    // a as "*\c".
    while (item.m_pathParts.Count() - drop > 1 && !HasWildcard(item.m_pathParts[drop])) {
        node = &node->FindOrAddChild(item.m_pathParts[drop]);
        ++drop;
    }
    item.m_pathParts.Delete(0, drop);
    node->Items(list).Add(std::move(item));
}

bool CCensorNode::NeedsSubfolderScan() const
{
    for (CCensorItem const& item : m_includeItems) {
        // A plain one-part name matches only entries of this folder itself.
        if (item.m_recursive || item.m_pathParts.Count() > 1)
            return true;
    }
    return false;
}

bool CCensorNode::HasIncludesBelow() const
{
    if (!m_includeItems.IsEmpty())
        return true;
    for (CCensorNode const& child : m_children) {
        if (child.HasIncludesBelow())
            return true;
    }
    return false;
}

bool CCensorNode::HasExcludesBelow() const
{
    if (!m_excludeItems.IsEmpty())
        return true;
    for (CCensorNode const& child : m_children) {
        if (child.HasExcludesBelow())
            return true;
    }
    return false;
}

bool CCensorNode::AnyItemMatches(CensorList list, CWideStringList const& parts, int first, PathKind kind) const
{
    for (CCensorItem const& item : Items(list)) {
        if (item.Matches(parts, first, kind))
            return true;
    }
    return false;
}

bool CCensorNode::MatchesUpToRoot(CensorList list, CWideStringList const& parts, PathKind kind) const
{
    // Example: for node b under a under the root and the parts "x.txt", b's items see "x.txt", a's
    // items see "b\x.txt" and the root's items see "a\b\x.txt"; the root's own name is never put
    // in front.
    CWideStringList path(parts);
    for (CCensorNode const* node = this; node != nullptr; node = node->m_parent) {
        if (node->AnyItemMatches(list, path, 0, kind))
            return true;
        if (node->m_parent != nullptr)
            path.Insert(0, node->m_name);
    }
    return false;
}

void CCensorNode::MergeExcludes(CCensorNode const& other)
{
    m_excludeItems.Append(other.m_excludeItems);
    // Children are found or created by name without case, so the merge reuses children that
    // already exist.
    for (CCensorNode const& child : other.m_children) {
        if (child.HasExcludesBelow())
            FindOrAddChild(child.m_name).MergeExcludes(child);
    }
}

bool CheckPath(CCensorNode const& node, CWideStringList const& parts, int first, PathKind kind, bool& include)
{
    // Walks down the child nodes named by the leading parts. The first level
    // whose excludes match decides "excluded"; otherwise any level whose
    // includes match makes the path included.
    bool included = false;
    CCensorNode const* current = &node;
    for (;;) {
        if (current->AnyItemMatches(CensorList::Exclude, parts, first, kind)) {
            include = false;
            return true;
        }
        if (current->AnyItemMatches(CensorList::Include, parts, first, kind))
            included = true;
        // With one part left, that part names the entry itself, not a folder to step into.
        if (parts.Count() - first <= 1)
            break;
        int const child = current->FindChild(parts[first]);
        if (child < 0)
            break;
        current = &current->Children()[child];
        ++first;
    }
    // `include` is written only once a decision was made; when nothing matched, the function
    // returns false and leaves `include` as it was.
    if (included)
        include = true;
    return included;
}

bool CheckPath(CCensorNode const& node, CWideStringList const& parts, PathKind kind, bool& include)
{
    return CheckPath(node, parts, 0, kind, include);
}

bool CheckPath(CCensorNode const& node, CWideString const& path, PathKind kind)
{
    CWideStringList parts;
    SplitPathParts(path, parts);
    // Starting at false means that a path found but excluded and a path no item decides both give
    // false.
    bool include = false;
    return CheckPath(node, parts, kind, include) && include;
}
