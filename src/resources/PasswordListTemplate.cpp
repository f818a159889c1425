// Dialog 138, the password list: identifier and password fields, the mask
// switch and the list of the stored identifiers (in list order, unsorted).
#include "resources/DialogTemplates.h"

#include "platform/gui/WinUser.h"

namespace {

constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
constexpr DWORD kField = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

const CDialogItem kItems[] = {
    { 1010, WC_STATIC, L"标识", kLabel, 7, 9, 40, 10 },
    { 1007, WC_EDIT, nullptr, kField, 50, 7, 129, 13 },
    { 1009, WC_STATIC, L"密码", kLabel, 7, 26, 40, 10 },
    { 1001, WC_BUTTON, L"掩盖密码", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 60, 25, 119, 12 },
    { 1008, WC_EDIT, nullptr, kField | ES_PASSWORD, 7, 39, 172, 13 },
    { 1006, WC_LISTBOX, nullptr, WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
      7, 57, 172, 67 },
};

}

const CDialogTemplate kPasswordListTemplate { kPasswordListDialogId, WS_POPUP, 0, 0, 186, 131, L"密码管理器", kItems };
