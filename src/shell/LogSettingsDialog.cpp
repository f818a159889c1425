// CLogSettingsDialog: the check boxes and their settings.
#include "shell/LogSettingsDialog.h"

#include "platform/gui/AygShell.h"
#include "shell/ResourceText.h"
#include "shell/Settings.h"

namespace {

// One check box and the Log member it mirrors. The member pointer lets one table serve both
// OnInitDialog and OnButton.
struct CLogSwitch {
    int controlId;
    Int32 CSettings::LogSection::*setting;
};

const CLogSwitch kSwitches[] = {
    { 1068, &CSettings::LogSection::bShow },
    { 1066, &CSettings::LogSection::Debug },
    { 1067, &CSettings::LogSection::DebugLog },
    { 1069, &CSettings::LogSection::bShowTimeStamp },
};

}

bool CLogSettingsDialog::OnInitDialog()
{
    // Full-screen dialog with a Done button and an empty menu bar.
    SHINITDLGINFO fullScreen { SHIDIM_FLAGS, m_hWnd, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_EMPTYMENU };
    SHInitDialog(&fullScreen);
    SetWindowTextFromResource(m_hWnd, 30068);
    CSettings::LogSection const& log = Settings().Log;
    for (auto const& entry : kSwitches)
        CheckDlgButton(m_hWnd, entry.controlId, log.*entry.setting == 1 ? BST_CHECKED : BST_UNCHECKED);
    return true;
}

bool CLogSettingsDialog::OnButton(WORD id, HWND control)
{
    for (auto const& entry : kSwitches) {
        if (entry.controlId == id) {
            // Written at once from the box's new state. An id not in the table goes to the base
            // dialog.
            Settings().Log.*entry.setting = IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED ? 1 : 0;
            return true;
        }
    }
    return CDialog::OnButton(id, control);
}
