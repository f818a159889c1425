// Dialog 139, the master password: the existing password, the new one and its
// confirmation, and the mask switch.
#include "resources/DialogTemplates.h"

#include "platform/gui/WinUser.h"

namespace {

constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
constexpr DWORD kPassword = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD;

const CDialogItem kItems[] = {
    { 1011, WC_STATIC, L"现有密码", kLabel, 7, 9, 50, 10 },
    { 1008, WC_EDIT, nullptr, kPassword, 60, 7, 119, 13 },
    { 1012, WC_STATIC, L"新建", kLabel, 7, 27, 50, 10 },
    { 1009, WC_EDIT, nullptr, kPassword, 60, 25, 119, 13 },
    { 1004, WC_STATIC, L"重新输入", kLabel, 7, 45, 50, 10 },
    { 1010, WC_EDIT, nullptr, kPassword, 60, 43, 119, 13 },
    { 1001, WC_BUTTON, L"掩盖密码", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 62, 172, 12 },
};

}

const CDialogTemplate kMasterPasswordTemplate { kMasterPasswordDialogId, WS_POPUP, 0, 0, 186, 90, L"主密码", kItems };
