// CListGallery: the gallery's page of the list and tree views, opened from
// the control gallery's menu ("列表和树"). A folder's worth of files in a list
// view whose texts and icons the page answers on request, as a folder pane
// does, and a folder tree that fills each folder when it opens, as the folder
// picker does. The right soft key's menu switches the list between its four
// view styles and renames the focused file in place; OK and the left soft
// key close the page.
#pragma once

#include "platform/gui/CommCtrl.h"
#include "platform/gui/WinUser.h"

#include <string>
#include <vector>

class CListGallery {
public:
    static constexpr UINT kTemplate = 9200;
    static constexpr UINT kMenuBar = 9200;
    static constexpr UINT kMenuCommand = 40003;
    enum : int {
        kList = 1201,
        kTree = 1202,
        // The menu's commands: the four view styles, then renaming.
        kLargeIcons = 32828,
        kSmallIcons = 32829,
        kListStyle = 32830,
        kDetails = 32831,
        kRename = 32817,
    };

    struct File {
        std::wstring m_name;
        std::wstring m_size;
        std::wstring m_date;
        int m_icon = 0;
    };
    // The files of the list, in order.
    static const std::vector<File>& Files();

    static void Register();
    INT_PTR Run(HWND owner);
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HWND Dialog() const { return m_dialog; }
    // The list's view style (LVS_ICON ... LVS_REPORT) for a menu command.
    static DWORD StyleOf(int command);

private:
    void OnInitDialog(HWND dialog);
    bool OnCommand(int id);
    LRESULT OnNotify(NMHDR& header);
    void FillFolder(HTREEITEM item);
    void Layout();

    HWND m_dialog = nullptr;
    HWND m_menuBar = nullptr;
    HIMAGELIST m_smallIcons = nullptr;
    HIMAGELIST m_largeIcons = nullptr;
    // The files as renamed in place.
    std::vector<std::wstring> m_names;
};
