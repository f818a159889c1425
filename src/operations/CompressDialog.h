// CCompressDialog: the compress dialog (template 143, "添加到压缩文件"), shown
// before an add operation runs: where the archive goes (the folder list with
// its history and the tree picker) and its name, its type, update mode and
// level, and its password (the password dialog, from the right soft key's
// menu). The dictionary and word-size lists are filled for the chosen method
// and level but stay hidden; their default values go with the choices. On OK
// the choices are left in m_choices.
#pragma once

#include "operations/CompressChoices.h"
#include "operations/CompressOptionList.h"
#include "operations/FolderHistoryList.h"
#include "shell/Dialog.h"

class CCompressDialog : public CDialog {
public:
    static constexpr UINT kTemplateId = 143;
    static constexpr WORD kPasswordCommand = 32777;
    static constexpr WORD kBrowseCommand = 1047;

    // In: the archive's base name, full path and password; out after OK:
    // every choice.
    CCompressChoices m_choices;

    bool OnInitDialog() override;
    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnSize(WPARAM wParam, LPARAM lParam) override;
    bool OnInitMenuPopup(HMENU menu, WORD position, WORD flags) override;
    bool OnOK() override;

private:
    HWND Item(int id) const { return GetDlgItem(m_hWnd, id); }
    int TypeIndex() const;
    CompressMethod SelectedMethod() const;
    void FillList(int id, CCompressOptionList const& list) const;
    // Item data of the selected entry; -1 when the list is empty (or, with
    // `needsChoice`, holds fewer than two entries).
    Int64 SelectedValue(int id, bool needsChoice) const;
    void RefreshLevels();
    void RefreshSizes();
    void FollowTypeInName(int previousType);
    void AskPassword();
    void ShowPasswordState();

    CFolderHistoryList m_folders;
    HWND m_softKeyBar = nullptr;
    int m_typeIndex = 0;
    bool m_aes = false;
    bool m_encryptHeaders = true;
    bool m_solid = false;
};

// The name the dialog starts from: the base name without its folder, cut at
// its last '.' unless that dot starts the name, with ".zip" appended.
CWideString InitialArchiveName(CWideString const& baseName);
// Whether a password can protect a Zip archive: only characters 0x20 to 0x7F.
bool IsZipPassword(CWideString const& password);
