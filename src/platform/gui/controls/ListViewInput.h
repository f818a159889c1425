// CListViewInput: what the stylus and the keys do to a list view. A tap
// selects (with Shift a range from the selection mark, with Ctrl one more
// item), tap-and-hold asks the parent for a context menu, a drag from an item
// begins a drag, a tap on the focused item's label starts renaming it; the
// arrow, page, Home and End keys move the focus the way the view is laid out,
// Enter activates, F2 renames and typed letters find an item by its name. The
// scroll bars' requests (WM_VSCROLL, WM_HSCROLL) arrive here too.
#pragma once

#include "platform/gui/controls/ItemViewInput.h"
#include "platform/gui/controls/TypeAhead.h"

class CListViewControl;

class CListViewInput final : public CItemViewInput {
public:
    explicit CListViewInput(CListViewControl& control);

    void OnScroll(int bar, UINT code) override;

    DWORD HoverTime() const { return m_hoverTime; }
    // Returns the previous time; (DWORD)-1 restores the default.
    DWORD SetHoverTime(DWORD milliseconds);

private:
    void OnPointerDown(POINT point, WPARAM keys) override;
    void OnPointerMove(POINT point, WPARAM keys) override;
    void OnPointerUp(POINT point) override;
    void OnKeyDown(UINT key, LPARAM lParam) override;
    void OnCharacter(wchar_t character) override;
    bool OnTimer(UINT_PTR id) override;
    bool Pressing() const override { return m_press.m_active; }
    void DropPress() override { m_press = Press {}; }
    // Moves the focus to index as a key press does: with Shift the selection
    // runs from the selection mark, with Ctrl only the focus moves.
    void MoveFocus(int index, bool shift, bool control);
    int PageTarget(int focused, bool down);
    void Activate(int index, POINT point, UINT keyFlags);
    void EndPress();

    CListViewControl& m_control;
    DWORD m_hoverTime = 400;

    // The press under way.
    struct Press {
        bool m_active = false;
        POINT m_at {};
        int m_item = -1;
        // A tap on an item of a multiple selection selects it alone only at
        // pointer-up, so that a drag can still take the whole selection.
        bool m_selectOnUp = false;
        bool m_mayRename = false;
        int m_headerColumn = -1;
    } m_press;
    int m_renameItem = -1;

    CTypeAhead m_search;
};
