// Tree view items, handles and visible rows.
#include "platform/gui/controls/TreeItems.h"

#include "platform/gui/controls/ControlText.h"
#include "platform/gui/controls/MergeSort.h"


// The root's level is -1 so that Link, which uses the parent's level plus one, gives top-level
// items level 0.
CTreeItems::CTreeItems() { m_root.m_level = -1; }

CTreeItems::~CTreeItems() = default;

CTreeItems::Node* CTreeItems::Find(HTREEITEM handle) const
{
    // A handle is only a key into the table, so any value not present, including that of an erased
    // item, gives null.
    auto it = m_nodes.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == m_nodes.end() ? nullptr : it->second.get();
}

CTreeItems::Node* CTreeItems::LastChild(const Node* parent) const
{
    // A null parent means the invisible root. The sibling walk takes time linear in the number of
    // children and gives null when there are none.
    Node* child = (parent ? parent : &m_root)->m_firstChild;
    while (child && child->m_next)
        child = child->m_next;
    return child;
}

void CTreeItems::Link(Node* parent, Node* previous, Node* node)
{
    // Top-level nodes store a null parent, never the address of m_root; Unlink maps null back to
    // the root.
    node->m_parent = parent == &m_root ? nullptr : parent;
    node->m_previous = previous;
    // Without a previous sibling, the node becomes the first child and the old first child becomes
    // its next.
    node->m_next = previous ? previous->m_next : parent->m_firstChild;
    if (node->m_next)
        node->m_next->m_previous = node;
    if (previous)
        previous->m_next = node;
    else
        parent->m_firstChild = node;
    node->m_level = parent->m_level + 1;
}

void CTreeItems::Unlink(Node* node)
{
    Node* parent = node->m_parent ? node->m_parent : &m_root;
    if (node->m_previous)
        node->m_previous->m_next = node->m_next;
    else
        parent->m_firstChild = node->m_next;
    if (node->m_next)
        node->m_next->m_previous = node->m_previous;
    node->m_next = nullptr;
    node->m_previous = nullptr;
}

CTreeItems::Node* CTreeItems::Insert(Node* parent, HTREEITEM after, Node values)
{
    Node* container = parent ? parent : &m_root;
    Node* previous = nullptr;
    if (after == TVI_FIRST) {
        previous = nullptr;
    } else if (after == TVI_SORT) {
        // After the last sibling whose name does not sort after the new one.
        for (Node* sibling = container->m_firstChild; sibling; sibling = sibling->m_next) {
            // Equal names place the new item after the existing ones: inserting "b" among "a",
            // "b", "c" lands between the existing "b" and "c".
            if (CompareNames(sibling->m_text, values.m_text) > 0)
                break;
            previous = sibling;
        }
    } else {
        Node* sibling = Find(after);
        // A sibling is compared with parent, not with container, because top-level nodes store a
        // null parent. A handle naming an item under another parent, TVI_LAST, or an unknown value
        // puts the node last.
        previous = sibling && sibling->m_parent == parent ? sibling : LastChild(parent);
    }
    auto owned = std::make_unique<Node>(std::move(values));
    Node* node = owned.get();
    // Ids come from a counter that starts at 1 and is never reused, so a deleted item's handle
    // stays dead.
    node->m_id = m_nextId++;
    // Child links and expansion flags copied in from the caller are dropped, so a new node always
    // starts childless and collapsed.
    node->m_firstChild = nullptr;
    node->m_state &= ~(TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    m_nodes.emplace(node->m_id, std::move(owned));
    Link(container, previous, node);
    m_rowsValid = false;
    return node;
}

void CTreeItems::Erase(Node* node)
{
    if (!node)
        return;
    // Only the top node needs unlinking, because its whole subtree is destroyed together with it.
    Unlink(node);
    // Without recursion, so a deep tree cannot exhaust the stack; children are
    // taken before their parent goes.
    std::vector<Node*> pending { node };
    while (!pending.empty()) {
        Node* next = pending.back();
        pending.pop_back();
        // A node's children are queued before the node is erased, since erasing frees the node and
        // its child links with it.
        for (Node* child = next->m_firstChild; child; child = child->m_next)
            pending.push_back(child);
        m_rowIndex.erase(next);
        m_nodes.erase(next->m_id);
    }
    m_rowsValid = false;
}

void CTreeItems::SortChildren(Node* parent, const std::function<bool(const Node&, const Node&)>& less, bool recurse)
{
    // A null parent sorts the top level; the pending stack holds the containers still to sort,
    // which keeps the work iterative as Erase does.
    std::vector<Node*> pending { parent ? parent : &m_root };
    while (!pending.empty()) {
        Node* container = pending.back();
        pending.pop_back();
        std::vector<Node*> children;
        for (Node* child = container->m_firstChild; child; child = child->m_next)
            children.push_back(child);
        MergeSort(children, [&](const Node* a, const Node* b) { return less(*a, *b); });
        // The sibling chain is rebuilt from the sorted vector; parent pointers and levels need no
        // change because the children stay under the same container.
        container->m_firstChild = nullptr;
        Node* previous = nullptr;
        for (Node* child : children) {
            child->m_previous = previous;
            child->m_next = nullptr;
            if (previous)
                previous->m_next = child;
            else
                container->m_firstChild = child;
            previous = child;
            if (recurse)
                pending.push_back(child);
        }
    }
    m_rowsValid = false;
}

bool CTreeItems::IsAncestor(const Node* ancestor, const Node* node) const
{
    // The walk starts at the node's parent, so a node is not its own ancestor; a null node gives
    // false.
    for (const Node* up = node ? node->m_parent : nullptr; up; up = up->m_parent) {
        if (up == ancestor)
            return true;
    }
    return false;
}

const std::vector<CTreeItems::Node*>& CTreeItems::Rows()
{
    // The rows are cached until Insert, Erase, SortChildren or ShapeChanged clears m_rowsValid.
    if (m_rowsValid)
        return m_rows;
    m_rows.clear();
    m_rowIndex.clear();
    // Depth-first without recursion: a deep tree cannot exhaust the stack.
    Node* node = m_root.m_firstChild;
    while (node) {
        m_rowIndex.emplace(node, static_cast<int>(m_rows.size()));
        m_rows.push_back(node);
        // Children of a collapsed node are skipped; TVIS_EXPANDED on a childless node has no
        // effect.
        if (node->m_firstChild && (node->m_state & TVIS_EXPANDED)) {
            node = node->m_firstChild;
            continue;
        }
        // The walk climbs until it reaches an ancestor that has a next sibling. Past the last
        // descendant of the last top-level item, the parent becomes null and the walk ends.
        while (node && !node->m_next)
            node = node->m_parent;
        if (node)
            node = node->m_next;
    }
    m_rowsValid = true;
    return m_rows;
}

int CTreeItems::RowOf(const Node* node)
{
    // Rows is called so a stale list is rebuilt first; a node hidden under a collapsed ancestor
    // has no entry and gives -1.
    Rows();
    auto it = m_rowIndex.find(node);
    return it == m_rowIndex.end() ? -1 : it->second;
}
