// CControlGallery: one full-screen dialog that holds every standard control,
// beside the window-system demo. The tests drive it through the UI test kit
// and the demo program shows it (--scene gallery) for screenshots.
//
// Its controls, by id: labels, a name edit, a password edit with the
// "掩盖密码" check box that masks it (as the password dialogs do), a radio
// group, a drop-down list and an editable combo box, a list box, a multi-line
// edit with a scroll bar, a progress bar and a link-like label that answers
// taps. Each list entry carries its index times ten as item data. Its menu
// bar comes from a menu-bar resource: "取消" on the left, "菜单" on the right
// with "密码" (mask on and off), "文件夹" (to the folder field) and "列表和树"
// (the page of the list and tree views, CListGallery). The Back
// key deletes in a text field and cancels elsewhere, as on the device.
#pragma once

#include "platform/gui/WinUser.h"

#include <string>
#include <vector>

class CControlGallery {
public:
    static constexpr UINT kTemplate = 9100;
    static constexpr UINT kMenuBar = 9100;
    // The right soft key's command; it opens the gallery's menu.
    static constexpr UINT kMenuCommand = 40003;
    // Answers the control id of the focus (sent from another thread).
    static constexpr UINT kMsgFocusId = WM_APP + 1;
    enum : int {
        kNameLabel = 1100,
        kName = 1101,
        kPasswordLabel = 1102,
        kPassword = 1103,
        kMask = 1104,
        kZip = 1105,
        kSevenZip = 1106,
        kTar = 1107,
        kNotes = 1108,
        kProgress = 1109,
        kLink = 1110,
        kTypeLabel = 1111,
        kType = 1112,
        kFolderLabel = 1113,
        kFolder = 1114,
        kList = 1115,
        // The menu's command that opens the page of the list and tree views.
        kLists = 1116,
    };
    // The entries of the type list, the folder list and the list box.
    static const std::vector<std::wstring>& Types();
    static const std::vector<std::wstring>& Folders();
    static const std::vector<std::wstring>& Identifiers();

    // Registers the gallery's template (idempotent).
    static void Register();
    // Runs the gallery modally; answers how it ended (IDOK or IDCANCEL).
    INT_PTR Run(HWND owner);
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HWND Dialog() const { return m_dialog; }
    HWND MenuBar() const { return m_menuBar; }
    // What the fields held when the gallery ended.
    struct Final {
        std::wstring m_name;
        bool m_masked = true;
        int m_type = -1;
        std::wstring m_folder;
    };
    const Final& FinalState() const { return m_final; }
    // What the gallery's controls told it: (control id, notification code).
    std::vector<std::pair<int, WORD>> Notifications() const { return m_notifications; }

private:
    void OnInitDialog(HWND dialog);
    bool OnCommand(int id, WORD code, HWND from);
    void OnBackKey(LPARAM lParam);
    void SetMask(bool masked);
    void End(INT_PTR result);

    HWND m_dialog = nullptr;
    HWND m_menuBar = nullptr;
    Final m_final;
    bool m_masked = true;
    std::vector<std::pair<int, WORD>> m_notifications;
};
