// Dialog 143, the compress dialog: destination folder with its history and
// "..." button, archive name, type, update mode and level, the hidden
// dictionary, word-size and solid choices, and the password state line.
#include "resources/DialogTemplates.h"

#include "platform/gui/WinUser.h"

namespace {

constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
// A label beside a field of its height: its line centred on the field's.
constexpr DWORD kBesideField = kLabel | SS_CENTERIMAGE;
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST;
constexpr DWORD kHiddenList = WS_TABSTOP | CBS_DROPDOWNLIST;

const CDialogItem kItems[] = {
    { 1030, WC_STATIC, L"文件夹", kLabel, 7, 8, 150, 10 },
    { 1047, WC_BUTTON, L"...", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 164, 7, 15, 12 },
    { 1034, WC_COMBOBOX, nullptr, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL, 7, 21, 172, 80 },
    { 1031, WC_STATIC, L"名称", kBesideField, 7, 39, 42, 13 },
    { 1035, WC_EDIT, nullptr, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 52, 37, 127, 13 },
    { 1042, WC_STATIC, L"类型", kBesideField, 7, 55, 42, 13 },
    { 1041, WC_COMBOBOX, nullptr, kList, 52, 53, 127, 100 },
    { 1038, WC_STATIC, L"模式", kBesideField, 7, 71, 42, 13 },
    { 1039, WC_COMBOBOX, nullptr, kList, 52, 69, 127, 60 },
    { 1056, WC_STATIC, L"等级", kBesideField, 7, 87, 42, 13 },
    { 1055, WC_COMBOBOX, nullptr, kList, 52, 85, 127, 80 },
    { 1053, WC_STATIC, L"字典", SS_LEFT, 7, 103, 42, 13 },
    { 1051, WC_COMBOBOX, nullptr, kHiddenList, 52, 101, 127, 80 },
    { 1054, WC_STATIC, L"Word", SS_LEFT, 7, 103, 42, 13 },
    { 1052, WC_COMBOBOX, nullptr, kHiddenList, 140, 101, 39, 80 },
    { 1067, WC_BUTTON, L"固实压缩", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 103, 80, 12 },
    { 1005, WC_STATIC, L"没有设置密码", kLabel, 7, 104, 172, 10 },
};

}

const CDialogTemplate kCompressTemplate { kCompressDialogId, WS_POPUP, 0, 0, 186, 126, L"添加到压缩文件", kItems };
