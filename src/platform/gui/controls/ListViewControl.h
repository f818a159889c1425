// CListViewControl: the list view control (class "SysListView32"). It holds
// the items and columns, lays them out in the view style of the window's style
// bits (icon, small icon, list, report; switchable at any time), scrolls,
// keeps selection and focus, and tells its parent about everything through
// WM_NOTIFY. Texts and images an owner keeps to itself (LPSTR_TEXTCALLBACK,
// I_IMAGECALLBACK) are asked for with LVN_GETDISPINFO each time they are
// needed and never kept, unless the owner says so (LVIF_DI_SETITEM).
//
// The control's own pieces: CItemViewControl (what it shares with the tree
// view), CListItems and CListColumns (the data),
// CListLayout (geometry per view style), CListViewPainter (drawing),
// CListViewInput (stylus and keys) and CLabelEditor (in-place renaming).
// The state lives in the window object, so GWLP_USERDATA and the window
// procedure slot stay free for a program that subclasses the control.
#pragma once

#include "platform/gui/CommCtrl.h"
#include "platform/gui/controls/ItemViewControl.h"
#include "platform/gui/controls/ListColumns.h"
#include "platform/gui/controls/ListItems.h"
#include "platform/gui/controls/ListLayout.h"

#include <memory>
#include <string>

class CListViewInput;

class CListViewControl final : public CItemViewControl {
public:
    static ATOM RegisterWindowClass();

    CListViewControl(HWND hwnd, const CREATESTRUCT& create);
    ~CListViewControl() override;

    // --- For the painter and the input handler ---------------------------------
    const CListItems& Items() const { return m_items; }
    const CListColumns& Columns() const { return m_columns; }
    // The layout of the current view (held by the caller for as long as it
    // uses it: a change of the list while the owner is asked something
    // replaces it).
    std::shared_ptr<const CListLayout> Layout();
    DWORD ViewStyle() const { return m_style & LVS_TYPEMASK; }
    DWORD ExtendedStyle() const { return m_extendedStyle; }
    int HotItem() const { return m_hotItem; }
    int SelectionMark() const { return m_selectionMark; }
    void SetSelectionMark(int index) { m_selectionMark = m_items.Valid(index) ? index : -1; }
    int EditingItem() const { return m_editor.Active() ? m_editItem : -1; }
    HIMAGELIST SmallImages() const { return m_smallImages; }
    HIMAGELIST LargeImages() const { return m_largeImages; }
    COLORREF BackgroundColor() const;
    COLORREF TextColor() const;
    COLORREF TextBackgroundColor() const { return m_textBackground; }
    // Whether a column header is shown (report view without LVS_NOCOLUMNHEADER),
    // and the height of the strip it takes at the top of the client area.
    int HeaderHeight();
    POINT Origin() const { return m_origin; }
    // The client rectangle of an item's part (LVIR_*), scrolled into place.
    RECT ItemRect(int index, int part);
    RECT ClientArea() const;
    RECT ItemsArea();
    // The content point under a client point.
    POINT ToContent(POINT client);

    // The text and image the owner shows for an item now (answered through
    // LVN_GETDISPINFO for callback items).
    std::wstring DisplayText(int index, int subItem);
    int DisplayImage(int index);

    // Changes states with LVN_ITEMCHANGING/LVN_ITEMCHANGED; index -1 means
    // every item. False when the owner refused or the control went away.
    bool ChangeState(int index, UINT state, UINT mask);
    // Selects and focuses one item, deselecting every other.
    bool SelectOnly(int index);
    // Selects exactly the items from one index to another (either order).
    bool SelectRange(int from, int to);
    bool DeselectAll();
    bool SetFocusItem(int index);
    // Scrolls so the item shows; with partialOk an item partly shown stays put.
    void EnsureVisible(int index, bool partialOk);
    void ScrollTo(POINT origin);
    void ScrollBy(int dx, int dy);
    // Items that fit the view at once in the scrolling direction (a page).
    int PageItemCount();
    void SetHotItem(int index);
    HWND EditLabel(int index);
    void RedrawItems(int first, int last);

private:
    void Paint() override;
    void OnResized() override;
    void OnDestroyed() override;
    std::optional<LRESULT> OnOwnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFontChanged() override;
    void OnRedrawResumed() override;
    void OnStyleChanged(DWORD old) override;
    void OnFocusChanged() override;
    CListViewInput& ListInput();
    LRESULT OnItemMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnColumnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnViewMessage(UINT message, WPARAM wParam, LPARAM lParam);

    int InsertItem(const LVITEM& item);
    bool SetItem(const LVITEM& item);
    bool GetItem(LVITEM& item);
    int GetItemText(int index, LVITEM& item);
    bool DeleteItem(int index);
    bool DeleteAllItems();
    int NextItem(int start, UINT flags);
    int FindItem(int start, const LVFINDINFO& find);
    int HitTest(LVHITTESTINFO& info, bool subItems);
    bool SortItems(PFNLVCOMPARE compare, LPARAM data, bool byIndex);
    int InsertColumn(int index, const LVCOLUMN& column);
    bool SetColumn(int index, const LVCOLUMN& column);
    bool GetColumn(int index, LVCOLUMN& column) const;
    bool SetColumnWidth(int index, int width);
    HIMAGELIST SetImageList(int kind, HIMAGELIST list);

    // Answers a callback text or image through LVN_GETDISPINFO.
    void AskOwner(int index, int subItem, UINT mask, std::wstring* text, int* image);
    LRESULT ItemChangeNotice(UINT code, int index, UINT newState, UINT oldState, UINT changed);
    void FinishLabelEdit(const std::wstring* text);
    void OnSize();
    // Marks the layout stale; it is rebuilt on next use.
    void Relayout();
    void UpdateScrollBars();
    // The furthest the view scrolls along each axis.
    POINT MaxOrigin();
    void ClampOrigin();
    void Invalidate();
    void InvalidateItem(int index);
    void InvalidateFrom(int index);
    void DestroyImageLists();

    DWORD m_extendedStyle = 0;
    CListItems m_items;
    CListColumns m_columns;
    std::shared_ptr<const CListLayout> m_layout;
    int m_editItem = -1;
    HIMAGELIST m_smallImages = nullptr;
    HIMAGELIST m_largeImages = nullptr;
    HIMAGELIST m_stateImages = nullptr;
    COLORREF m_background = CLR_DEFAULT;
    COLORREF m_text = CLR_DEFAULT;
    COLORREF m_textBackground = CLR_DEFAULT;
    UINT m_callbackMask = 0;
    POINT m_origin {};
    int m_selectionMark = -1;
    int m_hotItem = -1;
    int m_listColumnWidth = 0;
    bool m_updatingScrollBars = false;
};
