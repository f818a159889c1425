// What the Menu popup and the adjacent-folder menu are built from: the state
// of the current pane P and the other pane O when the popup opens.
#pragma once

#include "core/StringBase.h"

// One pane's part of the facts, as the pane reports it.
struct CPaneFacts {
    int selectedCount = 0;
    bool firstIsFolder = false;
    CWideString firstName;
    // The default archive name of the selection (the compress operation's rule).
    CWideString addName;
    bool isFileSystem = false; // the folder type is "klbFile"
    bool atRoot = false;       // the folder type is "klbRoot"
    bool inArchive = false;    // archive levels are open
    bool anySelectedIsArchive = false;
    // Selected entries of the pane's list control.
    int listSelectedCount = 0;
};

struct CMenuFacts {
    CPaneFacts pane;  // P
    CPaneFacts other; // O

    bool Single() const { return pane.selectedCount == 1; }
    bool ArchiveChosen() const { return !pane.atRoot && (pane.inArchive || pane.anySelectedIsArchive); }
    bool CanTransfer() const { return !pane.atRoot && pane.listSelectedCount > 0; }
};
