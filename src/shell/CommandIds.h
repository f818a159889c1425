// The program's command ids: what the soft keys, menus, accelerators and the
// rows of the home, options and password views send to the main window, and
// what the main window sends on to a pane or the main frame.
#pragma once

#include "platform/base/Types.h"

namespace Command {

constexpr UINT Up = 32772;                   // left soft key ("向上" / "返回")
constexpr UINT MenuButton = 40003;           // right soft key, opens the Menu popup
constexpr UINT About = 40002;                // also Ctrl+A
constexpr UINT Exit = 32780;
constexpr UINT Help = 32849;

// Pane commands (the pane's own OnCommand).
constexpr UINT CompressAndMail = 32802;
constexpr UINT CompressAndMailNoDialog = 32803;
constexpr UINT Extract = 32804;
constexpr UINT ExtractHere = 32805;
constexpr UINT ExtractToFolder = 32806;
constexpr UINT Compress = 32807;
constexpr UINT Delete = 32815;
constexpr UINT CompressNoDialog = 32816;
constexpr UINT Rename = 32817;
constexpr UINT NewFolder = 32818;
constexpr UINT SelectAll = 32819;
constexpr UINT DeselectAll = 32820;
constexpr UINT InvertSelection = 32821;
constexpr UINT SelectByPattern = 32822;
constexpr UINT CopyToFolder = 32823;
constexpr UINT MoveToFolder = 32824;
constexpr UINT Open = 32856;
constexpr UINT OpenWithProgram = 32857;
constexpr UINT Test = 32858;
constexpr UINT SendByMail = 32859;

// List styles 0..3 (large icons, small icons, list, details).
constexpr UINT FirstListStyle = 32828;
constexpr UINT LastListStyle = 32831;
// Views 0..5.
constexpr UINT FirstView = 32832;
constexpr UINT LastView = 32837;

// Between the panes (CMainFrame::OnCommand).
constexpr UINT ExtractToAdjacent = 32838;
constexpr UINT CompressToAdjacent = 32839;
constexpr UINT CopyToAdjacent = 32840;
constexpr UINT MoveToAdjacent = 32841;
constexpr UINT CopyWithPassword = 32869;
constexpr UINT MoveWithPassword = 32870;

// Rows of the home and options views.
constexpr UINT AdjacentFolderMenu = 32842;
constexpr UINT PaneContextMenu = 32843;
constexpr UINT LogSettings = 32848;
constexpr UINT TemporaryFolder = 32851;
constexpr UINT DefaultFolder1 = 32854;
constexpr UINT DefaultFolder2 = 32855;
constexpr UINT FileAssociations = 32868;

// The current pane's header bar menus.
constexpr UINT PathMenu = 32872;
constexpr UINT SortMenu = 32871;

// Password manager.
constexpr UINT OpenPasswordList = 32777;
constexpr UINT ChangeMasterPassword = 32778;
constexpr UINT TogglePasswordManager = 32790;
constexpr UINT DeletePasswordStore = 32795;

}
