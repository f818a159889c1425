// Dialog 147, the log settings: four check boxes, each for one log setting.
#include "resources/DialogTemplates.h"

#include "platform/gui/WinUser.h"

namespace {

constexpr DWORD kCheckBox = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

const CDialogItem kItems[] = {
    { 1068, WC_BUTTON, L"显示", kCheckBox, 7, 7, 172, 12 },
    { 1066, WC_BUTTON, L"调试", kCheckBox, 7, 23, 172, 12 },
    { 1067, WC_BUTTON, L"记录到文件", kCheckBox, 7, 39, 172, 12 },
    { 1069, WC_BUTTON, L"时间戳", kCheckBox, 7, 55, 172, 12 },
};

}

const CDialogTemplate kLogSettingsTemplate { kLogSettingsDialogId, WS_POPUP, 0, 0, 186, 80, L"日志设定", kItems };
