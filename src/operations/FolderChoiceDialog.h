// CFolderChoiceDialog: the folder choice dialog (template 145, "选择文件夹"):
// a drop-down list of likely folders (the two panes' folders and the folder
// history) and the right soft key "更多", which opens the folder tree picker.
// Used for the temporary folder and the panes' start folders, and by copy
// and move between panes to choose the destination.
#pragma once

#include "core/StringBase.h"
#include "operations/FolderHistoryList.h"
#include "shell/Dialog.h"

class CFolderChoiceDialog : public CDialog {
public:
    static constexpr UINT kTemplateId = 145;
    // The right soft key "更多": the folder tree picker.
    static constexpr WORD kMoreCommand = 1047;

    // In: the folder to select. Out after OK: the folder chosen, ending in
    // '\' ("\" when the list had none selected).
    CWideString m_folder;

    bool OnInitDialog() override;
    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnSize(WPARAM wParam, LPARAM lParam) override;
    bool OnOK() override;

private:
    CFolderHistoryList m_list;
    HWND m_softKeyBar = nullptr;
};

// Runs the folder choice dialog owned by `owner`, starting from `folder`,
// which receives the folder chosen; false when it was cancelled.
bool ChooseFolder(HWND owner, CWideString& folder);
