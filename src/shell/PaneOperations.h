// The operations a pane starts on its selection: the archive commands handed
// to the drivers (test, extract, compress, compress and send by e-mail),
// deleting, renaming in place, new folders, selecting by a pattern, sending an
// item by e-mail, and copying or moving between the panes.
// The work itself is done by the operations (operations/PanelOperations.h
// and operations/PaneCopy.h) on the pane's model.
#pragma once

#include "core/StringBase.h"
#include "platform/base/Types.h"

class CFolderViewWindow;

void TestSelection(CFolderViewWindow& pane);
// Into `outputFolder` (empty: the driver's choice), with the extract dialog
// when asked.
void ExtractSelection(CFolderViewWindow& pane, CWideString const& outputFolder, bool showDialog);
// Under the default name in `outputLocation` (empty: the pane's folder), or
// into the archive path it names when `locationIsArchivePath`.
void CompressSelection(CFolderViewWindow& pane, bool withoutDialog, bool mail, CWideString const& outputLocation,
                       bool locationIsArchivePath, CWideString const& password);
void DeleteSelection(CFolderViewWindow& pane, bool ask);
// The end of in-place editing of item `item`: true accepts the new label. A
// null text means the editing was cancelled.
bool RenameFocused(CFolderViewWindow& pane, Int32 item, const wchar_t* newText);
void NewFolder(CFolderViewWindow& pane);
void SelectByPattern(CFolderViewWindow& pane);
void SendFirstSelectedByMail(CFolderViewWindow& pane);
// The copy or move of the source pane's selection to the other pane's folder
// (or to a folder chosen in a dialog), into an archive open there included.
void CopyBetweenPanes(bool move, bool sourceIsPane2, bool askDestination, bool askPassword);
