// CPlainOverwritePrompt: dialog 141 as the built-in operation dialogs show it
// (OperationDialogs.h): the existing file and the new one with their sizes and
// times, and the five answers in the right soft key's popup; the left key
// cancels, the title bar's OK answers "yes to all".
#pragma once

#include "operations/OperationDialogs.h"
#include "shell/Dialog.h"

class CPlainOverwritePrompt : public CDialog {
public:
    explicit CPlainOverwritePrompt(COverwriteQuestion const& question) : m_question(question) {}

    // One of OverwritePromptResult.
    INT_PTR Ask(HWND owner);

    bool OnInitDialog() override;
    bool OnOK() override;
    bool OnSize(WPARAM wParam, LPARAM lParam) override;
    bool OnCommand(WORD notifyCode, WORD id, HWND control) override;
    bool OnInitMenuPopup(HMENU menu, WORD position, WORD flags) override;

private:
    COverwriteQuestion const& m_question;
    HWND m_softKeyBar = nullptr;
    // Where the template puts the four lines, from top to bottom.
    RECT m_templateRects[4] {};
    bool m_laidOut = false;
};

// The text that describes one file: its name in pieces of 88 characters
// (each followed by a blank, so long names can wrap), its size in bytes and
// its modification time, each when known.
CWideString OverwriteFileText(CWideString const& name, std::optional<UInt64> size, std::optional<FILETIME> time);
