// CProgressDialog: dialog 140, the one modal dialog every long operation shows
// while its worker thread runs. The worker never touches a window: it writes
// figures and texts into the dialog's CProgressState and polls its flags; a
// 300 ms timer shows what changed (CProgressDisplay). The left soft key
// cancels (pausing first), the right one pauses and continues, the title
// bar's OK cancels as well and lets the program go on with its queue.
//
// The dialog signals its started event once it is on screen, so that the
// worker's first report never comes before it, and it ends only when the
// worker posts the work finished message (1025) as its last action. While the
// object exists the main frame knows it as the running operation, so that an
// exit cancels it.
#pragma once

#include "operations/ProgressDisplay.h"
#include "operations/ProgressState.h"
#include "shell/Dialog.h"
#include "shell/RunningOperation.h"

class CProgressDialog : public CDialog, private IProgressView {
public:
    // The worker's last message to the dialog (WM_USER + 1, both parameters 0).
    static constexpr UINT kWorkFinishedMessage = WM_USER + 1;
    // Posted to itself at the end of initialisation: it arrives once the
    // dialog is shown and active, and lets the worker start.
    static constexpr UINT kShownMessage = WM_APP + 1;
    static constexpr UINT_PTR kTimerId = 3;
    static constexpr UINT kTimerPeriodMs = 300;
    static constexpr WORD kPauseCommand = 32809;

    CProgressDialog();
    ~CProgressDialog() override;

    // Set by the owner before the dialog runs.
    void SetOperationTitle(CWideString const& title);
    // Folder operations also show the progress in the title of `window`
    // (percentage, operation line, caption) and give it the caption back at
    // the end.
    void SetTitleWindow(HWND window, CWideString const& caption, CWideString const& operationLine);

    // Runs the dialog until the worker has finished; 0 then.
    INT_PTR Run(HWND owner);

    CProgressState& State() { return m_state; }
    // Signalled once the dialog is on screen and active (so that a question
    // the worker puts comes in front of it); the worker waits for it.
    HANDLE StartedEvent() const { return m_started; }

    INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnInitDialog() override;
    bool OnSize(WPARAM wParam, LPARAM lParam) override;
    bool OnButton(WORD id, HWND control) override;
    bool OnOK() override;
    bool OnCancel() override;
    bool OnTimer(WPARAM wParam, LPARAM lParam) override;

private:
    // What the main frame asks of the operation when the program ends.
    class CRunning final : public IRunningOperation {
    public:
        explicit CRunning(CProgressDialog& dialog) : m_dialog(dialog) {}
        void OnCancel() override { m_dialog.m_state.Cancel(); }
        HWND OperationWindow() const override { return m_dialog.m_hWnd; }

    private:
        CProgressDialog& m_dialog;
    };

    void TogglePause();
    void ShowPauseKeys(bool paused);
    void StopTimer();
    void Unregister();

    // IProgressView
    void SetBarRange(UInt32 maximum) override;
    void SetBarPosition(UInt32 position) override;
    void ShowTotal(CWideString const& text) override;
    void ShowElapsed(CWideString const& text) override;
    void ShowRemaining(CWideString const& text) override;
    void ShowSpeed(CWideString const& text) override;
    void ShowStatus(CWideString const& text) override;
    void ShowTitle(CWideString const& title) override;
    void ShowWindowTitle(CWideString const& title) override;

    HWND m_progressBar = nullptr;
    CProgressState m_state;
    HANDLE m_started = nullptr;
    HWND m_softKeyBar = nullptr;
    CProgressDisplay m_display;
    CWideString m_pauseLabel;
    CWideString m_continueLabel;
    HWND m_titleWindow = nullptr;
    UINT_PTR m_timer = 0;
    CRunning m_running { *this };
};
