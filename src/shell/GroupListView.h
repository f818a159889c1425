// CGroupListView: the window class behind the home, password manager and
// options views: a vertical list of large two-line rows (a bold title over a
// plain subtitle) that the user taps with a finger. Each group either carries
// a command or holds child rows that it shows while expanded; tapping a row,
// or pressing Enter on it, sends its command to the main window (the view's
// grandparent), where the command table dispatches it.
//
// Visible rows are the groups, each followed by the child rows of an expanded
// group; every visible row is ScaleY(40) high. Up and Down move the selection
// through them and wrap around; the scroll bar pages through them.
#pragma once

#include "core/ObjectList.h"
#include "core/StringBase.h"
#include "shell/Window.h"

#include <vector>

struct CCommandRow {
    CWideString title;
    CWideString subtitle;
    bool selected = false;
    UINT command = 0;
};

struct CCommandGroup {
    CWideString title;
    CWideString subtitle;
    UINT command = 0;
    CObjectList<CCommandRow> rows;
    bool selected = false;
    bool expanded = false;
};

class CGroupListView : public CWindow {
public:
    ~CGroupListView() override;

    // Appends a group, collapsed and not selected.
    CCommandGroup& AddGroup(CWideString const& title, CWideString const& subtitle, UINT command);
    void AddRow(CCommandGroup& group, CWideString const& title, CWideString const& subtitle, UINT command);

    int GroupCount() const { return m_groups.Count(); }
    CCommandGroup& Group(int index) { return m_groups[index]; }
    // The index of the selected visible row, -1 before any selection.
    int SelectedRow() const { return m_selected; }
    int VisibleRowCount() const { return static_cast<int>(VisibleRows().size()); }
    int ScrollPosition() const;

    bool OnMouse(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnSize(UINT sizeType, int width, int height) override;
    bool OnKeyDown(UINT virtualKey, LPARAM lParam) override;
    bool OnVScroll(int code, int position, HWND scrollBar) override;
    bool OnPaint(WPARAM wParam, LPARAM lParam) override;
    bool OnEraseBackground(HDC hdc) override;

private:
    // A visible row: a group, or one of its child rows.
    struct CVisibleRow {
        CCommandGroup* group;
        CCommandRow* row; // null for the group itself
    };

    std::vector<CVisibleRow> VisibleRows() const;
    int RowHeight() const;
    // Rows of a page as the scroll bar counts them: (client height / row height) − 1.
    int PageRows() const;
    void ClearSelection();
    void SelectOnly(CVisibleRow const& row);
    void ToggleGroup(CCommandGroup& group);
    void SendCommand(UINT command) const;
    void UpdateScrollBar();
    void SetScrollPosition(int position);
    void PaintRow(HDC hdc, CVisibleRow const& row, RECT const& bounds, bool lastVisible) const;

    CObjectList<CCommandGroup> m_groups;
    int m_selected = -1;
    HBRUSH m_background = nullptr;
};
