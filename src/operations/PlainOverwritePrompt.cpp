// The built-in overwrite question.
#include "operations/PlainOverwritePrompt.h"

#include "panel/DateTimeText.h"
#include "platform/gui/AygShell.h"
#include "resources/DialogTemplates.h"
#include "resources/MenuBars.h"
#include "resources/StringTable.h"
#include "shell/DialogLayout.h"
#include "shell/DialogSoftKeys.h"
#include "shell/ResourceText.h"
#include "shell/Theme.h"

#include <cwchar>

namespace {

constexpr int kQuestionLine = 1028;
constexpr int kExistingFile = 1024;
constexpr int kReplaceLine = 1027;
constexpr int kNewFile = 1025;
constexpr WORD kOptionsKey = 40006;
constexpr int kNamePiece = 88;

struct CAnswer {
    INT_PTR command;
    UINT textId;
};

// The popup's order: no, yes, no to all, yes to all, rename.
const CAnswer kAnswers[] = {
    { OverwritePromptResult::No, 30012 },       { OverwritePromptResult::Yes, 30011 },
    { OverwritePromptResult::NoToAll, 30014 },  { OverwritePromptResult::YesToAll, 30013 },
    { OverwritePromptResult::AutoRename, 30015 },
};

}

CWideString OverwriteFileText(CWideString const& name, std::optional<UInt64> size, std::optional<FILETIME> time)
{
    CWideString text;
    for (int start = 0; start < name.Length(); start += kNamePiece) {
        text += name.Mid(start, kNamePiece);
        text += L' ';
    }
    text += L'\n';
    if (size) {
        wchar_t buffer[40];
        std::swprintf(buffer, std::size(buffer), L"%llu bytes\n", static_cast<unsigned long long>(*size));
        text += buffer;
    }
    // The time as the panes show times: the user's date and time pictures.
    if (time)
        text += LoadResString(20009) + L" " + DateTimeText(*time, WithTime::Yes);
    return text;
}

INT_PTR CPlainOverwritePrompt::Ask(HWND owner) { return DoModal(kOverwritePromptDialogId, owner); }

bool CPlainOverwritePrompt::OnInitDialog()
{
    SetWindowTextFromResource(m_hWnd, 30010);
    SetDlgItemText(m_hWnd, kExistingFile,
                   OverwriteFileText(m_question.existingPath, m_question.existingSize, m_question.existingTime).Ptr());
    SetDlgItemText(m_hWnd, kNewFile,
                   OverwriteFileText(m_question.newPath, m_question.newSize, m_question.newTime).Ptr());
    SHINITDLGINFO fullScreen { SHIDIM_FLAGS, m_hWnd, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG };
    SHInitDialog(&fullScreen);
    SHMENUBARINFO menuBar {};
    menuBar.cbSize = sizeof menuBar;
    menuBar.hwndParent = m_hWnd;
    menuBar.nToolBarId = kMenuBarOverwrite;
    if (!SHCreateMenuBar(&menuBar))
        return false;
    m_softKeyBar = menuBar.hwndMB;
    HFONT const bold = CTheme::Instance().BoldFont();
    for (int id : { kQuestionLine, kReplaceLine })
        SendDlgItemMessage(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
    return true;
}

bool CPlainOverwritePrompt::OnInitMenuPopup(HMENU menu, WORD, WORD)
{
    if (!ClearSoftKeyPopup(m_softKeyBar, menu, kOptionsKey))
        return false;
    for (auto const& answer : kAnswers)
        AppendMenu(menu, MF_STRING, static_cast<UINT_PTR>(answer.command), LoadResString(answer.textId).Ptr());
    return true;
}

bool CPlainOverwritePrompt::OnCommand(WORD notifyCode, WORD id, HWND control)
{
    if (id >= OverwritePromptResult::Yes && id <= OverwritePromptResult::AutoRename) {
        EndDialog(m_hWnd, id);
        return true;
    }
    return CDialog::OnCommand(notifyCode, id, control);
}

bool CPlainOverwritePrompt::OnSize(WPARAM, LPARAM)
{
    if (m_hWnd) {
        auto const item = [this](int id) { return GetDlgItem(m_hWnd, id); };
        StretchAcross({ item(kQuestionLine), item(kExistingFile), item(kReplaceLine), item(kNewFile) });
    }
    return true;
}

bool CPlainOverwritePrompt::OnOK()
{
    EndDialog(m_hWnd, OverwritePromptResult::YesToAll);
    return true;
}
