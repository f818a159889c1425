// The two menus built anew each time they open: the Menu popup of the right
// soft key (from the current view and the panes' state) and the adjacent-
// folder menu (the commands that act between the two panes).
#pragma once

#include "platform/gui/WinUser.h"
#include "shell/MenuFacts.h"

struct CMenuPopupState {
    int currentView = 0;
    // The current pane's facts when the current view is a pane (1 or 2).
    CMenuFacts facts;
    int paneListStyle = 3;
    bool passwordManagerOn = false;
};

// Empties `popup` and fills it for the state.
void BuildMenuPopup(HMENU popup, CMenuPopupState const& state);
// A new popup with the adjacent-folder commands, or null when nothing is
// selected. The caller destroys it.
HMENU BuildAdjacentFolderMenu(CMenuFacts const& facts);

// A pane's context menu: its archive entries, the Edit submenu and
// "搜索...". The caller destroys it.
HMENU BuildPaneContextMenu(CMenuFacts const& facts);

// Texts of the entries that carry a name: "解压缩到 a\" for "a.b.c", and
// "添加到 NAME.zip" / "压缩为 NAME.zip 并发送邮件" for the default archive name
// (string 10001 when that name is empty or begins with ".").
CWideString ExtractToEntryText(CWideString const& firstName);
CWideString ArchiveNameForMenu(CWideString const& addName);
