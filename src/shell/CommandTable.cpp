// The command table of the main window and its handlers.
#include "shell/CommandTable.h"

#include "operations/AboutDialog.h"
#include "operations/FolderChoiceDialog.h"
#include "passwords/PasswordCommands.h"
#include "resources/DialogTemplates.h"
#include "shell/AssociationDialog.h"
#include "shell/CommandIds.h"
#include "shell/LogSettingsDialog.h"
#include "shell/MainFrame.h"
#include "shell/Program.h"
#include "shell/Settings.h"

#include <iterator>

namespace {

// One table row: every id from first to last, inclusive, goes to one handler; a single command has
// first == last. The handler receives the actual id, so range handlers can compute an offset from
// it.
struct CCommandEntry {
    UINT first;
    UINT last;
    void (*handler)(HWND mainWindow, UINT id);
};

// Steps to the view whose index is one less than the current one and shows it.
void ShowPreviousView()
{
    CMainFrame& frame = MainFrame();
    frame.SetCurrentView(frame.CurrentView() - 1);
    frame.ShowCurrentView();
}

bool CurrentViewIsPane()
{
    int const current = MainFrame().CurrentView();
    return current == kViewPane1 || current == kViewPane2;
}

// Outside a pane, or in a pane already at its root, Up goes back one view; otherwise the pane goes
// up one folder.
void Up(HWND, UINT)
{
    if (!CurrentViewIsPane()) {
        ShowPreviousView();
        return;
    }
    CFolderViewWindow& pane = MainFrame().CurrentPane();
    if (pane.IsAtRoot())
        ShowPreviousView();
    else
        pane.GoUp();
}

void Exit(HWND mainWindow, UINT) { SaveSession(mainWindow, true); }

// The offset gives style 0..3; for example, 32830 − 32828 = 2, the list style. It is ignored when
// no pane is shown.
void SetListStyle(HWND, UINT id)
{
    if (CurrentViewIsPane())
        MainFrame().CurrentPane().SetListStyle(static_cast<int>(id - Command::FirstListStyle));
}

// For example, 32834 − 32832 shows view 2.
void ShowView(HWND, UINT id)
{
    CMainFrame& frame = MainFrame();
    frame.SetCurrentView(static_cast<int>(id - Command::FirstView));
    frame.ShowCurrentView();
}

void AdjacentFolderMenu(HWND, UINT)
{
    // The point is taken as screen coordinates as it stands.
    CMainFrame& frame = MainFrame();
    // x is fixed at 120; y is the bottom of the tab control's content rectangle.
    frame.ShowAdjacentFolderMenu(POINT { 120, frame.Tabs().Content().bottom });
}

// From the home view, pane 1 is shown first so that the menu belongs to a visible pane. The point
// (120, 120) is in the frame's client coordinates and is converted for the menu. Pane 2 is used
// only when it is the current view.
void PaneContextMenu(HWND, UINT)
{
    CMainFrame& frame = MainFrame();
    if (frame.CurrentView() == kViewHome) {
        frame.SetCurrentView(kViewPane1);
        frame.ShowCurrentView();
    }
    POINT point { 120, 120 };
    ClientToScreen(frame.Handle(), &point);
    frame.Pane(frame.CurrentView() == kViewPane2 ? 2 : 1).ShowContextMenu(point);
}

// Posted rather than sent, so help runs from the message loop after this command returns.
void Help(HWND mainWindow, UINT) { PostMessage(mainWindow, WM_HELP, 0, 0); }

void PathMenu(HWND, UINT) { MainFrame().CurrentPane().ShowPathMenu(); }

void SortMenu(HWND, UINT) { MainFrame().CurrentPane().ShowSortMenu(); }

void About(HWND mainWindow, UINT)
{
    CAboutDialog dialog;
    dialog.DoModal(CAboutDialog::kTemplateId, mainWindow);
}

void LogSettings(HWND mainWindow, UINT)
{
    CLogSettingsDialog dialog;
    dialog.DoModal(kLogSettingsDialogId, mainWindow);
}

// The folder choice dialog for Folder.strTemp, Folder.str1Path or
// Folder.str2Path; a new start folder of a pane is also shown in it at once.
void FolderSetting(HWND mainWindow, UINT id)
{
    // TemporaryFolder selects strTemp, DefaultFolder1 selects str1Path, and any other id
    // (DefaultFolder2) selects str2Path. The reference writes straight into the settings.
    CSettings::FolderSection& folders = Settings().Folder;
    CWideString& setting = id == Command::TemporaryFolder ? folders.strTemp
                           : id == Command::DefaultFolder1 ? folders.str1Path
                                                           : folders.str2Path;
    CFolderChoiceDialog dialog;
    dialog.m_folder = setting;
    // Cancelling leaves the setting untouched; on OK the main window is repainted to show the new
    // path.
    if (dialog.DoModal(CFolderChoiceDialog::kTemplateId, mainWindow) != IDOK)
        return;
    setting = dialog.m_folder;
    InvalidateRect(mainWindow, nullptr, TRUE);
    // DefaultFolder1 moves pane 1 and DefaultFolder2 moves pane 2.
    if (id != Command::TemporaryFolder)
        MainFrame().Pane(id == Command::DefaultFolder1 ? 1 : 2).GoToPath(setting);
}

// The panes' type icons come from the program's own icon set, which an
// association does not change, so they have nothing to reload afterwards.
void FileAssociations(HWND mainWindow, UINT)
{
    CAssociationDialog dialog;
    dialog.DoModal(CAssociationDialog::kTemplateId, mainWindow);
}

void PasswordCommand(HWND mainWindow, UINT id)
{
    // Only these four ids reach this handler through the table; any other id falls to the default
    // case and does nothing.
    switch (id) {
    case Command::OpenPasswordList: OpenPasswordManager(mainWindow); break;
    case Command::TogglePasswordManager: TogglePasswordManager(mainWindow); break;
    case Command::ChangeMasterPassword: ChangeMasterPassword(mainWindow); break;
    case Command::DeletePasswordStore: DeletePasswordStore(mainWindow); break;
    default: break;
    }
}

// Rows need no order: FindEntry scans linearly and takes the first match, and none of these ranges
// overlap.
const CCommandEntry kCommands[] = {
    { Command::Up, Command::Up, Up },
    { Command::OpenPasswordList, Command::OpenPasswordList, PasswordCommand },
    { Command::Exit, Command::Exit, Exit },
    { Command::TogglePasswordManager, Command::TogglePasswordManager, PasswordCommand },
    { Command::ChangeMasterPassword, Command::ChangeMasterPassword, PasswordCommand },
    { Command::DeletePasswordStore, Command::DeletePasswordStore, PasswordCommand },
    { Command::FirstListStyle, Command::LastListStyle, SetListStyle },
    { Command::FirstView, Command::LastView, ShowView },
    { Command::AdjacentFolderMenu, Command::AdjacentFolderMenu, AdjacentFolderMenu },
    { Command::PaneContextMenu, Command::PaneContextMenu, PaneContextMenu },
    { Command::About, Command::About, About },
    { Command::LogSettings, Command::LogSettings, LogSettings },
    { Command::TemporaryFolder, Command::TemporaryFolder, FolderSetting },
    { Command::DefaultFolder1, Command::DefaultFolder2, FolderSetting },
    { Command::Help, Command::Help, Help },
    { Command::FileAssociations, Command::FileAssociations, FileAssociations },
    { Command::PathMenu, Command::PathMenu, PathMenu },
    { Command::SortMenu, Command::SortMenu, SortMenu },
};

// Returns nullptr when no row's range holds the id.
CCommandEntry const* FindEntry(UINT id)
{
    for (auto const& entry : kCommands) {
        if (id >= entry.first && id <= entry.last)
            return &entry;
    }
    return nullptr;
}

}

// The ranges are 32802–32807, 32815–32821, 32823, 32824 and 32856–32859.
bool IsPaneCommand(UINT id)
{
    return (id >= Command::CompressAndMail && id <= Command::Compress)
           || (id >= Command::Delete && id <= Command::InvertSelection) || id == Command::CopyToFolder
           || id == Command::MoveToFolder || (id >= Command::Open && id <= Command::SendByMail);
}

// The ranges are 32838–32841, 32869 and 32870.
bool IsFrameCommand(UINT id)
{
    return (id >= Command::ExtractToAdjacent && id <= Command::MoveToAdjacent) || id == Command::CopyWithPassword
           || id == Command::MoveWithPassword;
}

bool IsTableCommand(UINT id) { return FindEntry(id) != nullptr; }

// Nothing is handled before the main frame exists. Pane ids are checked first, then frame ids,
// then the table, so an id is served by the first group that claims it. Ids are passed as WORD
// with notify code 0 and no control; every id here is below 65536.
bool DispatchCommand(HWND mainWindow, UINT id)
{
    if (!MainFrameExists())
        return false;
    CMainFrame& frame = MainFrame();
    if (IsPaneCommand(id)) {
        // Pane 1 is used only when it is the current view; home and every other view use pane 2. A
        // pane without a window returns false.
        CFolderViewWindow& pane = frame.CurrentView() == kViewPane1 ? frame.Pane(1) : frame.Pane(2);
        return pane.Handle() && pane.OnCommand(0, static_cast<WORD>(id), nullptr);
    }
    if (IsFrameCommand(id))
        return frame.OnCommand(0, static_cast<WORD>(id), nullptr);
    if (CCommandEntry const* entry = FindEntry(id)) {
        entry->handler(mainWindow, id);
        return true;
    }
    return false;
}
