// Dialog 153, the file associations: a caption and the multi-line text of the
// archive types associated with Kelbra.
#include "resources/DialogTemplates.h"

#include "platform/gui/WinUser.h"

namespace {

const CDialogItem kItems[] = {
    { 1069, WC_STATIC, L"用 Kelbra 关联", WS_VISIBLE | SS_LEFT, 7, 7, 172, 10 },
    { 1064, WC_EDIT, nullptr, WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, 7, 21,
      172, 60 },
};

}

const CDialogTemplate kAssociationTemplate { kAssociationDialogId, WS_POPUP, 0, 0, 186, 90, L"文件关联", kItems };
