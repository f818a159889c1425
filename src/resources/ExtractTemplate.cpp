// Dialog 142, the extract dialog: destination folder with its history and
// "..." button, the password with its mask switch, and the overwrite and path
// modes.
#include "resources/DialogTemplates.h"

#include "platform/gui/WinUser.h"

namespace {

constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
// A label beside a field of its height: its line centred on the field's.
constexpr DWORD kBesideField = kLabel | SS_CENTERIMAGE;
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST;

const CDialogItem kItems[] = {
    { 1030, WC_STATIC, L"文件夹", kLabel, 7, 8, 150, 10 },
    { 1047, WC_BUTTON, L"...", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 164, 7, 15, 12 },
    { 1029, WC_COMBOBOX, nullptr, kList, 7, 21, 172, 80 },
    { 1005, WC_STATIC, L"密码", kLabel, 7, 40, 60, 10 },
    { 1001, WC_BUTTON, L"掩盖密码", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 99, 39, 80, 12 },
    { 1000, WC_EDIT, nullptr, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 7, 53, 172, 13 },
    { 1028, WC_STATIC, L"覆盖", kBesideField, 7, 73, 50, 13 },
    { 1058, WC_COMBOBOX, nullptr, kList, 60, 71, 119, 80 },
    { 1031, WC_STATIC, L"路径模式", kBesideField, 7, 89, 50, 13 },
    { 1059, WC_COMBOBOX, nullptr, kList, 60, 87, 119, 60 },
};

}

const CDialogTemplate kExtractTemplate { kExtractDialogId, WS_POPUP, 0, 0, 186, 134, L"解压缩...", kItems };
