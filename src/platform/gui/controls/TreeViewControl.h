// CTreeViewControl: the tree view control (class "SysTreeView32"). Items with
// texts, images and children hang under the invisible root; an item shows an
// expand button when it has children or says it has (cChildren), and its
// parent hears TVN_ITEMEXPANDING before it opens, so children can be made on
// demand. Selection, label editing, sorted insertion and the TVM_GETNEXTITEM
// walks are those of the system's tree view; everything the parent should
// know arrives as WM_NOTIFY.
//
// Pieces: CItemViewControl (what it shares with the list view), CTreeItems (the items and the visible rows), CTreeViewPainter
// (drawing), CTreeViewInput (stylus and keys) and CLabelEditor (renaming).
// The state lives in the window object, so GWLP_USERDATA and the window
// procedure slot stay free for a program that subclasses the control.
#pragma once

#include "platform/gui/CommCtrl.h"
#include "platform/gui/controls/ItemViewControl.h"
#include "platform/gui/controls/TreeItems.h"

#include <memory>
#include <string>

class CTreeViewInput;

class CTreeViewControl final : public CItemViewControl {
public:
    using Node = CTreeItems::Node;

    static ATOM RegisterWindowClass();

    CTreeViewControl(HWND hwnd, const CREATESTRUCT& create);
    ~CTreeViewControl() override;

    // --- For the painter and the input handler ----------------------------------
    CTreeItems& Items() { return m_items; }
    Node* Selected() const { return m_items.Find(m_selected); }
    Node* DropTarget() const { return m_items.Find(m_dropTarget); }
    Node* EditingNode() const { return m_editor.Active() ? m_items.Find(m_editing) : nullptr; }
    HIMAGELIST Images() const { return m_images; }
    COLORREF BackgroundColor() const;
    COLORREF TextColor() const;
    int ItemHeight();
    int Indent() const;
    int TopRow() const { return m_topRow; }
    int VisibleRows();
    // Where a node's row, button, icon and label lie in client coordinates
    // (the row whatever its scroll position).
    RECT RowRect(int row);
    int LevelOffset(Node& node) const;
    RECT ButtonRect(Node& node, int row);
    RECT IconRect(Node& node, int row);
    RECT LabelRect(Node& node, int row);
    bool HasButton(Node& node);
    // Whether a node has, or says it has, children.
    bool MayHaveChildren(Node& node);

    std::wstring DisplayText(Node& node);
    int DisplayImage(Node& node, bool selected);

    bool Select(Node* node, UINT action);
    bool Expand(Node* node, UINT code);
    void EnsureVisible(Node* node);
    void ScrollToRow(int row);
    HWND EditLabel(Node* node);
    Node* HitTest(TVHITTESTINFO& info);
    void InvalidateNode(const Node* node);

private:
    void Paint() override;
    void OnResized() override;
    void OnDestroyed() override;
    std::optional<LRESULT> OnOwnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFontChanged() override;
    void OnRedrawResumed() override;
    void OnStyleChanged(DWORD old) override;
    void OnFocusChanged() override;
    LRESULT OnTreeMessage(UINT message, WPARAM wParam, LPARAM lParam);
    Node* InsertItem(const TVINSERTSTRUCT& insert);
    bool DeleteItem(HTREEITEM handle);
    bool SetItem(const TVITEM& item);
    bool GetItem(TVITEM& item);
    HTREEITEM NextItem(HTREEITEM handle, UINT code);
    bool GetItemRect(RECT& rect, bool textOnly);
    void SortChildren(Node* parent, bool recurse, const TVSORTCB* callback);
    void FillItem(Node& node, TVITEM& item, UINT mask) const;
    void AskOwner(Node& node, UINT mask, std::wstring* text, int* image, bool selected, int* children);
    void FinishLabelEdit(const std::wstring* text);
    void ShapeChanged();
    void UpdateScrollBars();
    void Invalidate();

    CTreeItems m_items;
    HTREEITEM m_selected = nullptr;
    HTREEITEM m_dropTarget = nullptr;
    HTREEITEM m_editing = nullptr;
    HIMAGELIST m_images = nullptr;
    HIMAGELIST m_stateImages = nullptr;
    COLORREF m_background = CLR_DEFAULT;
    COLORREF m_text = CLR_DEFAULT;
    int m_itemHeight = 0;
    int m_indent = 0;
    int m_topRow = 0;
};
