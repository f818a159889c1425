// The operations a pane performs on its selection. Archive work becomes one
// command string for the drivers (test, extract, compress, compress and
// send); deleting, renaming, new folders and copying go through the pane's
// folder, the long ones on a worker under the progress dialog. Each runs on
// the user-interface thread, keeps the pane's change checks quiet while it
// runs, shows and logs its refusals through the pane's host, and reloads the
// pane's list where the folder changed.
//
// The selection's full paths are the pane's path text followed by each
// item's relative name.
#pragma once

#include "core/RecordList.h"
#include "core/WideStringList.h"
#include "panel/Panel.h"

// The full paths of the selected items, in selection order.
CWideStringList SelectedFullPaths(CPanel const& panel);

// Tests the selected archives (a file-system folder, files only). Refusals
// only write a log line. The driver's result; false when refused.
bool TestSelection(CPanel& panel);

// Extracts the selected archives into `outputFolder` (empty: the engine's
// choice), with the extract dialog when `showDialog`. Inside an archive the
// pane's selection is not archives but items to copy out: the caller copies
// them to the other pane instead (ExtractCopiesInstead says when).
bool ExtractSelection(CPanel& panel, CWideString const& outputFolder, bool showDialog);
bool ExtractCopiesInstead(CPanel const& panel);
// The folder "extract here" uses: the pane's path text and the first
// selected name cut before its extensions ("" without a selection).
CWideString ExtractHereFolder(CPanel const& panel);

struct CCompressSelectionRequest {
    bool withoutDialog { true };
    bool mail { false };
    // The folder the archive goes into (empty: the pane's folder), or with
    // `locationIsArchivePath` the archive's whole path.
    CWideString outputLocation;
    bool locationIsArchivePath { false };
    CWideString password;
};
// Adds the selection to a new Zip archive named after it. The driver's result.
bool CompressSelection(CPanel& panel, CCompressSelectionRequest const& request);

// Deletes the selection, asking first with `ask`: from a file-system folder
// directly (a folder open in either pane is refused), from an archive folder
// through DeleteInFolder, after which the pane leaves the archive when
// nothing was deleted.
void DeleteSelection(CPanel& panel, bool ask);
// Asks, then deletes `indices` of an archive folder on a worker. 1 when the
// deletion ran (whatever its result), 0 when refused, declined or not started.
int DeleteInFolder(CPanel& panel, CRecordList<UInt32> const& indices);

// The end of in-place editing of item `item`: true accepts the new label.
// A null text (editing cancelled) does nothing.
bool RenameFocused(CPanel& panel, Int32 item, const wchar_t* newText);

// Creates "新建文件夹", or "新建文件夹(n)" with the first free n, and focuses it.
void NewFolder(CPanel& panel);

// Sets (or with `invert` clears) the selection of every item whose name
// matches `pattern` ('*' and '?', any case); the number of items matched.
int SelectByPattern(CPanel& panel, CWideString const& pattern, bool invert);

// Hands the first selected item to the desktop's mail program as an
// attachment; false (and a log line) when nothing is selected or the launch
// failed.
bool SendSelectionByMail(CPanel& panel);
