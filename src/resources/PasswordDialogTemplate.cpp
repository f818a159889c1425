// Dialog 107, the password dialog: the password and its confirmation, the
// mask switch, and the AES-256 and header-encryption choices of a new archive.
#include "resources/DialogTemplates.h"

#include "platform/gui/WinUser.h"

namespace {

constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
constexpr DWORD kPassword = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD;
constexpr DWORD kCheckBox = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

const CDialogItem kItems[] = {
    { 1005, WC_STATIC, L"密码", kLabel, 7, 9, 40, 10 },
    { 1000, WC_EDIT, nullptr, kPassword, 50, 7, 105, 13 },
    { 1004, WC_STATIC, L"重新输入", kLabel, 7, 27, 40, 10 },
    { 1003, WC_EDIT, nullptr, kPassword, 50, 25, 105, 13 },
    { 1001, WC_BUTTON, L"掩盖密码", kCheckBox, 7, 44, 70, 12 },
    { 1040, WC_BUTTON, L"AES - 256", kCheckBox, 82, 44, 73, 12 },
    { 1043, WC_BUTTON, L"加密文件头", kCheckBox, 7, 60, 148, 12 },
};

}

const CDialogTemplate kPasswordDialogTemplate { kPasswordDialogId, WS_POPUP, 0, 0, 162, 90, L"密码", kItems };
