// Dialog 105, the about box: the program's icon, name and version, two credit
// lines, and the web and mail links.
#include "resources/DialogTemplates.h"

#include "platform/gui/WinUser.h"

namespace {

constexpr DWORD kLink = WS_VISIBLE | SS_CENTER | SS_NOTIFY;

const CDialogItem kItems[] = {
    { 201, WC_STATIC, nullptr, WS_VISIBLE | SS_ICON, 7, 7, 26, 26 },
    { 202, WC_STATIC, L"Kelbra v.3.1.7 (build 3182)", WS_VISIBLE | SS_LEFT, 40, 7, 109, 10 },
    { 203, WC_STATIC, nullptr, WS_VISIBLE | SS_LEFT, 40, 20, 109, 20 },
    { 1059, WC_STATIC, nullptr, kLink, 7, 62, 142, 10 },
    { 1060, WC_STATIC, nullptr, kLink, 7, 76, 142, 10 },
};

}

const CDialogTemplate kAboutTemplate { kAboutDialogId, WS_POPUP, 0, 0, 156, 129, L"关于 Kelbra", kItems };
