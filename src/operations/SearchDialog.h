// CSearchDialog: the search dialog (template 144, "搜索..."): a wildcard
// pattern with which a pane selects its items (or clears their selection
// with "反向选择"). The patterns used before are offered in the drop-down
// list, alphabetically; the history lives in the setting
// Folder.strWildcards, the pattern just used first.
#pragma once

#include "core/StringBase.h"
#include "shell/Dialog.h"

class CSearchDialog : public CDialog {
public:
    static constexpr UINT kTemplateId = 144;
    // How many entries of the list are carried into the saved history.
    static constexpr int kRemembered = 30;

    // Out after OK: the pattern (empty when none was given) and the switch.
    CWideString m_pattern;
    bool m_invert = false;

    bool OnInitDialog() override;
    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnSize(WPARAM wParam, LPARAM lParam) override;
    bool OnOK() override;

private:
    HWND m_combo = nullptr;
    HWND m_softKeyBar = nullptr;
};
