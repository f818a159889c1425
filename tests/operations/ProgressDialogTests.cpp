// The progress dialog on the headless display with a worker of the test's
// own: what the timer shows, pausing and continuing with the right soft key,
// cancelling with the left one (paused first), the title bar's OK, and the
// dialog ending only when the worker has finished.
#include "core/StringConvert.h"
#include "operations/OperationThread.h"
#include "platform/gui/CommCtrl.h"
#include "resources/ProgramResources.h"
#include "shell/Theme.h"
#include "support/UiTestKit.h"
#include "tests/core/StringPrinter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

constexpr unsigned kWorkerWaitMs = 20000;

class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterProgramResources();
    }
    // A test that stopped half-way still lets its worker end, so that the
    // kit can join its user-interface thread.
    ~ProgressDialogTest() override
    {
        m_dialog.State().Cancel();
        LetWorkerFinish();
    }

    // Starts the dialog with a worker that reports, tells the test, and then
    // holds at its cancellation point until the test lets it go on, so the
    // dialog's state after a cancel can be read while it still waits.
    void StartReportingWorker()
    {
        m_kit.Run([this] {
            CTheme::Instance().BuildFonts();
            m_dialog.SetOperationTitle(L"正在压缩...");
            bool const ran = RunWithProgress(m_dialog, nullptr, [this] {
                CProgressState& state = m_dialog.State();
                state.SetTotal(1000);
                state.SetCompleted(250);
                state.SetCurrentName(L"\\home\\ann\\x.zip");
                state.SetStatusText(L"report.txt");
                m_reported.set_value();
                m_mayFinishFuture.wait();
                m_workerSawCancel = state.CheckBreak() == E_ABORT;
            });
            return ran ? 1 : 0;
        });
        ASSERT_EQ(m_reportedFuture.wait_for(std::chrono::milliseconds(kWorkerWaitMs)), std::future_status::ready);
    }
    HWND Dialog() const { return m_dialog.Handle(); }
    std::wstring Control(int id) const { return CUiTestKit::Text(GetDlgItem(Dialog(), id)); }
    void LetWorkerFinish()
    {
        if (!m_workerLetGo.exchange(true))
            m_mayFinish.set_value();
    }
    // After a cancel: the dialog stays, paused, until the worker is done.
    void ExpectDialogWaitingForTheWorker()
    {
        EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"继续");
        EXPECT_TRUE(IsWindow(Dialog()));
        EXPECT_FALSE(m_kit.Finished());
    }
    void FinishWorker()
    {
        LetWorkerFinish();
        ASSERT_TRUE(WaitForOperationWorkers(kWorkerWaitMs));
        m_kit.WaitIdle();
    }

    CProgressDialog m_dialog;
    std::promise<void> m_reported;
    std::future<void> m_reportedFuture { m_reported.get_future() };
    std::promise<void> m_mayFinish;
    std::future<void> m_mayFinishFuture { m_mayFinish.get_future() };
    std::atomic<bool> m_workerLetGo { false };
    std::atomic<bool> m_workerSawCancel { false };
    // Last, so it ends (joining its thread) before the dialog goes.
    CUiTestKit m_kit;
};

TEST_F(ProgressDialogTest, TheTimerShowsTheFiguresAndPauseFlipsTheKey)
{
    StartReportingWorker();
    EXPECT_EQ(Control(1014), L"0") << "nothing is shown before the first tick";
    m_kit.AdvanceClock(CProgressDialog::kTimerPeriodMs);
    EXPECT_EQ(Control(1014), L"1000 B");
    EXPECT_EQ(Control(1022), L"report.txt");
    EXPECT_EQ(CUiTestKit::Text(Dialog()), L"25% 正在压缩... \\home\\ann\\x.zip");
    EXPECT_EQ(m_kit.OnUiThread([this] { return SendDlgItemMessage(Dialog(), 1015, PBM_GETPOS, 0, 0); }), 250);
    CUiTestKit::Screenshot("progress-dialog-running");

    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"暂停");
    m_kit.SoftKey(1);
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"继续");
    EXPECT_EQ(CUiTestKit::Text(Dialog()), L"暂定 25% 正在压缩... \\home\\ann\\x.zip");
    m_kit.SoftKey(1);
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"暂停");
    EXPECT_FALSE(m_kit.Finished());

    m_kit.SoftKey(0); // cancel pauses first, then cancels
    ExpectDialogWaitingForTheWorker();
    FinishWorker();
    EXPECT_TRUE(m_workerSawCancel);
    ASSERT_TRUE(m_kit.Finished());
    EXPECT_EQ(m_kit.Result(), 1);
}

TEST_F(ProgressDialogTest, TheTitleBarOkCancelsAndTheDialogWaitsForTheWorker)
{
    StartReportingWorker();
    m_kit.TapTitleOk();
    ExpectDialogWaitingForTheWorker();
    FinishWorker();
    EXPECT_TRUE(m_workerSawCancel);
    ASSERT_TRUE(m_kit.Finished());
    EXPECT_EQ(m_kit.Result(), 1);
}

TEST_F(ProgressDialogTest, TheWorkerRunsOnlyOnceTheDialogIsUp)
{
    std::atomic<bool> dialogWasUp { false };
    m_kit.Run([&] {
        bool const ran = RunWithProgress(m_dialog, nullptr, [&] {
            HWND const dialog = m_dialog.Handle();
            dialogWasUp = IsWindowVisible(dialog) && GetForegroundWindow() == dialog;
        });
        return ran ? 1 : 0;
    });
    ASSERT_TRUE(WaitForOperationWorkers(kWorkerWaitMs));
    m_kit.WaitIdle();
    ASSERT_TRUE(m_kit.Finished()) << "the worker's finished message ends the dialog";
    EXPECT_EQ(m_kit.Result(), 1);
    EXPECT_TRUE(dialogWasUp);
}

}
