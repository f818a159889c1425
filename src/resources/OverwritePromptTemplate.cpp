// Dialog 141, the overwrite question: the file that exists and the file that
// would replace it, each under its line of question.
#include "resources/DialogTemplates.h"

#include "platform/gui/WinUser.h"

namespace {

constexpr DWORD kText = WS_VISIBLE | SS_LEFT;
// File names show every '&' as it stands.
constexpr DWORD kFileText = kText | SS_NOPREFIX;

const CDialogItem kItems[] = {
    { 1028, WC_STATIC, L"您想要覆盖 ", kText, 7, 7, 172, 10 },
    { 1024, WC_STATIC, nullptr, kFileText, 7, 19, 172, 40 },
    { 1027, WC_STATIC, L"来替换下面的文件吗？", kText, 7, 62, 172, 10 },
    { 1025, WC_STATIC, nullptr, kFileText, 7, 74, 172, 40 },
};

}

const CDialogTemplate kOverwritePromptTemplate { kOverwritePromptDialogId, WS_POPUP, 0, 0, 186, 126, L"覆盖", kItems };
