// CListBox: the "ListBox" control: a column of text items, each with an
// application value (item data), kept in insertion order or sorted without
// regard to case (LBS_SORT), one of them selected. A tap or a drag selects,
// the arrow keys, Page Up/Down, Home and End move the selection, a typed
// letter jumps to the next item beginning with it; with LBS_NOTIFY the parent
// hears LBN_SELCHANGE when the user changed the selection (never for
// LB_SETCURSEL). WS_VSCROLL gives it the window scroll bar.
//
// The same control is the drop-down list of a combo box ("ComboLBox"): a
// popup over every other window that tracks the stylus until an item is
// chosen or a tap lands outside, and reports to its combo box.
#pragma once

#include "platform/gui/controls/Control.h"

#include <string>
#include <vector>

class CListBox final : public CControl {
public:
    static constexpr wchar_t kDropDownClassName[] = L"ComboLBox";

    CListBox(HWND hwnd, const CREATESTRUCT& create);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Drop-down lists: the combo box that owns the list, told of choices.
    void SetCombo(HWND combo) { m_combo = combo; }
    // Starts tracking the stylus for a drop-down list that just opened.
    void BeginDropDown();
    void EndDropDown();
    bool IsDroppedDown() const { return m_dropped; }
    // The selection when the list opened, for a cancelled drop-down.
    int SelectedWhenDropped() const { return m_selectedWhenDropped; }
    // The height the list needs for `count` items (no more than `maximum`).
    int HeightFor(int count, int maximum) const;

private:
    struct Item {
        std::wstring m_text;
        LPARAM m_data = 0;
    };

    int ItemHeight() const;
    int VisibleCount() const;
    int Count() const { return static_cast<int>(m_items.size()); }
    int ItemAt(POINT client) const;
    LRESULT Insert(int index, const std::wstring& text);
    int Find(int after, const std::wstring& text, bool exact) const;
    // Selects an item (-1: none), keeps it in view; by the user notifies.
    void Select(int index, bool byUser);
    void EnsureVisible(int index);
    void SetTop(int top);
    void UpdateScrollBar();
    void OnKeyDown(UINT key);
    void OnChar(wchar_t character);
    void OnVScroll(WORD code);
    // Tells the parent (with LBS_NOTIFY; focus changes always); a drop-down list tells nobody.
    void NotifyIfAsked(WORD code);
    void Paint(HDC hdc, const RECT& client);

    std::vector<Item> m_items;
    int m_selected = -1;
    int m_top = 0;
    bool m_tracking = false;
    HWND m_combo = nullptr;
    bool m_dropped = false;
    bool m_pressedInside = false;
    bool m_scrollTracking = false;
    // Asked for a scroll bar (WS_VSCROLL at creation): the window loses the
    // style while everything fits, and gets it back when not.
    bool m_wantsScrollBar = false;
    int m_selectedWhenDropped = -1;
};
