// COperationsProgram: the whole program (CProgramRun) with what tests of its
// operations need besides: operations run modal loops, so the test never
// calls one and waits; Post hands the call to the user-interface thread and
// returns, the test acts on what appears (the progress dialog, a question
// from the worker, a message box) and waits for the worker's end. Every log
// level shows in the log view, without time stamps.
#pragma once

#include "support/ProgramRun.h"
#include "tests/platform/system/SystemTestSupport.h"

#include <functional>
#include <string>
#include <vector>

// The temporary folders of pane copies now in the system's temporary folder.
std::vector<std::string> PaneCopyTemporaries();

class COperationsProgram {
public:
    COperationsProgram();

    void Start();
    CProgramRun& Run() { return m_run; }
    CUiTestKit& Kit() { return m_run.Kit(); }
    CTestFolder const& Folder() const { return m_folder; }
    // Device path of a name in the scratch folder ('/' separates folders).
    std::wstring Device(std::string const& name) const;

    // Runs `action` on the user-interface thread without waiting for it.
    void Post(std::function<void()> action);
    // Whether every posted action has returned.
    bool PostedActionDone() const;
    // Waits until no operation's worker runs and the program idles.
    void WaitForOperation();
    // Waits until the posted actions have returned, through every operation
    // they run one after the other; false (and a failure) when one is still
    // waiting for the user after them.
    bool WaitForPostedActions();
    // Waits until the worker put a question (a window of another thread than
    // the program's is in the foreground) or ended; true for a question.
    bool WaitForQuestion();
    // Answers every overwrite prompt the running operation puts: the first
    // with `firstAnswer` (a command of the prompt, or 2 for Cancel), the
    // rest with No. The number of prompts answered.
    int AnswerOverwritePrompts(UINT firstAnswer);

    // The message box in the foreground: its caption and text ("" when none).
    std::wstring BoxCaption() const;
    std::wstring BoxText() const;
    // Answers the message box with a button (IDOK, IDYES, ...).
    void AnswerBox(int button);
    // The log view's lines, in order.
    std::vector<std::wstring> LogLines();
    bool LogHas(std::wstring const& line);

private:
    CTestFolder m_folder;
    CProgramRun m_run;
    HWND m_poster = nullptr;
};
