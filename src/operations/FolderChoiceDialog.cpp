// The folder choice dialog.
#include "operations/FolderChoiceDialog.h"

#include "platform/gui/AygShell.h"
#include "resources/MenuBars.h"
#include "resources/StringTable.h"
#include "shell/DialogLayout.h"
#include "shell/DialogSoftKeys.h"
#include "shell/ResourceText.h"
#include "shell/Theme.h"

namespace {

constexpr int kLabelId = 1030;
constexpr int kListId = 1034;
constexpr UINT kMoreTextId = 20063;

}

// The list is filled from m_folder before the soft keys exist. If the soft-key bar cannot be made,
// the method returns early, before the More key is set and before the list gets focus.
bool CFolderChoiceDialog::OnInitDialog()
{
    SetDlgItemText(m_hWnd, kLabelId, LoadResString(50033).Ptr());
    SendDlgItemMessage(m_hWnd, kLabelId, WM_SETFONT, reinterpret_cast<WPARAM>(CTheme::Instance().BoldFont()), FALSE);
    m_list.Attach(GetDlgItem(m_hWnd, kListId));
    m_list.FillForChoice(m_folder);

    m_softKeyBar = InitDialogSoftKeys(m_hWnd, kMenuBarOkCancel, kMoreTextId);
    if (!m_softKeyBar)
        return false;
    CWideString const more = LoadResString(kMoreTextId);
    SOFTKEYINFO const key { more.Ptr(), kMoreCommand, nullptr };
    // The key at index 1 is replaced so that pressing it sends kMoreCommand, which OnCommand turns
    // into the tree picker.
    SetSoftKey(m_softKeyBar, 1, &key);
    SetFocus(m_list.Handle());
    return false;
}

bool CFolderChoiceDialog::OnCommand(WORD notifyCode, WORD id, HWND control)
{
    if (id == kMoreCommand) {
        m_list.BrowseFrom(m_hWnd);
        return true;
    }
    return CDialog::OnCommand(notifyCode, id, control);
}

bool CFolderChoiceDialog::OnSize(WPARAM, LPARAM)
{
    if (m_hWnd)
        StretchAcross({ m_list.Handle() });
    return true;
}

// An empty field gives "\". Otherwise one separator is ensured, so "\Docs" becomes "\Docs\". The
// history is saved with this folder first before the dialog closes.
bool CFolderChoiceDialog::OnOK()
{
    CWideString const text = m_list.Text();
    CWideString const chosen = text.IsEmpty() ? CWideString(L"\\") : WithTrailingSeparator(text);
    m_list.SaveHistory(chosen, CFolderHistoryList::HistoryCheck::Directories);
    m_folder = chosen;
    EndDialog(m_hWnd, IDOK);
    return true;
}

// On cancel `folder` keeps its value, and only an OK copies the dialog's result back.
bool ChooseFolder(HWND owner, CWideString& folder)
{
    CFolderChoiceDialog dialog;
    dialog.m_folder = folder;
    if (dialog.DoModal(CFolderChoiceDialog::kTemplateId, owner) != IDOK)
        return false;
    folder = dialog.m_folder;
    return true;
}
