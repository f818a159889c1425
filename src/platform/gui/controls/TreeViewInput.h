// CTreeViewInput: what the stylus and the keys do to a tree view. A tap on a
// button opens or closes the item, a tap on an item selects it, a second tap
// on the selected item's label renames it, tap-and-hold asks the parent for a
// context menu; Up and Down walk the visible items, Right opens an item or
// goes to its first child, Left closes it or goes to its parent, Enter is
// reported, F2 renames and typed letters find an item by its name.
#pragma once

#include "platform/gui/CommCtrl.h"
#include "platform/gui/controls/ItemViewInput.h"
#include "platform/gui/controls/TypeAhead.h"

class CTreeViewControl;

class CTreeViewInput final : public CItemViewInput {
public:
    explicit CTreeViewInput(CTreeViewControl& control);

    // The tree scrolls up and down only.
    void OnScroll(int bar, UINT code) override;

private:
    void OnPointerDown(POINT point, WPARAM keys) override;
    void OnPointerMove(POINT point, WPARAM keys) override;
    void OnPointerUp(POINT point) override;
    void OnKeyDown(UINT key, LPARAM lParam) override;
    void OnCharacter(wchar_t character) override;
    bool OnTimer(UINT_PTR id) override;
    bool Pressing() const override { return m_press.m_active; }
    void DropPress() override { m_press = Press {}; }
    void EndPress();
    // Opens or closes an item the user asked for, then shows as much of what
    // opened as fits.
    void ToggleByUser(HTREEITEM item);

    CTreeViewControl& m_control;
    struct Press {
        bool m_active = false;
        POINT m_at {};
        HTREEITEM m_item = nullptr;
        bool m_mayRename = false;
    } m_press;
    HTREEITEM m_renameItem = nullptr;
    CTypeAhead m_search;
};
