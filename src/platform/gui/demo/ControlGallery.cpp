// The control gallery's template and dialog procedure.
#include "platform/gui/demo/ControlGallery.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/DialogTemplate.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/demo/ListGallery.h"

namespace {

// Items are listed in tab order. WS_GROUP on kZip opens the radio group, and on kTypeLabel closes
// it. Only kZip carries WS_TABSTOP, so Tab enters the group once and the arrow keys move inside
// it. The combo boxes' last number includes their dropped list's height.
const CDialogItem kItems[] = {
    { CControlGallery::kNameLabel, WC_STATIC, L"名称", WS_VISIBLE | SS_LEFT, 4, 5, 42, 10 },
    { CControlGallery::kName, WC_EDIT, L"报告.zip", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 48, 3, 132, 13 },
    { CControlGallery::kPasswordLabel, WC_STATIC, L"密码", WS_VISIBLE | SS_LEFT, 4, 21, 42, 10 },
    { CControlGallery::kPassword, WC_EDIT, nullptr, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 48,
      19, 132, 13 },
    { CControlGallery::kMask, WC_BUTTON, L"掩盖密码", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 48, 35, 100, 11 },
    { CControlGallery::kZip, WC_BUTTON, L"Zip", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 48, 49, 40, 11 },
    { CControlGallery::kSevenZip, WC_BUTTON, L"7z", WS_VISIBLE | BS_AUTORADIOBUTTON, 92, 49, 40, 11 },
    { CControlGallery::kTar, WC_BUTTON, L"Tar", WS_VISIBLE | BS_AUTORADIOBUTTON, 136, 49, 40, 11 },
    { CControlGallery::kTypeLabel, WC_STATIC, L"类型", WS_VISIBLE | WS_GROUP | SS_LEFT, 4, 65, 42, 10 },
    { CControlGallery::kType, WC_COMBOBOX, nullptr, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 48, 63, 132, 70 },
    { CControlGallery::kFolderLabel, WC_STATIC, L"文件夹", WS_VISIBLE | SS_LEFT, 4, 80, 42, 10 },
    { CControlGallery::kFolder, WC_COMBOBOX, nullptr, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL, 48, 78,
      132, 60 },
    { CControlGallery::kList, WC_LISTBOX, nullptr, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY, 4, 94,
      176, 27 },
    { CControlGallery::kNotes, WC_EDIT, L"压缩文件、文件夹和密码都在这里管理。\r\nArchives, folders and passwords.",
      WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN, 4, 124, 176, 22 },
    { CControlGallery::kProgress, PROGRESS_CLASS, nullptr, WS_VISIBLE, 4, 148, 176, 6 },
    { CControlGallery::kLink, WC_STATIC, L"www.example.com", WS_VISIBLE | SS_CENTER | SS_NOTIFY, 4, 155, 176, 10 },
};

// String ids for the menu bar's labels, registered through kStrings below.
enum : UINT {
    kCancelText = 9101,
    kMenuText = 9102,
    kPasswordText = 9103,
    kFolderText = 9104,
    kListsText = 9105,
};

const CStringResource kStrings[] = {
    { kCancelText, L"取消" },
    { kMenuText, L"菜单" },
    { kPasswordText, L"密码" },
    { kFolderText, L"文件夹" },
    { kListsText, L"列表和树" },
};

// kMask and kFolder reuse the control ids. OnCommand tells a menu choice from a control
// notification by the sending window.
const CMenuBarItem kMenuItems[] = {
    { CControlGallery::kMask, kPasswordText },
    { CControlGallery::kFolder, kFolderText },
    { CControlGallery::kLists, kListsText },
};

// The left soft key sends IDCANCEL. The right one carries kMenuCommand and opens kMenuItems.
const CMenuBarResource kMenuBars[] = {
    { CControlGallery::kMenuBar, { IDCANCEL, kCancelText }, { CControlGallery::kMenuCommand, kMenuText, true, kMenuItems } },
};

const CDialogTemplate kTemplates[] = {
    { CControlGallery::kTemplate, WS_POPUP, 0, 0, 186, 160, L"控件", kItems },
};

}

// Each list is built on its first call and returned by reference for the life of the process.
const std::vector<std::wstring>& CControlGallery::Types()
{
    static const std::vector<std::wstring> types { L"Zip", L"Zip 64", L"7z - LZMA", L"7z - PPMd", L"Tar", L"GZip" };
    return types;
}

const std::vector<std::wstring>& CControlGallery::Folders()
{
    static const std::vector<std::wstring> folders { L"\\我的文档\\", L"\\存储卡\\备份\\", L"\\Temp\\" };
    return folders;
}

const std::vector<std::wstring>& CControlGallery::Identifiers()
{
    static const std::vector<std::wstring> identifiers { L"邮件", L"银行", L"Archive 2023", L"Backup", L"Camera",
                                                         L"Diary", L"Email", L"Family", L"Games", L"Home" };
    return identifiers;
}

void CControlGallery::Register()
{
    // The lambda runs once per process, so each later Register call does nothing.
    static bool const registered = [] {
        RegisterDialogTemplates(kTemplates);
        RegisterStringTable(kStrings);
        RegisterMenuBarResources(kMenuBars);
        return true;
    }();
    (void)registered;
}

INT_PTR CControlGallery::Run(HWND owner)
{
    Register();
    // Passes this as the init parameter, which DialogProc stores. The call returns only when End
    // calls EndDialog.
    return DialogBoxParam(nullptr, MAKEINTRESOURCE(kTemplate), owner, DialogProc, reinterpret_cast<LPARAM>(this));
}

void CControlGallery::OnInitDialog(HWND dialog)
{
    // Stored first because SetMask below reads m_dialog.
    m_dialog = dialog;
    // SHIDIF_SIZEDLG sizes the dialog to the screen, and SHIDIF_DONEBUTTON adds the Done button
    // that sends IDOK.
    SHINITDLGINFO info { SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG };
    SHInitDialog(&info);
    HFONT bold = CSystemTheme::Font(CSystemTheme::FontRole::Bold);
    for (int id : { kNameLabel, kPasswordLabel, kMask, kTypeLabel, kFolderLabel })
        SendDlgItemMessage(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(bold), TRUE);
    SHMENUBARINFO bar { sizeof(SHMENUBARINFO), dialog, 0, kMenuBar, nullptr, 0, 0, nullptr, 0 };
    // If the bar cannot be made, m_menuBar stays null. Menu commands are then recognised only by
    // their null sender.
    if (SHCreateMenuBar(&bar)) {
        m_menuBar = bar.hwndMB;
        // The Back key comes to the dialog instead of the focused control.
        SendMessage(m_menuBar, SHCMBM_OVERRIDEKEY, VK_TBACK,
                    MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
    }
    SetDlgItemText(dialog, kPassword, L"秘密 secret");
    // Sets the check box and password character together, so both agree from the start.
    SetMask(true);
    CheckRadioButton(dialog, kZip, kTar, kZip);
    auto fill = [&](int id, UINT add, UINT data, const std::vector<std::wstring>& entries) {
        for (const std::wstring& entry : entries) {
            // None of these lists sorts, so the returned index equals the entry's position. The
            // third entry, index 2, gets item data 20.
            auto index = SendDlgItemMessage(dialog, id, add, 0, reinterpret_cast<LPARAM>(entry.c_str()));
            SendDlgItemMessage(dialog, id, data, static_cast<WPARAM>(index), index * 10);
        }
    };
    fill(kType, CB_ADDSTRING, CB_SETITEMDATA, Types());
    SendDlgItemMessage(dialog, kType, CB_SETCURSEL, 0, 0);
    fill(kFolder, CB_ADDSTRING, CB_SETITEMDATA, Folders());
    // The folder box starts on its second entry, index 1.
    SendDlgItemMessage(dialog, kFolder, CB_SETCURSEL, 1, 0);
    fill(kList, LB_ADDSTRING, LB_SETITEMDATA, Identifiers());
    SendDlgItemMessage(dialog, kList, LB_SETCURSEL, 0, 0);
    // With a range of 0..1000, position 375 fills the bar to 37.5 percent.
    SendDlgItemMessage(dialog, kProgress, PBM_SETRANGE32, 0, 1000);
    SendDlgItemMessage(dialog, kProgress, PBM_SETPOS, 375, 0);
}

void CControlGallery::SetMask(bool masked)
{
    // As the password dialogs do: the mask follows the box.
    m_masked = masked;
    CheckDlgButton(m_dialog, kMask, masked ? BST_CHECKED : BST_UNCHECKED);
    // A password character of 0 shows the text plainly.
    SendDlgItemMessage(m_dialog, kPassword, EM_SETPASSWORDCHAR, masked ? L'*' : 0, 0);
    // Invalidated so the existing text repaints with the new character.
    InvalidateRect(GetDlgItem(m_dialog, kPassword), nullptr, FALSE);
}

bool CControlGallery::OnCommand(int id, WORD code, HWND from)
{
    // Every command is logged first, including those that go unhandled.
    m_notifications.emplace_back(id, code);
    // A null sender means a menu or accelerator command.
    bool fromMenu = from == nullptr || from == m_menuBar;
    switch (id) {
    case IDOK:
    case IDCANCEL:
        // BN_CLICKED is 0, the same code menu commands carry. The Done button and the IDCANCEL
        // soft key therefore both end the dialog here.
        if (code == BN_CLICKED) {
            End(id);
            return true;
        }
        return false;
    case kMask:
        // A menu choice toggles the mask. A click reads the auto check box, which has already
        // changed its own state.
        SetMask(fromMenu ? !m_masked : IsDlgButtonChecked(m_dialog, kMask) == BST_CHECKED);
        return true;
    case kLists: {
        CListGallery page;
        // Runs the list page as a nested modal dialog owned by this one.
        page.Run(m_dialog);
        return true;
    }
    case kFolder:
        if (fromMenu)
            SendMessage(m_dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(m_dialog, kFolder)), TRUE);
        return fromMenu;
    default:
        return false;
    }
}

void CControlGallery::OnBackKey(LPARAM lParam)
{
    // Acts on key-up only.
    if (HIWORD(lParam) != VK_TBACK || !(LOWORD(lParam) & MOD_KEYUP))
        return;
    // An open drop-down list closes; in a text field Back deletes; elsewhere
    // it leaves the dialog.
    HWND focus = GetFocus();
    // The focus in an editable combo box is its child edit, so both it and its parent are checked.
    for (HWND combo : { focus, GetParent(focus) }) {
        if (combo && SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0)) {
            SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
            return;
        }
    }
    // DLGC_HASSETSEL marks edit-like controls. Read-only ones are excluded, so Back cancels there.
    // The backspace character deletes before the caret.
    if (focus && (SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) && !(GetWindowLong(focus, GWL_STYLE) & ES_READONLY))
        SendMessage(focus, WM_CHAR, L'\b', 0);
    else
        End(IDCANCEL);
}

void CControlGallery::End(INT_PTR result)
{
    auto text = [&](int id) {
        wchar_t buffer[256] = {};
        GetDlgItemText(m_dialog, id, buffer, 256);
        return std::wstring(buffer);
    };
    // The type is -1 when nothing is selected.
    m_final = Final { text(kName), m_masked, static_cast<int>(SendDlgItemMessage(m_dialog, kType, CB_GETCURSEL, 0, 0)),
                      text(kFolder) };
    // The fields are read before EndDialog, so FinalState stays readable after Run returns.
    EndDialog(m_dialog, result);
}

INT_PTR CALLBACK CControlGallery::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
    auto* gallery = reinterpret_cast<CControlGallery*>(GetWindowLongPtr(dialog, DWLP_USER));
    if (!gallery)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        gallery->OnInitDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        return gallery->OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)) ? TRUE : FALSE;
    case WM_INITMENUPOPUP:
        // Only the right soft key's submenu gets its mask check mark set to match m_masked.
        if (reinterpret_cast<HMENU>(wParam) == reinterpret_cast<HMENU>(SendMessage(gallery->m_menuBar, SHCMBM_GETSUBMENU, 0, kMenuCommand)))
            CheckMenuItem(reinterpret_cast<HMENU>(wParam), kMask, MF_BYCOMMAND | (gallery->m_masked ? MF_CHECKED : MF_UNCHECKED));
        return TRUE;
    case WM_HOTKEY:
        gallery->OnBackKey(lParam);
        return TRUE;
    case kMsgFocusId: {
        HWND focus = GetFocus();
        // The edit of a combo box stands for the box.
        if (focus && GetParent(focus) != dialog)
            focus = GetParent(focus);
        // A dialog procedure's return value only says whether it handled the message.
        // DWLP_MSGRESULT carries the id back to the sender, or 0 when nothing has focus.
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, focus ? GetDlgCtrlID(focus) : 0);
        return TRUE;
    }
    default:
        return FALSE;
    }
}
