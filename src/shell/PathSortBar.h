// CPathSortBar: the bar above a pane's list (window class "klTT") that shows
// where the pane is and how it is sorted. Its left part, the path button,
// shows the current folder's icon and name; a tap opens a menu of the
// folders on the path, from "我的设备" down, to jump upwards. Its right part,
// the sort button, shows the sort key; a tap opens the four sort keys. The
// bar talks to its pane only through the pane's message 1029.
#pragma once

#include "core/ObjectList.h"
#include "core/StringBase.h"
#include "shell/Window.h"

class CPathSortBar : public CWindow {
public:
    static constexpr wchar_t kClassName[] = L"klTT";
    // Commands of the bar's menus: a path level, a sort key.
    static constexpr UINT kFirstPathLevelCommand = 33000;
    static constexpr UINT kFirstSortKeyCommand = 33100;
    static constexpr int kSortKeyCount = 4;

    // The pane the bar belongs to (its window gets message 1029) and its number.
    void SetPane(HWND pane, int paneNumber);
    // The text the path button shows ("..": the root, where the bar is quiet),
    // or the pane's path text; the bar repaints.
    void SetPathText(CWideString const& text);
    CWideString const& PathText() const { return m_pathText; }

    // The sort key's property and title string, by menu position.
    static PROPID SortKeyProperty(int index);
    static UINT SortKeyTitle(int index);
    // The menu levels of a path text: "我的设备", then each leading part.
    static CObjectList<CWideString> PathLevels(CWideString const& pathText);
    // The path that level `level` of `pathText` leads to ("\" for level 0).
    static CWideString LevelPath(CWideString const& pathText, int level);

    // The texts of the two buttons as last painted, and their rectangles.
    CWideString const& PathButtonText() const { return m_pathButtonText; }
    CWideString const& SortButtonText() const { return m_sortButtonText; }
    RECT const& PathButton() const { return m_pathButton; }
    RECT const& SortButton() const { return m_sortButton; }

    bool OnPaint(WPARAM wParam, LPARAM lParam) override;
    bool OnMouse(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnEraseBackground(HDC hdc) override;

private:
    void OpenSortMenu();
    void OpenPathMenu();
    Int32& SortSetting() const;
    Int32& AscendingSetting() const;
    void Repaint();

    HWND m_pane = nullptr;
    int m_paneNumber = 1;
    CWideString m_pathText { L".." };
    CObjectList<CWideString> m_levels;
    CWideString m_pathButtonText;
    CWideString m_sortButtonText;
    RECT m_pathButton {};
    RECT m_sortButton {};
    bool m_pathMenuOpen = false;
    bool m_sortMenuOpen = false;
};
