// CTreeItems: the items of a tree view and the handles given out for them.
// A handle is a number looked up in a table, never a pointer, so a handle of
// a deleted item (or a made-up one) finds nothing instead of freed memory.
// Besides the tree itself it keeps the list of visible rows — the items whose
// ancestors are all expanded, in display order — rebuilt only after the shape
// of the tree changed.
#pragma once

#include "platform/gui/CommCtrl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CTreeItems {
public:
    struct Node {
        std::uintptr_t m_id = 0;
        std::wstring m_text;
        bool m_textCallback = false;
        int m_image = 0;
        int m_selectedImage = 0;
        // Whether to show the expand button: 0, 1 or I_CHILDRENCALLBACK.
        int m_children = 0;
        LPARAM m_param = 0;
        UINT m_state = 0;
        Node* m_parent = nullptr;
        Node* m_firstChild = nullptr;
        Node* m_next = nullptr;
        Node* m_previous = nullptr;
        // Depth below the top level (top-level items are 0).
        int m_level = 0;
    };

    CTreeItems();
    ~CTreeItems();
    CTreeItems(const CTreeItems&) = delete;
    CTreeItems& operator=(const CTreeItems&) = delete;

    static HTREEITEM Handle(const Node* node)
    {
        return node ? reinterpret_cast<HTREEITEM>(node->m_id) : nullptr;
    }
    // The item of a handle, or null; TVI_ROOT names no item here.
    Node* Find(HTREEITEM handle) const;
    int Count() const { return static_cast<int>(m_nodes.size()); }
    Node* FirstRoot() const { return m_root.m_firstChild; }
    Node* LastChild(const Node* parent) const;

    // Inserts a node under parent (null: the top level) after the sibling
    // after (TVI_FIRST, TVI_LAST, TVI_SORT or a child of parent; another
    // handle counts as TVI_LAST). Returns the node.
    Node* Insert(Node* parent, HTREEITEM after, Node values);
    // Removes a node with its descendants.
    void Erase(Node* node);
    // Orders a node's children by less (stable); with recurse their
    // children too.
    void SortChildren(Node* parent, const std::function<bool(const Node&, const Node&)>& less, bool recurse);

    bool IsAncestor(const Node* ancestor, const Node* node) const;

    // Rows: the visible items in display order, with each one's position.
    const std::vector<Node*>& Rows();
    int RowOf(const Node* node);
    // Marks the rows stale after a change of expansion.
    void ShapeChanged() { m_rowsValid = false; }

private:
    void Unlink(Node* node);
    void Link(Node* parent, Node* previous, Node* node);

    Node m_root;
    std::unordered_map<std::uintptr_t, std::unique_ptr<Node>> m_nodes;
    std::uintptr_t m_nextId = 1;
    std::vector<Node*> m_rows;
    std::unordered_map<const Node*, int> m_rowIndex;
    bool m_rowsValid = false;
};

// What TVI_ROOT and a null handle mean as a parent: the top level.
inline bool IsTopLevel(HTREEITEM handle) { return handle == nullptr || handle == TVI_ROOT; }
