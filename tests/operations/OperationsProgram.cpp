// The program on the kit for operation tests.
#include "tests/operations/OperationsProgram.h"

#include "engine/FileSystemHelpers.h"
#include "operations/OperationThread.h"
#include "platform/system/DevicePath.h"
#include "shell/MainFrame.h"
#include "shell/Program.h"
#include "shell/Settings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

namespace {

// The message the poster window receives; lParam carries a heap-allocated std::function made by
// Post.
constexpr UINT kRunPosted = WM_APP + 0x300;
constexpr unsigned kOperationWaitMs = 120000;
constexpr wchar_t kPosterClass[] = L"OperationsTestPoster";

// Counts posted actions that have not returned yet. It rises in Post before the message is sent
// and falls only after the action returns, so an action stuck in a modal loop keeps it above zero.
std::atomic<int> g_postedPending { 0 };

LRESULT CALLBACK PosterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRunPosted) {
        // Takes ownership of the function Post allocated, so it is freed once the action has run.
        std::unique_ptr<std::function<void()>> action(reinterpret_cast<std::function<void()>*>(lParam));
        (*action)();
        --g_postedPending;
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}

// Maps the device temporary folder to its host path and collects the names of entries that start
// with "klC".
std::vector<std::string> PaneCopyTemporaries()
{
    CWideString temp;
    EXPECT_TRUE(GetSystemTempFolder(temp));
    std::vector<std::string> found;
    for (auto const& entry :
         std::filesystem::directory_iterator(DevicePathToHostPath(temp.View()).value_or("/nonexistent"))) {
        if (entry.path().filename().string().starts_with("klC"))
            found.push_back(entry.path().filename().string());
    }
    return found;
}

// m_folder is declared before m_run in the class, so it is constructed first and its host path is
// ready here.
COperationsProgram::COperationsProgram()
    : m_run(m_folder.Host())
{
}

void COperationsProgram::Start()
{
    m_run.Start();
    // The class is registered and the window created on the user-interface thread, so messages
    // posted to it run there. The log settings there make every level show, without time stamps.
    m_poster = Kit().OnUiThread([] {
        WNDCLASS poster {};
        poster.lpfnWndProc = PosterProc;
        poster.lpszClassName = kPosterClass;
        RegisterClass(&poster);
        CSettings& settings = Settings();
        settings.Log.Debug = 1;
        settings.Log.bShow = 1;
        settings.Log.bShowTimeStamp = 0;
        return CreateWindowEx(0, kPosterClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    });
}

std::wstring COperationsProgram::Device(std::string const& name) const
{
    // Each byte is widened on its own, so only ASCII names come through unchanged.
    std::wstring relative(name.begin(), name.end());
    std::replace(relative.begin(), relative.end(), L'/', L'\\');
    return m_folder.Device(relative);
}

void COperationsProgram::Post(std::function<void()> action)
{
    ++g_postedPending;
    // Returns once the kit is idle, which may be while the action still runs inside a modal loop
    // such as a progress dialog.
    PostMessage(m_poster, kRunPosted, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(action))));
    Kit().WaitIdle();
}

bool COperationsProgram::PostedActionDone() const { return g_postedPending.load() == 0; }

void COperationsProgram::WaitForOperation()
{
    EXPECT_TRUE(WaitForOperationWorkers(kOperationWaitMs)) << "the operation did not end";
    Kit().WaitIdle();
}

bool COperationsProgram::WaitForPostedActions()
{
    // Between two operations of one action the program idles with no worker
    // for a moment, so one wait may end before the next operation begins;
    // each round waits for at least one more operation.
    constexpr int kMostOperations = 16;
    // Each round waits for one more operation. Sixteen rounds bound an action that never returns.
    for (int round = 0; round < kMostOperations && !PostedActionDone(); ++round)
        WaitForOperation();
    EXPECT_TRUE(PostedActionDone()) << "the posted action waits for the user";
    return PostedActionDone();
}

bool COperationsProgram::WaitForQuestion()
{
    // The worker makes its question's window while the program idles in the
    // progress dialog, so idleness alone does not tell: look between waits.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOperationWaitMs);
    for (;;) {
        Kit().WaitIdle();
        HWND const foreground = Kit().Foreground();
        // The program's own windows belong to the kit's user-interface thread, so a foreground
        // window of any other thread is the worker's question.
        if (foreground && GetWindowThreadProcessId(foreground, nullptr) != Kit().UiThreadId())
            return true;
        // A 10 ms wait keeps polling for a question while reporting the worker's end.
        if (WaitForOperationWorkers(10)) {
            Kit().WaitIdle();
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "no question and no end";
            return false;
        }
    }
}

int COperationsProgram::AnswerOverwritePrompts(UINT firstAnswer)
{
    constexpr UINT kNo = 32811;
    constexpr UINT kCancel = 2;
    int questions = 0;
    // The loop stops at the first wait without a question, or when the foreground window's caption
    // is not "覆盖". After the first answer, every later one is kNo.
    for (UINT answer = firstAnswer; WaitForQuestion() && CUiTestKit::Text(Kit().Foreground()) == L"覆盖";
         answer = kNo) {
        ++questions;
        // 2 stands for Cancel and is given with the left soft key, not a menu command.
        if (answer == kCancel)
            Kit().SoftKey(0);
        else
            m_run.ChooseMenuCommand(answer);
    }
    return questions;
}

std::wstring COperationsProgram::BoxCaption() const
{
    HWND box = CUiTestKit::ForegroundMessageBox();
    return box ? CUiTestKit::Text(box) : std::wstring();
}

std::wstring COperationsProgram::BoxText() const
{
    HWND box = CUiTestKit::ForegroundMessageBox();
    return box ? CUiTestKit::MessageBoxText(box) : std::wstring();
}

void COperationsProgram::AnswerBox(int button)
{
    HWND box = CUiTestKit::ForegroundMessageBox();
    ASSERT_TRUE(box) << "no message box is shown";
    // The button is found by its control id (IDOK, IDYES, ...), so a box lacking it fails the
    // assertion rather than tapping nothing.
    HWND control = GetDlgItem(box, button);
    ASSERT_TRUE(control) << "the box has no button " << button;
    Kit().Tap(control);
}

std::vector<std::wstring> COperationsProgram::LogLines()
{
    // The lines are copied on the user-interface thread, which owns the log view.
    auto const lines = Kit().OnUiThread([] { return MainFrame().LogView().Lines(); });
    std::vector<std::wstring> texts;
    for (auto const& line : lines)
        texts.push_back(line.text);
    return texts;
}

bool COperationsProgram::LogHas(std::wstring const& line)
{
    auto const lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
