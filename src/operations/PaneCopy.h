// CopyBetweenPanes: the one routine behind every copy or move that starts
// from a pane (to the other pane's folder, to a chosen folder, into the
// archive open in the other pane, with a password). From the two folders it
// picks one of four ways:
//   - a folder copy out of the source (file-system folder or archive) into a
//     file-system folder;
//   - an addition of the source's files into the archive the other pane shows;
//   - both, through a temporary folder, from an archive into an archive (the
//     temporary folder is removed on every way out);
//   - a duplicate of files next to themselves when the destination is the
//     source's own folder ("report.txt" gives "report_1.txt").
// A move removes its sources only after their copies arrived whole: an
// addition that failed or was cancelled leaves the sources where they were.
//
// Runs on the user-interface thread; the folder operations run on workers
// under the progress dialog. Refusals say "不支持的操作。"; a cancel is silent.
#pragma once

#include "panel/Panel.h"

#include <optional>

struct CPaneCopyRequest {
    bool move { false };
    // The folder chosen in the folder dialog; none: the other pane's path.
    std::optional<CWideString> chosenDestination;
    // Ask for the password (and header encryption) of an addition.
    bool askPassword { false };
};

void CopyBetweenPanes(CPanel& source, CPanel& destination, CPaneCopyRequest const& request);
