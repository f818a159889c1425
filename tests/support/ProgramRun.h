// CProgramRun: the whole program on the UI test kit's headless screen,
// started as a start from the command line starts it, with everything it
// keeps (settings and registry, the password store, the single-instance
// channel, the desktop's configuration) in a private folder of the test. The
// test then acts as the user through the kit.
#pragma once

#include "support/UiTestKit.h"

#include <map>
#include <optional>
#include <string>

class CProgramRun {
public:
    // `folder`: an existing host folder that the run may fill.
    explicit CProgramRun(std::string folder);
    ~CProgramRun();
    CProgramRun(CProgramRun const&) = delete;
    CProgramRun& operator=(CProgramRun const&) = delete;

    // Starts the program (its start-up and message loop on the kit's thread)
    // and waits until it is idle.
    void Start(std::wstring const& commandLine = L"");
    // The exit command, as the Menu's "退出" gives it; answers the exit code.
    int Exit();
    // Waits until the program has ended (however it was told to) and answers
    // its exit code.
    int Finish();
    CUiTestKit& Kit() { return *m_kit; }

    // A command as a soft key, a menu or a row sends it to the main window.
    void Send(UINT command);
    // The current view's index.
    int View();
    // Opens the right soft key's popup of the foreground window and taps the
    // entry with this command.
    void ChooseMenuCommand(UINT command);
    // Taps the visible window with exactly this text (a message box's button).
    void TapText(std::wstring const& text);
    // Taps a control of the foreground dialog and types `text` into it,
    // replacing what it held.
    void TypeInto(int controlId, std::wstring const& text);

    std::string const& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::map<std::string, std::optional<std::string>> m_savedEnvironment;
    std::optional<CUiTestKit> m_kit;
};
