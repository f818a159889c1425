// The password manager's view.
#include "shell/PasswordView.h"

#include "passwords/MasterPassword.h"
#include "resources/StringTable.h"
#include "shell/CommandIds.h"

namespace {

// Titles for the open and closed states, and the matching tap hints shown under them.
constexpr UINT kStateOpen = 50011;
constexpr UINT kStateClosed = 50012;
constexpr UINT kTapToDisable = 50014;
constexpr UINT kTapToEnable = 50013;

}

void CPasswordView::Build()
{
    // The state group starts with empty texts. RefreshState fills them right away and again before
    // each paint.
    AddGroup(CWideString(), CWideString(), Command::TogglePasswordManager);
    AddGroup(LoadResString(50015), LoadResString(50016), Command::OpenPasswordList);
    AddGroup(LoadResString(50003), LoadResString(50017), Command::ChangeMasterPassword);
    AddGroup(LoadResString(50021), LoadResString(50029), Command::DeletePasswordStore);
    RefreshState();
}

void CPasswordView::RefreshState()
{
    // Before Build has added the groups there is no first group to update.
    if (GroupCount() == 0)
        return;
    // Title and subtitle follow this one reading: an open manager shows kStateOpen with the hint
    // to disable it.
    bool const open = IsPasswordManagerOpen();
    CCommandGroup& state = Group(0);
    state.title = LoadResString(open ? kStateOpen : kStateClosed);
    state.subtitle = LoadResString(open ? kTapToDisable : kTapToEnable);
}

bool CPasswordView::OnPaint(WPARAM wParam, LPARAM lParam)
{
    RefreshState();
    return CGroupListView::OnPaint(wParam, lParam);
}
