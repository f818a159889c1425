// The search dialog and its pattern history.
#include "operations/SearchDialog.h"

#include "operations/ComboEntries.h"
#include "resources/MenuBars.h"
#include "shell/DialogLayout.h"
#include "shell/DialogSoftKeys.h"
#include "shell/ResourceText.h"
#include "shell/Settings.h"
#include "shell/Theme.h"

#include <algorithm>

namespace {

constexpr int kLabelId = 1045;
constexpr int kPatternId = 1044;
constexpr int kInvertId = 1046;
constexpr UINT kTitleId = 50039;
constexpr UINT kCancelTextId = 107;

}

bool CSearchDialog::OnInitDialog()
{
    SetWindowTextFromResource(m_hWnd, kTitleId);
    static const CControlText texts[] = { { kLabelId, 50038 }, { kInvertId, 30022 } };
    SetControlTextsFromResource(m_hWnd, texts);
    for (int id : { kLabelId, kInvertId })
        SendDlgItemMessage(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(CTheme::Instance().BoldFont()), FALSE);

    m_combo = GetDlgItem(m_hWnd, kPatternId);
    // Saved entries are added in history order with empty ones left out, and the first list entry
    // is selected when there is any.
    ForEachHistoryEntry(Settings().Folder.strWildcards, [this](CWideString const& entry) {
        if (!entry.IsEmpty())
            SendMessage(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.Ptr()));
    });
    if (ComboEntryCount(m_combo) > 0)
        SendMessage(m_combo, CB_SETCURSEL, 0, 0);

    m_softKeyBar = InitDialogSoftKeys(m_hWnd, kMenuBarOkCancel, kCancelTextId);
    // The result follows whether the soft key bar was created.
    return m_softKeyBar != nullptr;
}

bool CSearchDialog::OnCommand(WORD notifyCode, WORD id, HWND control)
{
    // Each click flips the switch, which starts unset for every dialog object.
    if (id == kInvertId) {
        m_invert = !m_invert;
        return true;
    }
    return CDialog::OnCommand(notifyCode, id, control);
}

bool CSearchDialog::OnSize(WPARAM, LPARAM)
{
    if (m_hWnd)
        StretchAcross({ GetDlgItem(m_hWnd, kPatternId) });
    return true;
}

bool CSearchDialog::OnOK()
{
    // The history is rebuilt with the current text first, then at most kRemembered list entries
    // that differ from it regardless of case, each ended by ';': text "*.txt" with a list of
    // "*.TXT" and "*.doc" gives "*.txt;*.doc;".
    CWideString const text = WindowTextOf(m_combo);
    CWideString history = text + L';';
    int const count = std::min(ComboEntryCount(m_combo), kRemembered);
    for (int i = 0; i < count; ++i) {
        CWideString const entry = ComboEntry(m_combo, i);
        if (entry.CompareNoCase(text) != 0)
            history += entry + L';';
    }
    Settings().Folder.strWildcards = history;
    // An empty text leaves m_pattern as it was.
    if (!text.IsEmpty())
        m_pattern = text;
    EndDialog(m_hWnd, IDOK);
    return true;
}
