// Sending, posting, reading and dispatching messages.
//
// SendMessage to a window of the calling thread calls its procedure directly.
// To a window of another thread it queues the message on that thread and
// waits; while waiting, the sender still handles messages other threads send
// to it, so two threads sending to each other do not deadlock. The receiver
// handles sent messages whenever it reads its queue (GetMessage, PeekMessage,
// WaitMessage, or its own cross-thread send), which includes every modal loop.
//
// GetMessage serves, in order: sent messages (handled, not returned), posted
// messages, input, WM_QUIT, WM_PAINT for a window with an update region, and
// WM_TIMER for a timer that is due.
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/GuiClock.h"
#include "platform/gui/SystemMessages.h"
#include "platform/gui/WinUser.h"
#include "platform/gui/WindowInternals.h"

#include <algorithm>
#include <chrono>

namespace {

// Handles one message sent from another thread. Lock held on entry and exit.
bool DeliverOneInbound(CWindowManager& manager, CThreadQueue& queue, WindowLock& lock)
{
    // Inbound messages are handled one at a time in arrival order; callers loop until this returns
    // false.
    if (queue.m_inbound.empty())
        return false;
    auto sent = queue.m_inbound.front();
    queue.m_inbound.pop_front();
    auto node = manager.FindLive(sent->m_hwnd, lock);
    // The message stays on m_receiving while its procedure runs, so InSendMessage and ReplyMessage
    // inside it see it, and nested sends stack on top.
    queue.m_receiving.push_back(sent);
    // The lock is released for the call so the procedure can send, post or create windows. A
    // window destroyed since the send gets result 0 but still completes it.
    lock.unlock();
    LRESULT result = node ? CallProcedure(node, sent->m_message, sent->m_wParam, sent->m_lParam) : 0;
    lock.lock();
    queue.m_receiving.pop_back();
    // m_done is already set when the procedure answered early with ReplyMessage; that answer
    // stands. SendNotifyMessage leaves m_sender null, so nobody is woken.
    if (!sent->m_done) {
        sent->m_result = result;
        sent->m_done = true;
        if (sent->m_sender)
            manager.Wake(*sent->m_sender, lock);
    }
    return true;
}

// The earliest due time of the queue's timers (UINT64_MAX without timers).
std::uint64_t NextTimerDue(const CThreadQueue& queue)
{
    std::uint64_t next = UINT64_MAX;
    for (const CTimer& timer : queue.m_timers)
        next = std::min(next, timer.m_due);
    return next;
}

// Waits, marked idle, until something arrives or the clock reaches the
// deadline (UINT64_MAX: none). On the manual clock only a wake-up ends the
// wait: advancing the clock wakes every queue. Lock held on entry and exit.
void SleepIdle(CWindowManager& manager, CThreadQueue& queue, WindowLock& lock, std::uint64_t deadlineMs)
{
    queue.m_idle = true;
    manager.NotifyIdleChanged();
    std::uint64_t now = CGuiClock::NowMs();
    if (deadlineMs == UINT64_MAX || CGuiClock::IsManual())
        queue.m_wake.wait(lock);
    else if (deadlineMs > now)
        queue.m_wake.wait_for(lock, std::chrono::milliseconds(deadlineMs - now));
    queue.m_idle = false;
}

bool Matches(const MSG& msg, HWND filter, UINT filterMin, UINT filterMax)
{
    // A filter of -1 selects only thread messages (no window) and a null filter any window. A
    // range of 0 to 0 means every message.
    if (filter == reinterpret_cast<HWND>(-1)) {
        if (msg.hwnd)
            return false;
    } else if (filter && msg.hwnd != filter) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

bool InRange(UINT message, UINT filterMin, UINT filterMax)
{
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

// What a reader must do after the lock is released: a pointer-down in an
// inactive top-level window activates it.
struct AfterRetrieve {
    HWND m_activateTarget = nullptr;
    HWND m_activateRoot = nullptr;
    UINT m_activateMessage = 0;
};

enum class Retrieval { Peek, Wait };

// Returns 1 with a message, 0 when peeking found nothing.
int Retrieve(MSG* out, HWND filter, UINT filterMin, UINT filterMax, UINT remove, Retrieval mode, AfterRetrieve& after)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto queue = manager.CurrentQueue(lock);
    bool removing = (remove & PM_REMOVE) != 0;
    // Each pass handles one sent message and starts over. All pending sent messages are handled
    // before anything is returned, and messages sent during the sleep are handled on waking.
    for (;;) {
        if (DeliverOneInbound(manager, *queue, lock))
            continue;

        auto takeFrom = [&](std::deque<CQueuedMessage>& list) -> bool {
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](const CQueuedMessage& entry) { return Matches(entry.m_msg, filter, filterMin, filterMax); });
            if (it == list.end())
                return false;
            *out = it->m_msg;
            // Only removal updates what GetMessageTime, GetMessagePos and GetMessageExtraInfo
            // report; a peek without PM_REMOVE changes none of it.
            if (removing) {
                queue->m_lastTime = it->m_msg.time;
                queue->m_lastPos = it->m_msg.pt;
                queue->m_lastExtraInfo = it->m_extraInfo;
                if (it->m_isInput)
                    queue->m_keyState = it->m_keyState;
                list.erase(it);
            }
            return true;
        };
        if (takeFrom(queue->m_posted))
            return 1;
        if (takeFrom(queue->m_input)) {
            // Activation on a pointer-down is only recorded here and done by CompleteRetrieve. It
            // needs a SendMessage, which takes the manager lock itself.
            if (removing && (out->message == WM_LBUTTONDOWN || out->message == WM_RBUTTONDOWN
                             || out->message == WM_NCLBUTTONDOWN)) {
                if (auto node = manager.FindLive(out->hwnd, lock)) {
                    CWindowNode* root = manager.Root(*node);
                    // It applies when the window's top-level root is not both this thread's active
                    // window and the foreground window, is not WS_EX_NOACTIVATE and belongs to
                    // this thread.
                    if ((queue->m_active != root->m_handle || manager.m_foreground != root->m_handle)
                        && !(root->m_exStyle & WS_EX_NOACTIVATE) && root->m_queue == queue) {
                        after.m_activateTarget = out->hwnd;
                        after.m_activateRoot = root->m_handle;
                        after.m_activateMessage = out->message;
                    }
                }
            }
            return 1;
        }
        // WM_QUIT is a flag, not a queue entry: it comes only when no posted or input message
        // matches, ignores the window and range filters, and stays until a removing read.
        if (queue->m_quitPosted) {
            *out = MSG { nullptr, WM_QUIT, static_cast<WPARAM>(queue->m_quitCode), 0,
                         static_cast<DWORD>(CGuiClock::NowMs()), manager.m_pointer };
            if (removing)
                queue->m_quitPosted = false;
            return 1;
        }
        // WM_PAINT is made up on each read while a window needs painting and is never removed
        // here. With the -1 filter none is given, because a paint always names a window.
        if (InRange(WM_PAINT, filterMin, filterMax) && filter != reinterpret_cast<HWND>(-1)) {
            if (CWindowNode* node = manager.NextWindowToPaint(*queue, filter)) {
                *out = MSG { node->m_handle, WM_PAINT, 0, 0, static_cast<DWORD>(CGuiClock::NowMs()), manager.m_pointer };
                return 1;
            }
        }
        std::uint64_t now = CGuiClock::NowMs();
        if (InRange(WM_TIMER, filterMin, filterMax)) {
            CTimer* due = nullptr;
            for (CTimer& timer : queue->m_timers) {
                bool hwndMatches = filter == reinterpret_cast<HWND>(-1) ? timer.m_hwnd == nullptr
                                                                        : (!filter || timer.m_hwnd == filter);
                // The earliest due matching timer wins; on equal due times the first in the list
                // is kept.
                if (timer.m_due <= now && hwndMatches && (!due || timer.m_due < due->m_due))
                    due = &timer;
            }
            // lParam carries the timer procedure so DispatchMessage can call it instead of the
            // window.
            if (due) {
                *out = MSG { due->m_hwnd, WM_TIMER, due->m_id, reinterpret_cast<LPARAM>(due->m_procedure),
                             static_cast<DWORD>(now), manager.m_pointer };
                if (removing) {
                    // One WM_TIMER however late the loop is: the next one is
                    // a period after this due time, or after now if that passed.
                    due->m_due += due->m_period;
                    // For example, period 100, due 1000, read at 1350: 1000 + 100 = 1100 is still
                    // past, so the next due time becomes 1350 + 100 = 1450.
                    if (due->m_due <= now)
                        due->m_due = now + due->m_period;
                    queue->m_lastTime = static_cast<DWORD>(now);
                    queue->m_lastExtraInfo = 0;
                }
                return 1;
            }
        }
        // A peek that finds nothing returns at once. A wait sleeps until woken or until the
        // earliest timer is due, then checks everything again.
        if (mode == Retrieval::Peek)
            return 0;

        SleepIdle(manager, *queue, lock, NextTimerDue(*queue));
    }
}

void CompleteRetrieve(const AfterRetrieve& after)
{
    if (!after.m_activateRoot)
        return;
    // The root goes as the top-level window and HTCLIENT as the hit-test code, even for
    // WM_NCLBUTTONDOWN.
    LRESULT answer = SendMessage(after.m_activateTarget, WM_MOUSEACTIVATE,
                                 reinterpret_cast<WPARAM>(after.m_activateRoot),
                                 MAKELPARAM(static_cast<unsigned>(HTCLIENT), after.m_activateMessage));
    // Activation is skipped when the window answers MA_NOACTIVATE, or when the root was destroyed
    // or disabled during the send.
    if (answer != MA_NOACTIVATE && IsWindow(after.m_activateRoot) && IsWindowEnabled(after.m_activateRoot))
        SetActiveWindow(after.m_activateRoot);
}

bool IsFilterWindowValid(HWND filter)
{
    // Null and -1 are filters, not windows, so they pass without a lookup.
    return !filter || filter == reinterpret_cast<HWND>(-1) || IsWindow(filter);
}

}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& manager = CWindowManager::Instance();
    if (hwnd == HWND_BROADCAST) {
        // The targets are gathered under the lock and sent to after it is released, because each
        // send takes the lock and may run procedures. A broadcast answers 0.
        std::vector<HWND> targets;
        {
            auto lock = manager.Lock();
            for (auto& top : manager.TopLevel())
                targets.push_back(top->m_handle);
        }
        for (HWND target : targets)
            SendMessage(target, message, wParam, lParam);
        return 0;
    }
    auto lock = manager.Lock();
    auto node = manager.Find(hwnd, lock);
    if (!node || node->m_state == CWindowNode::State::Destroyed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto queue = manager.CurrentQueue(lock);
    // On the same thread the procedure runs at once with the lock released, without queueing.
    if (node->m_queue == queue) {
        lock.unlock();
        return CallProcedure(node, message, wParam, lParam);
    }
    auto target = node->m_queue;
    // A target whose thread has ended answers 0 without setting an error.
    if (!target->m_alive)
        return 0;
    auto sent = std::make_shared<CSentMessage>();
    sent->m_hwnd = hwnd;
    sent->m_message = message;
    sent->m_wParam = wParam;
    sent->m_lParam = lParam;
    sent->m_sender = queue;
    target->m_inbound.push_back(sent);
    manager.Wake(*target, lock);
    // The sender holds the lock except inside the condition wait and handles messages sent to
    // itself meanwhile. The receiver, or its ReplyMessage, sets m_done and wakes it.
    while (!sent->m_done) {
        if (DeliverOneInbound(manager, *queue, lock))
            continue;
        queue->m_wake.wait(lock);
    }
    return sent->m_result;
}

BOOL SendNotifyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto node = manager.FindOrFail(hwnd, lock);
    if (!node)
        return FALSE;
    if (node->m_queue == manager.CurrentQueue(lock)) {
        lock.unlock();
        CallProcedure(node, message, wParam, lParam);
        return TRUE;
    }
    // Unlike SendMessage, no sender is recorded and nothing waits; the procedure's result is
    // discarded.
    auto sent = std::make_shared<CSentMessage>();
    sent->m_hwnd = hwnd;
    sent->m_message = message;
    sent->m_wParam = wParam;
    sent->m_lParam = lParam;
    node->m_queue->m_inbound.push_back(sent);
    manager.Wake(*node->m_queue, lock);
    return TRUE;
}

namespace {

void PostTo(CWindowManager& manager, CThreadQueue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
            const WindowLock& lock)
{
    CQueuedMessage entry;
    // Each entry is stamped with the clock and pointer position at posting. GetMessageTime and
    // GetMessagePos report these once the entry is removed.
    entry.m_msg = MSG { hwnd, message, wParam, lParam, static_cast<DWORD>(CGuiClock::NowMs()), manager.m_pointer };
    queue.m_posted.push_back(entry);
    manager.Wake(queue, lock);
}

}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    // A null window posts a thread message to the calling thread.
    if (!hwnd) {
        PostTo(manager, *manager.CurrentQueue(lock), nullptr, message, wParam, lParam, lock);
        return TRUE;
    }
    if (hwnd == HWND_BROADCAST) {
        for (auto& top : manager.TopLevel())
            PostTo(manager, *top->m_queue, top->m_handle, message, wParam, lParam, lock);
        return TRUE;
    }
    auto node = manager.FindLive(hwnd, lock);
    if (!node || !node->m_queue->m_alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PostTo(manager, *node->m_queue, hwnd, message, wParam, lParam, lock);
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto queue = manager.QueueOfThread(threadId, lock);
    if (!queue || !queue->m_alive) {
        SetLastError(kErrorInvalidThreadId);
        return FALSE;
    }
    PostTo(manager, *queue, nullptr, message, wParam, lParam, lock);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto queue = manager.CurrentQueue(lock);
    // Posting again before it is read only replaces the exit code; the queue holds at most one
    // pending WM_QUIT.
    queue->m_quitPosted = true;
    queue->m_quitCode = exitCode;
    manager.Wake(*queue, lock);
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // Errors answer -1, so a loop that only tests for non-zero treats them as messages.
    if (!msg || !IsFilterWindowValid(hwnd)) {
        SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return -1;
    }
    AfterRetrieve after;
    Retrieve(msg, hwnd, filterMin, filterMax, PM_REMOVE, Retrieval::Wait, after);
    CompleteRetrieve(after);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove)
{
    // Bad arguments give FALSE like an empty queue, with no error set.
    if (!msg || !IsFilterWindowValid(hwnd))
        return FALSE;
    AfterRetrieve after;
    int found = Retrieve(msg, hwnd, filterMin, filterMax, remove, Retrieval::Peek, after);
    CompleteRetrieve(after);
    return found ? TRUE : FALSE;
}

BOOL WaitMessage()
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto queue = manager.CurrentQueue(lock);
    for (;;) {
        if (DeliverOneInbound(manager, *queue, lock))
            continue;
        // Returns when there is work, without taking it, so the next GetMessage or PeekMessage
        // finds it; sent messages are handled here instead.
        if (manager.HasWork(*queue, lock))
            return TRUE;
        SleepIdle(manager, *queue, lock, NextTimerDue(*queue));
    }
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    auto& manager = CWindowManager::Instance();
    // A timer procedure runs only if a timer with the same window, id and procedure still exists,
    // so a timer killed after the read does nothing. The procedure gets the message time as its
    // last argument.
    if (msg->message == WM_TIMER && msg->lParam) {
        TIMERPROC procedure = nullptr;
        {
            auto lock = manager.Lock();
            auto queue = manager.CurrentQueue(lock);
            for (const CTimer& timer : queue->m_timers) {
                if (timer.m_hwnd == msg->hwnd && timer.m_id == msg->wParam
                    && reinterpret_cast<LPARAM>(timer.m_procedure) == msg->lParam)
                    procedure = timer.m_procedure;
            }
        }
        if (procedure)
            procedure(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    // The request activates the window only if it is still the foreground window when dispatched.
    if (msg->message == kMsgActivateRequest) {
        if (GetForegroundWindow() == msg->hwnd)
            SetActiveWindow(msg->hwnd);
        return 0;
    }
    // A window that fills the work area is resized to the new one, and its procedure does not see
    // the message. Other windows get it as usual.
    if (msg->message == kMsgScreenChanged) {
        bool fills = false;
        {
            auto lock = manager.Lock();
            auto node = manager.FindLive(msg->hwnd, lock);
            fills = node && node->m_fillsWorkArea;
        }
        // Other windows (the soft-key bar) handle the change themselves.
        if (fills) {
            RECT work = manager.WorkArea();
            SetWindowPos(msg->hwnd, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
    }
    if (!msg->hwnd)
        return 0;
    NodePtr node;
    {
        auto lock = manager.Lock();
        node = manager.FindLive(msg->hwnd, lock);
        // Messages for windows that are gone or owned by another thread are dropped with 0.
        if (!node || node->m_queue != manager.CurrentQueue(lock))
            return 0;
        // For WM_PAINT, m_paintHandled is cleared and scroll bars painted before the procedure
        // runs, and FinishPaintMessage runs after it.
        if (msg->message == WM_PAINT)
            node->m_paintHandled = false;
    }
    if (msg->message == WM_PAINT)
        PaintDirtyScrollBars(msg->hwnd);
    LRESULT result = CallProcedure(node, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT)
        FinishPaintMessage(msg->hwnd);
    return result;
}

BOOL InSendMessage()
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    // TRUE only while a message sent from another thread is being handled, nested ones included. A
    // same-thread send gives FALSE because it never reaches m_receiving.
    return manager.CurrentQueue(lock)->m_receiving.empty() ? FALSE : TRUE;
}

BOOL ReplyMessage(LRESULT result)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto queue = manager.CurrentQueue(lock);
    if (queue->m_receiving.empty())
        return FALSE;
    // Answers the innermost sent message being handled. Its sender resumes at once, and the result
    // the procedure later returns is ignored.
    auto& sent = queue->m_receiving.back();
    if (sent->m_done)
        return FALSE;
    sent->m_result = result;
    sent->m_done = true;
    if (sent->m_sender)
        manager.Wake(*sent->m_sender, lock);
    return TRUE;
}

DWORD GetMessageTime()
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    return manager.CurrentQueue(lock)->m_lastTime;
}

DWORD GetMessagePos()
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    POINT pos = manager.CurrentQueue(lock)->m_lastPos;
    // Coordinates are packed into 16 bits each; negative ones come back with their sign through
    // GET_X_LPARAM and GET_Y_LPARAM.
    return MAKELONG(static_cast<unsigned>(pos.x), static_cast<unsigned>(pos.y));
}

LPARAM GetMessageExtraInfo()
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    return manager.CurrentQueue(lock)->m_lastExtraInfo;
}

DWORD GetGuiThreadId() { return CWindowManager::CurrentThreadId(); }

void WaitForInputUntil(std::uint64_t deadlineMs)
{
    auto& manager = CWindowManager::Instance();
    auto lock = manager.Lock();
    auto queue = manager.CurrentQueue(lock);
    for (;;) {
        if (DeliverOneInbound(manager, *queue, lock))
            continue;
        // Only input or the deadline ends the wait. Posted messages, timers and paints do not,
        // while sent messages are still handled.
        if (!queue->m_input.empty() || CGuiClock::NowMs() >= deadlineMs)
            return;
        queue->m_waitingForInput = true;
        SleepIdle(manager, *queue, lock, deadlineMs);
        queue->m_waitingForInput = false;
    }
}
