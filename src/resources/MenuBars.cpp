// The menu-bar resources as tables. Popups whose items depend on the moment
// (the Menu of 102, the options of 1107) are built when they open.
#include "resources/MenuBars.h"

#include "platform/gui/AygShell.h"

namespace {

// "向上" (105) / "菜单" (106, a popup). The left key's text follows the view.
// 1103: the left key (1) has no text; "密码管理" (108) opens the password list.
// 1104: the left key (1) has no text; "取消" (107) cancels.
// 1106: "取消" (107) cancels; "暂停" (116) pauses and continues.
// 1107: "取消" (107) cancels; "选项" (119) opens the answers.
const CMenuBarResource kMenuBars[] = {
    { kMenuBarMain, { 32772, 105 }, { 40003, 106, true } },
    { kMenuBarPasswordWithManager, { 1, 0 }, { 32797, 108 } },
    { kMenuBarOkCancel, { 1, 0 }, { 2, 107 } },
    { kMenuBarProgress, { 2, 107 }, { 32809, 116 } },
    { kMenuBarOverwrite, { 2, 107 }, { 40006, 119, true } },
};

}

void RegisterMenuBars() { RegisterMenuBarResources(kMenuBars); }
