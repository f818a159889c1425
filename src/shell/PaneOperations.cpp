// The entry points of the pane operations: each hands the pane's model to
// the operation, and copy and move take the two panes of the main frame.
#include "shell/PaneOperations.h"

#include "operations/FolderChoiceDialog.h"
#include "operations/PaneCopy.h"
#include "operations/PanelOperations.h"
#include "operations/SearchDialog.h"
#include "shell/FolderViewWindow.h"
#include "shell/MainFrame.h"

// Each wrapper hands pane.Panel(), the pane's model, to the global function of the same name. The
// qualified call resolves by argument type to the overload that takes the model, not back to this
// one.
void TestSelection(CFolderViewWindow& pane) { ::TestSelection(pane.Panel()); }

void ExtractSelection(CFolderViewWindow& pane, CWideString const& outputFolder, bool showDialog)
{
    // Inside an archive the selection is copied out to the other pane.
    if (ExtractCopiesInstead(pane.Panel())) {
        // Here the extraction becomes a copy from this pane into the other pane. It does not move
        // and asks for no password. showDialog decides whether a destination dialog appears.
        // outputFolder is not used on this path.
        CopyBetweenPanes(false, pane.PaneNumber() == 2, showDialog, false);
        return;
    }
    ::ExtractSelection(pane.Panel(), outputFolder, showDialog);
}

void CompressSelection(CFolderViewWindow& pane, bool withoutDialog, bool mail, CWideString const& outputLocation,
                       bool locationIsArchivePath, CWideString const& password)
{
    // The parameters are gathered into one request, from which the model-level compress operation
    // reads them.
    CCompressSelectionRequest request;
    request.withoutDialog = withoutDialog;
    request.mail = mail;
    request.outputLocation = outputLocation;
    request.locationIsArchivePath = locationIsArchivePath;
    request.password = password;
    ::CompressSelection(pane.Panel(), request);
}

void DeleteSelection(CFolderViewWindow& pane, bool ask) { ::DeleteSelection(pane.Panel(), ask); }

bool RenameFocused(CFolderViewWindow& pane, Int32 item, const wchar_t* newText)
{
    return ::RenameFocused(pane.Panel(), item, newText);
}

void NewFolder(CFolderViewWindow& pane) { ::NewFolder(pane.Panel()); }

void SelectByPattern(CFolderViewWindow& pane)
{
    CSearchDialog dialog;
    // Nothing is selected unless the dialog ends with OK. Afterwards the pane refreshes so that
    // its list shows the new selection.
    if (dialog.DoModal(CSearchDialog::kTemplateId, pane.ParentWindow()) != IDOK)
        return;
    ::SelectByPattern(pane.Panel(), dialog.m_pattern, dialog.m_invert);
    pane.RefreshSelectionDisplay();
}

void SendFirstSelectedByMail(CFolderViewWindow& pane) { SendSelectionByMail(pane.Panel()); }

void CopyBetweenPanes(bool move, bool sourceIsPane2, bool askDestination, bool askPassword)
{
    // The destination is always the pane not named as the source.
    CFolderViewWindow& source = MainFrame().Pane(sourceIsPane2 ? 2 : 1);
    CFolderViewWindow& destination = MainFrame().Pane(sourceIsPane2 ? 1 : 2);
    CPaneCopyRequest request;
    request.move = move;
    request.askPassword = askPassword;
    // With askDestination, the chooser starts at the destination pane's path text and its choice
    // becomes chosenDestination, and a cancel ends the copy. Otherwise chosenDestination keeps the
    // request's default.
    if (askDestination) {
        CWideString folder = destination.PathText();
        if (!ChooseFolder(source.ParentWindow(), folder))
            return;
        request.chosenDestination = folder;
    }
    // The unqualified call resolves by argument types to the overload that takes the two models,
    // not back to this function.
    CopyBetweenPanes(source.Panel(), destination.Panel(), request);
}
