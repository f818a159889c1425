// CComboBox: the "ComboBox" control: a selection field with an arrow button
// and a drop-down list. CBS_DROPDOWNLIST shows the chosen item; CBS_DROPDOWN
// has an edit (control id 1001) where the user may type any text, which the
// box keeps. The items (text and item data, sorted with CBS_SORT) live in the
// drop-down list, a "ComboLBox" list box that opens below the field (above it
// when there is no room) over every other window, and closes when an item is
// tapped (CBN_SELCHANGE if it changed, CBN_SELENDOK, CBN_CLOSEUP) or when a
// tap lands outside it (CBN_SELENDCANCEL, nothing else changes). Closed, the
// arrow keys choose the previous or next item. Typing in the edit sends
// CBN_EDITCHANGE. The CB_ messages are answered by the list's LB_ messages.
//
// The template gives the height with the list dropped; the field itself is
// one line high.
#pragma once

#include "platform/gui/controls/Control.h"

class CComboBox final : public CControl {
public:
    static constexpr int kEditId = 1001;
    enum class Close { Choose, Cancel };

    CComboBox(HWND hwnd, const CREATESTRUCT& create);
    ~CComboBox() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OpenDropDown();
    void CloseDropDown(Close how);
    bool IsDroppedDown() const { return m_dropped; }
    // Keys that reach the edit of an editable box (it is subclassed).
    bool HandleEditKey(UINT key);
    LRESULT EditDialogCode(const MSG* msg) const;

private:
    bool IsEditable() const;
    int FieldHeight() const;
    RECT ArrowRect() const;
    LRESULT ToList(UINT message, WPARAM wParam, LPARAM lParam) const;
    int Selection() const;
    // Shows the selected item in the field (the edit's text for an editable box).
    void ShowSelection();
    void SelectByUser(int index);
    void Paint(HDC hdc, const RECT& client);
    void OnCreate(const CREATESTRUCT& create);

    HWND m_list = nullptr;
    HWND m_edit = nullptr;
    int m_droppedHeight = 0;
    bool m_dropped = false;
    // The user's own typing, told apart from text the box puts in the edit.
    bool m_settingEditText = false;
};
