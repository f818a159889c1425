// Dialog 140, the progress of an operation: four rows of label and figure
// (size, elapsed time, remaining time, speed), a status line two lines high
// and the progress bar along the bottom.
#include "resources/DialogTemplates.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/WinUser.h"

namespace {

constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;

const CDialogItem kItems[] = {
    { 1013, WC_STATIC, L"大小", kLabel, 7, 7, 50, 10 },
    { 1014, WC_STATIC, L"0", kLabel, 60, 7, 108, 10 },
    { 1016, WC_STATIC, L"完成", kLabel, 7, 20, 50, 10 },
    { 1017, WC_STATIC, L"0", kLabel, 60, 20, 108, 10 },
    { 1018, WC_STATIC, L"剩余", kLabel, 7, 33, 50, 10 },
    { 1019, WC_STATIC, L"0", kLabel, 60, 33, 108, 10 },
    { 1020, WC_STATIC, L"速度", kLabel, 7, 46, 50, 10 },
    { 1021, WC_STATIC, L"0", kLabel, 60, 46, 108, 10 },
    { 1022, WC_STATIC, L" ", kLabel, 7, 60, 161, 20 },
    { 1015, PROGRESS_CLASS, nullptr, WS_VISIBLE, 7, 90, 161, 12 },
};

}

const CDialogTemplate kProgressTemplate { kProgressDialogId, WS_POPUP, 0, 0, 175, 111, L"进度", kItems };
