// CAssociationDialog: the file association dialog (template 153, "文件关联").
// Its edit field holds the archive types the user associates with Kelbra, as
// extensions separated by ";" (General.strAssc remembers the last text); the
// Menu soft key clears the field or fills in every type. OK associates the
// types the text contains and releases the others, unless the text is the
// one already stored.
#pragma once

#include "shell/Dialog.h"

class CAssociationDialog : public CDialog {
public:
    static constexpr UINT kTemplateId = 153;

    bool OnInitDialog() override;
    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnSize(WPARAM wParam, LPARAM lParam) override;
    bool OnOK() override;
    bool OnInitMenuPopup(HMENU menu, WORD position, WORD flags) override;

private:
    HWND m_edit = nullptr;
    HWND m_softKeys = nullptr;
};
