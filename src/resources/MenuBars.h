// The program's menu-bar resources (two soft keys each): 102 the main window
// and several dialogs, 1103 and 1104 the password dialogs and pickers, 1106
// the progress dialog, 1107 the overwrite prompt.
#pragma once

#include "platform/base/Types.h"

constexpr UINT kMenuBarMain = 102;
constexpr UINT kMenuBarPasswordWithManager = 1103;
constexpr UINT kMenuBarOkCancel = 1104;
constexpr UINT kMenuBarProgress = 1106;
constexpr UINT kMenuBarOverwrite = 1107;

void RegisterMenuBars();
