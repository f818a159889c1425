// Dialog 145, the folder choice: a drop-down list of likely folders under its
// label.
#include "resources/DialogTemplates.h"

#include "platform/gui/WinUser.h"

namespace {

const CDialogItem kItems[] = {
    { 1030, WC_STATIC, L"文件夹", WS_VISIBLE | SS_LEFT, 7, 7, 172, 10 },
    { 1034, WC_COMBOBOX, nullptr, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 7, 20, 172, 80 },
};

}

const CDialogTemplate kFolderChoiceTemplate { kFolderChoiceDialogId, WS_POPUP, 0, 0, 186, 90, L"选择文件夹", kItems };
