// The worker thread of an operation.
#include "operations/OperationThread.h"

#include "platform/system/Threads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::mutex g_workersLock;
std::condition_variable g_workersDone;
int g_runningWorkers = 0;

struct CWorkerStart {
    CProgressDialog* dialog;
    std::function<void()> work;
    // Set before the started event when the dialog never came up.
    bool noDialog { false };
};

void WorkerEnded()
{
    std::lock_guard lock(g_workersLock);
    --g_runningWorkers;
    g_workersDone.notify_all();
}

DWORD WorkerMain(void* parameter)
{
    auto* start = static_cast<CWorkerStart*>(parameter);
    WaitForSingleObject(start->dialog->StartedEvent(), INFINITE);
    if (!start->noDialog) {
        try {
            start->work();
        } catch (...) {
        }
        PostMessage(start->dialog->Handle(), CProgressDialog::kWorkFinishedMessage, 0, 0);
    }
    WorkerEnded();
    return 0;
}

}

bool RunWithProgress(CProgressDialog& dialog, HWND owner, std::function<void()> work)
{
    CWorkerStart start { &dialog, std::move(work) };
    {
        std::lock_guard lock(g_workersLock);
        ++g_runningWorkers;
    }
    HANDLE thread = CreateThread(nullptr, 0, WorkerMain, &start, 0, nullptr);
    if (!thread) {
        WorkerEnded();
        return false;
    }
    dialog.Run(owner);
    bool const shown = WaitForSingleObject(dialog.StartedEvent(), 0) == WAIT_OBJECT_0;
    if (!shown) {
        start.noDialog = true;
        SetEvent(dialog.StartedEvent());
    }
    // The worker posted the finished message as its last use of anything the
    // caller owns; waiting for its end takes no time and lets the caller free
    // the callbacks at once.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return shown;
}

bool WaitForOperationWorkers(unsigned timeoutMs)
{
    std::unique_lock lock(g_workersLock);
    return g_workersDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return g_runningWorkers == 0; });
}
