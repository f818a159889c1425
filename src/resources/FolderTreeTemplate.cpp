// Dialog 154, the folder tree picker: one tree view of the device's folders.
#include "resources/DialogTemplates.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/WinUser.h"

namespace {

constexpr DWORD kTree =
    WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS
    | TVS_SHOWSELALWAYS;

const CDialogItem kItems[] = {
    { 1074, WC_TREEVIEW, nullptr, kTree, 7, 7, 172, 76 },
};

}

const CDialogTemplate kFolderTreeTemplate { kFolderTreeDialogId, WS_POPUP, 0, 0, 186, 90, L"选择一个文件夹", kItems };
