// The extract dialog.
#include "operations/ExtractDialog.h"

#include "passwords/MasterPassword.h"
#include "passwords/PasswordCommands.h"
#include "passwords/PasswordListDialog.h"
#include "passwords/SecretMemory.h"
#include "platform/gui/AygShell.h"
#include "resources/MenuBars.h"
#include "resources/StringTable.h"
#include "shell/DialogLayout.h"
#include "shell/DialogSoftKeys.h"
#include "shell/ResourceText.h"
#include "shell/Settings.h"
#include "shell/Theme.h"

namespace {

constexpr int kPasswordId = 1000;
constexpr int kMaskId = 1001;
constexpr int kPasswordLabelId = 1005;
constexpr int kOverwriteLabelId = 1028;
constexpr int kFolderId = 1029;
constexpr int kFolderLabelId = 1030;
constexpr int kPathLabelId = 1031;
constexpr int kOverwriteId = 1058;
constexpr int kPathId = 1059;

constexpr UINT kTitleId = 30005;
constexpr UINT kCancelTextId = 107;
constexpr UINT kMenuTextId = 106;
constexpr UINT kMenuKeyCommand = 40003;
constexpr WORD kLeftKeyCommand = 32772;
constexpr UINT kPasswordTooLongId = 50062;

// "询问" ... "重命名已存在文件" and "完整路径" ... "没有路径", by mode.
constexpr UINT kFirstOverwriteTextId = 30039;
constexpr int kOverwriteModes = 5;
constexpr int kDefaultOverwriteMode = 3;
constexpr UINT kFirstPathTextId = 30036;
constexpr int kPathModes = 3;
constexpr int kDefaultPathMode = 0;

// Pairs each control with the string id of its caption; the mask checkbox is included so its
// caption comes from the string table too.
const CControlText kLabelTexts[] = {
    { kFolderLabelId, 50033 }, { kPasswordLabelId, 50001 }, { kMaskId, 50007 },
    { kOverwriteLabelId, 30010 }, { kPathLabelId, 30044 },
};

}

// The password is wiped when the dialog object is destroyed, and also before each new value is
// taken in OnOK.
CExtractDialog::~CExtractDialog() { WipeString(m_password); }

void CExtractDialog::FillModes(int id, UINT firstTextId, int count, int selected, int fallback) const
{
    // Strings are added from consecutive ids in mode order, so entry i stands for mode i as it is
    // stored in the settings.
    for (int i = 0; i < count; ++i)
        SendDlgItemMessage(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResString(firstTextId + static_cast<UINT>(i)).Ptr()));
    // A stored value out of range counts as never stored.
    SendDlgItemMessage(m_hWnd, id, CB_SETCURSEL, static_cast<WPARAM>(selected >= 0 && selected < count ? selected : fallback), 0);
}

bool CExtractDialog::OnInitDialog()
{
    SetWindowTextFromResource(m_hWnd, kTitleId);
    SetControlTextsFromResource(m_hWnd, kLabelTexts);
    // The field labels and the mask checkbox are drawn in the theme's bold font.
    for (int id : { kMaskId, kPasswordLabelId, kFolderLabelId, kOverwriteLabelId, kPathLabelId })
        SendDlgItemMessage(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(CTheme::Instance().BoldFont()), FALSE);
    m_passwordEdit = Item(kPasswordId);
    // The password starts masked, which matches m_masked = true and the checkbox checked on the
    // next step.
    SendMessage(m_passwordEdit, EM_SETPASSWORDCHAR, L'*', 0);
    CheckDlgButton(m_hWnd, kMaskId, BST_CHECKED);

    m_folders.Attach(Item(kFolderId));
    m_folders.FillForDestination(m_folder);
    CSettings::ExtractSection const& extract = Settings().Extract;
    FillModes(kOverwriteId, kFirstOverwriteTextId, kOverwriteModes, extract.Overwritemode, kDefaultOverwriteMode);
    FillModes(kPathId, kFirstPathTextId, kPathModes, extract.PMode, kDefaultPathMode);

    m_softKeyBar = InitDialogSoftKeys(m_hWnd, kMenuBarMain, kMenuTextId);
    // Without a soft-key bar, the cancel text and the initial focus are skipped.
    if (!m_softKeyBar)
        return false;
    // The left soft key is labelled cancel; its command, kLeftKeyCommand, ends the dialog with
    // IDCANCEL.
    SetSoftKeyText(m_softKeyBar, 0, LoadResString(kCancelTextId).Ptr());
    SetFocus(Item(kFolderId));
    return false;
}

void CExtractDialog::ToggleMask()
{
    m_masked = !m_masked;
    // A password character of 0 shows the text in plain form. The repaint shows the text already
    // typed in its new form, and focus goes back to the checkbox.
    SendMessage(m_passwordEdit, EM_SETPASSWORDCHAR, m_masked ? L'*' : 0, 0);
    InvalidateRect(m_passwordEdit, nullptr, TRUE);
    SetFocus(Item(kMaskId));
}

void CExtractDialog::TakeStoredPassword()
{
    // The first use in a run opens the manager with the master password.
    if (!IsPasswordManagerOpen() && !AskAndHoldMasterPassword(m_hWnd))
        return;
    CPasswordListDialog list;
    // If the list is cancelled or returns an empty password, whatever was typed stays in the
    // field.
    if (list.DoModal(CPasswordListDialog::kTemplateId, m_hWnd) != IDOK || list.ResultPassword().IsEmpty())
        return;
    // The stored password replaces the field's whole content.
    SetWindowText(m_passwordEdit, list.ResultPassword().Ptr());
}

bool CExtractDialog::OnCommand(WORD notifyCode, WORD id, HWND control)
{
    switch (id) {
    case kLeftKeyCommand: EndDialog(m_hWnd, IDCANCEL); return true;
    case kMaskId:
        // Only clicks toggle the mask; other notifications from the checkbox are reported as
        // unhandled.
        if (notifyCode != BN_CLICKED)
            return false;
        ToggleMask();
        return true;
    case kBrowseCommand:
        // The browse command counts as handled for any notification, but it opens the picker only
        // on a click.
        if (notifyCode == BN_CLICKED)
            m_folders.BrowseFrom(m_hWnd);
        return true;
    case kPasswordManagerCommand: TakeStoredPassword(); return true;
    default: return CDialog::OnCommand(notifyCode, id, control);
    }
}

bool CExtractDialog::OnSize(WPARAM, LPARAM)
{
    // A size message can arrive before the window handle is set, and then there is nothing to lay
    // out.
    if (!m_hWnd)
        return true;
    LabelButtonAndFieldBelow(Item(kFolderLabelId), Item(kBrowseCommand), Item(kFolderId));
    // The password label and field share the folder label's left edge, and the field is stretched
    // across the dialog.
    AlignControls(AlignEdge::Left, Item(kFolderLabelId), { Item(kPasswordLabelId), m_passwordEdit });
    StretchAcross({ m_passwordEdit });
    LabelAndField(Item(kOverwriteLabelId), Item(kOverwriteId), ReachBottom::No);
    LabelAndField(Item(kPathLabelId), Item(kPathId), ReachBottom::No);
    return true;
}

bool CExtractDialog::OnInitMenuPopup(HMENU menu, WORD, WORD)
{
    // The right soft key's popup gets the password manager and browse commands, with their string
    // ids.
    return FillSoftKeyPopup(m_softKeyBar, menu, kMenuKeyCommand,
                            { { kPasswordManagerCommand, 50002 }, { kBrowseCommand, 50033 } });
}

bool CExtractDialog::OnOK()
{
    CWideString const folder = WithTrailingSeparator(m_folders.Text());
    // The limit is exclusive: a 99-character password is accepted and a 100-character one is
    // refused. Returning true keeps the dialog open with focus on the field.
    if (GetWindowTextLength(m_passwordEdit) >= kPasswordLimit) {
        MessageBox(m_hWnd, LoadResString(kPasswordTooLongId).Ptr(), L"Kelbra Mobile", MB_OK | MB_ICONERROR);
        SetFocus(m_passwordEdit);
        return true;
    }
    m_folder = folder;
    // The previous password is wiped before its buffer is replaced.
    WipeString(m_password);
    m_password = WindowTextOf(m_passwordEdit);
    m_folders.SaveHistory(folder, CFolderHistoryList::HistoryCheck::AsListed);
    CSettings::ExtractSection& extract = Settings().Extract;
    // Each combo selection is stored both in the member and in the settings, so the next dialog
    // starts from it. A missing selection reads as -1, which FillModes treats as out of range next
    // time.
    extract.Overwritemode = m_overwriteMode = static_cast<int>(SendDlgItemMessage(m_hWnd, kOverwriteId, CB_GETCURSEL, 0, 0));
    extract.PMode = m_pathMode = static_cast<int>(SendDlgItemMessage(m_hWnd, kPathId, CB_GETCURSEL, 0, 0));
    EndDialog(m_hWnd, IDOK);
    return true;
}
