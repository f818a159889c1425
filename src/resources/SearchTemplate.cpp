// Dialog 144, the search: a pattern with its history and the invert switch.
#include "resources/DialogTemplates.h"

#include "platform/gui/WinUser.h"

namespace {

const CDialogItem kItems[] = {
    { 1045, WC_STATIC, L"搜索字符串", WS_VISIBLE | SS_LEFT, 7, 7, 172, 10 },
    { 1044, WC_COMBOBOX, nullptr, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT, 7, 20,
      172, 80 },
    { 1046, WC_BUTTON, L"反向选择", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 38, 172, 12 },
};

}

const CDialogTemplate kSearchTemplate { kSearchDialogId, WS_POPUP, 0, 0, 186, 90, L"搜索...", kItems };
