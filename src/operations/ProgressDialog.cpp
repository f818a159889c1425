// The progress dialog: keys, timer, layout and the end of the run.
#include "operations/ProgressDialog.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/GuiClock.h"
#include "resources/DialogTemplates.h"
#include "resources/MenuBars.h"
#include "resources/StringTable.h"
#include "shell/DialogLayout.h"
#include "shell/MainFrame.h"
#include "shell/Theme.h"

namespace {

// Control ids of the dialog template; each value field's id is its label's id plus one, which the
// font loop in OnInitDialog relies on.
constexpr int kSizeLabel = 1013;
constexpr int kSizeValue = 1014;
constexpr int kBar = 1015;
constexpr int kDoneLabel = 1016;
constexpr int kElapsedValue = 1017;
constexpr int kRemainingLabel = 1018;
constexpr int kRemainingValue = 1019;
constexpr int kSpeedLabel = 1020;
constexpr int kSpeedValue = 1021;
constexpr int kStatus = 1022;

// String resource ids; the pause and continue texts are loaded once, the cancel text each time the
// keys are set.
constexpr UINT kCancelTextId = 107;
constexpr UINT kPauseTextId = 116;
constexpr UINT kContinueTextId = 117;
constexpr UINT kPausedWordId = 118;

// The dialog's clock is the window system's, the one its timer runs on.
UInt64 Now() { return CGuiClock::NowMs(); }

}

// A manual-reset event created unsignalled: once set, it stays set for every wait the worker
// makes. The running operation is registered from construction on, so an exit during setup already
// reaches the cancel flag.
CProgressDialog::CProgressDialog()
{
    m_started = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (MainFrameExists())
        MainFrame().SetRunningOperation(&m_running);
}

// Unregisters first, so the main frame no longer reaches this object while it is torn down, then
// gives the title window its caption back.
CProgressDialog::~CProgressDialog()
{
    Unregister();
    if (m_titleWindow)
        SetWindowText(m_titleWindow, m_display.TitleParts().caption.Ptr());
    if (m_started)
        CloseHandle(m_started);
}

// Clears the main frame's entry only while it still points at this dialog, so a registration made
// by another dialog is left alone.
void CProgressDialog::Unregister()
{
    if (MainFrameExists() && MainFrame().RunningOperation() == &m_running)
        MainFrame().SetRunningOperation(nullptr);
}

void CProgressDialog::SetOperationTitle(CWideString const& title) { m_display.TitleParts().operationTitle = title; }

// The parts are kept in the display, which builds the window title from them on each title change;
// a null window turns that off.
void CProgressDialog::SetTitleWindow(HWND window, CWideString const& caption, CWideString const& operationLine)
{
    m_titleWindow = window;
    CProgressTitleParts& parts = m_display.TitleParts();
    parts.hasTitleWindow = window != nullptr;
    parts.caption = caption;
    parts.operationLine = operationLine;
}

INT_PTR CProgressDialog::Run(HWND owner) { return DoModal(kProgressDialogId, owner); }

INT_PTR CProgressDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The number is also the dialog manager's DM_SETDEFID: it is taken here,
    // before any default handling sees it.
    if (message == kWorkFinishedMessage) {
        // The last figures are shown before the dialog goes: a finished job
        // leaves at its end, not at the last timer tick.
        m_display.Tick(m_state, Now(), *this);
        // The timer stops before the dialog ends, so no tick reaches the display after the final
        // one.
        StopTimer();
        EndDialog(m_hWnd, 0);
        return TRUE;
    }
    if (message == kShownMessage) {
        // Releases the worker waiting on StartedEvent; from here on it may report.
        SetEvent(m_started);
        return TRUE;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

bool CProgressDialog::OnInitDialog()
{
    // The clock starts before the timer is set, so the first tick measures from here; the labels
    // are loaded before ShowPauseKeys and ShowTitles below, which read them.
    m_display.Start(Now());
    m_pauseLabel = LoadResString(kPauseTextId);
    m_continueLabel = LoadResString(kContinueTextId);
    m_display.TitleParts().pausedWord = LoadResString(kPausedWordId);

    // Sized above the soft keys: the bar docks at the bottom and must show.
    SHINITDLGINFO fullScreen { SHIDIM_FLAGS, m_hWnd, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG };
    SHInitDialog(&fullScreen);
    SHMENUBARINFO menuBar {};
    menuBar.cbSize = sizeof menuBar;
    menuBar.hwndParent = m_hWnd;
    menuBar.nToolBarId = kMenuBarProgress;
    // Without a bar the dialog still runs: the worker waits for it.
    m_softKeyBar = SHCreateMenuBar(&menuBar) ? menuBar.hwndMB : nullptr;
    ShowPauseKeys(false);
    // No percentage is shown yet, as m_shownPercentage is still -1: the title is a single space
    // and the operation title.
    m_display.ShowTitles(false, *this);

    m_progressBar = GetDlgItem(m_hWnd, kBar);
    // The status line reaches down behind the bar, which stays on top of it.
    SetWindowPos(m_progressBar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Kept so that StopTimer can tell whether a timer runs.
    m_timer = SetTimer(m_hWnd, kTimerId, kTimerPeriodMs, nullptr);

    HFONT const bold = CTheme::Instance().BoldFont();
    HFONT const normal = CTheme::Instance().NormalFont();
    // Bold for each label, normal for its value field at label + 1, for example 1016 and 1017.
    for (int label : { kDoneLabel, kRemainingLabel, kSizeLabel, kSpeedLabel }) {
        SendDlgItemMessage(m_hWnd, label, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
        SendDlgItemMessage(m_hWnd, label + 1, WM_SETFONT, reinterpret_cast<WPARAM>(normal), FALSE);
    }
    // The modal loop shows the dialog after this returns.
    PostMessage(m_hWnd, kShownMessage, 0, 0);
    return true;
}

bool CProgressDialog::OnSize(WPARAM, LPARAM)
{
    if (!m_hWnd)
        return true;
    // Every control is aligned on the size label's left edge and each label is paired with its
    // field; the bar is docked at the bottom before the status line is stretched down.
    auto const item = [this](int id) { return GetDlgItem(m_hWnd, id); };
    AlignControls(AlignEdge::Left, item(kSizeLabel),
                  { item(kDoneLabel), item(kRemainingLabel), item(kSpeedLabel), item(kStatus), item(kBar) });
    LabelAndField(item(kSizeLabel), item(kSizeValue), ReachBottom::No);
    LabelAndField(item(kDoneLabel), item(kElapsedValue), ReachBottom::No);
    LabelAndField(item(kRemainingLabel), item(kRemainingValue), ReachBottom::No);
    LabelAndField(item(kSpeedLabel), item(kSpeedValue), ReachBottom::No);
    StretchAcross({ item(kStatus), item(kBar) });
    DockControl(item(kBar), Dock::Bottom);
    StretchDown(item(kStatus));
    return true;
}

void CProgressDialog::ShowPauseKeys(bool paused)
{
    if (!m_softKeyBar)
        return;
    // Key 0 always cancels; key 1 names what the next press does: continue while paused, pause
    // otherwise.
    SetSoftKeyText(m_softKeyBar, 0, LoadResString(kCancelTextId).Ptr());
    SetSoftKeyText(m_softKeyBar, 1, (paused ? m_continueLabel : m_pauseLabel).Ptr());
}

void CProgressDialog::TogglePause()
{
    // The flag flips first; the display's clock, the key texts and the titles, with the paused
    // word while paused, then follow the new state.
    bool const paused = m_state.TogglePause();
    m_display.PauseChanged(paused, Now());
    ShowPauseKeys(paused);
    m_display.ShowTitles(paused, *this);
}

bool CProgressDialog::OnButton(WORD id, HWND control)
{
    if (id == kPauseCommand) {
        TogglePause();
        return true;
    }
    // A cancel pauses the run unless it is already paused, so the figures stop changing while the
    // base handling goes on.
    if (id == IDCANCEL && !m_state.IsPaused())
        TogglePause();
    return CDialog::OnButton(id, control);
}

bool CProgressDialog::OnCancel()
{
    // The dialog stays until the worker has seen the flag and finished.
    m_state.Cancel();
    return true;
}

bool CProgressDialog::OnOK()
{
    // OK gives the operation up at once: it leaves the main frame, pauses so any tick returns at
    // once, stops the timer and sets the cancel flag, which CheckBreak reports even while paused.
    Unregister();
    if (!m_state.IsPaused())
        TogglePause();
    StopTimer();
    m_state.Cancel();
    MSG message {};
    // Drains the thread's queue, dropping timer messages and dispatching every other one, a
    // pending work finished message included.
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message != WM_TIMER)
            DispatchMessage(&message);
    }
    return true;
}

bool CProgressDialog::OnTimer(WPARAM wParam, LPARAM)
{
    if (wParam != kTimerId)
        return false;
    m_display.Tick(m_state, Now(), *this);
    return true;
}

void CProgressDialog::StopTimer()
{
    // A second call finds m_timer at 0 and does nothing.
    if (m_timer != 0) {
        KillTimer(m_hWnd, kTimerId);
        m_timer = 0;
    }
}

void CProgressDialog::SetBarRange(UInt32 maximum)
{
    // The range runs from 0 to maximum, which the display keeps within 31 bits.
    SendMessage(m_progressBar, PBM_SETRANGE32, 0, static_cast<LPARAM>(maximum));
}

void CProgressDialog::SetBarPosition(UInt32 position)
{
    SendMessage(m_progressBar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CProgressDialog::ShowTotal(CWideString const& text) { SetDlgItemText(m_hWnd, kSizeValue, text.Ptr()); }

void CProgressDialog::ShowElapsed(CWideString const& text) { SetDlgItemText(m_hWnd, kElapsedValue, text.Ptr()); }

void CProgressDialog::ShowRemaining(CWideString const& text) { SetDlgItemText(m_hWnd, kRemainingValue, text.Ptr()); }

void CProgressDialog::ShowSpeed(CWideString const& text) { SetDlgItemText(m_hWnd, kSpeedValue, text.Ptr()); }

void CProgressDialog::ShowStatus(CWideString const& text) { SetDlgItemText(m_hWnd, kStatus, text.Ptr()); }

void CProgressDialog::ShowTitle(CWideString const& title) { SetWindowText(m_hWnd, title.Ptr()); }

void CProgressDialog::ShowWindowTitle(CWideString const& title)
{
    // Without a folder operation's title window the call does nothing.
    if (m_titleWindow)
        SetWindowText(m_titleWindow, title.Ptr());
}
