// Message queues: posting and sending within and across threads, sends to a
// thread busy in a modal loop, the quit message, timers on the manual clock,
// copy-data and thread messages.
#include "GuiTestSupport.h"

#include "platform/gui/GuiClock.h"
#include "platform/gui/ModalLoop.h"

#include <atomic>
#include <cstring>
#include <thread>

class MessageQueueTest : public CGuiTest { };

TEST_F(MessageQueueTest, PostedMessagesArriveInOrderAfterSentOnes)
{
    HWND hwnd = m_recorder.Create(WS_POPUP, RECT { 0, 30, 10, 40 });
    Pump();
    m_recorder.Clear();
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    PostMessage(hwnd, WM_USER + 2, 0, 0);
    // A send from the window's own thread calls the procedure at once, while the two posts wait in
    // the queue until the loop turns.
    SendMessage(hwnd, WM_USER + 3, 0, 0); // same thread: a direct call, before the posted ones run
    EXPECT_EQ(m_recorder.Messages(hwnd), (std::vector<UINT> { WM_USER + 3 }));
    Pump();
    EXPECT_EQ(m_recorder.Messages(hwnd), (std::vector<UINT> { WM_USER + 3, WM_USER + 1, WM_USER + 2 }));
}

TEST_F(MessageQueueTest, PeekWithoutRemovingLeavesTheMessageAndFiltersApply)
{
    HWND hwnd = m_recorder.Create(WS_POPUP, RECT { 0, 30, 10, 40 });
    Pump();
    PostMessage(hwnd, WM_USER + 5, 1, 2);
    PostMessage(hwnd, WM_APP, 3, 4);
    MSG msg;
    // The filter range WM_APP to WM_APP skips the earlier WM_USER + 5, and PM_NOREMOVE leaves
    // WM_APP queued, so the next peek, with no filter, still gets WM_USER + 5 first.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5);
    EXPECT_EQ(msg.wParam, 1u);
    // Filtering by the window still finds WM_APP, which shows the first peek did not take it;
    // after this the queue is empty.
    ASSERT_TRUE(PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, QuitEndsGetMessageWithTheExitCode)
{
    // A null window posts to the calling thread's own queue, as a thread message.
    PostMessage(nullptr, WM_USER, 0, 0);
    PostQuitMessage(7);
    MSG msg;
    // The quit comes after the messages posted before it.
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    // GetMessage returns false on WM_QUIT but still fills msg, and wParam holds the code given to
    // PostQuitMessage.
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(MessageQueueTest, PostFromAnotherThreadWakesTheLoop)
{
    HWND hwnd = m_recorder.Create(WS_POPUP, RECT { 0, 30, 10, 40 });
    Pump();
    std::thread poster([hwnd] {
        for (int i = 0; i < 100; ++i)
            PostMessage(hwnd, WM_USER, static_cast<WPARAM>(i), 0);
        PostMessage(hwnd, WM_USER + 1, 0, 0);
    });
    std::vector<WPARAM> received;
    // The handler can be set after the poster starts because the posts wait in this thread's queue
    // until PumpUntil dispatches them here.
    m_recorder.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER)
            received.push_back(wParam);
        return std::nullopt;
    });
    // WM_USER + 1 is posted last from the same thread, so seeing it once means all 100 WM_USER
    // posts ahead of it have been handled.
    EXPECT_TRUE(PumpUntil([&] { return m_recorder.Count(WM_USER + 1) == 1; }));
    poster.join();
    ASSERT_EQ(received.size(), 100u);
    // One sender's posts keep their order, so each received[i] must equal i, from 0 to 99.
    for (std::size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i], i);
}

TEST_F(MessageQueueTest, SendAcrossThreadsRunsOnTheOwnerAndReturnsTheAnswer)
{
    // The id of the thread that creates the window, which is also the thread that must run its
    // procedure.
    std::thread::id owner = std::this_thread::get_id();
    std::thread::id ranOn;
    m_recorder.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER) {
            ranOn = std::this_thread::get_id();
            // Doubling wParam turns the sent 21 into the expected 42, and a non-zero answer is
            // what ends the wait below.
            return static_cast<LRESULT>(wParam * 2);
        }
        return std::nullopt;
    });
    HWND hwnd = m_recorder.Create(WS_POPUP, RECT { 0, 30, 10, 40 });
    std::atomic<LRESULT> answer { 0 };
    std::thread sender([&] {
        answer = SendMessage(hwnd, WM_USER, 21, 0);
        // GetMessage returns only for posted messages: wake the loop.
        PostMessage(hwnd, WM_NULL, 0, 0);
    });
    // The sender blocks until this thread takes the sent message from its queue, which happens
    // only while PumpUntil keeps checking it.
    EXPECT_TRUE(PumpUntil([&] { return answer.load() != 0; }));
    sender.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(ranOn, owner);
}

TEST_F(MessageQueueTest, SenderHandlesMessagesSentToItWhileWaiting)
{
    // The UI thread sends to a worker's window; the worker, while handling
    // it, sends back to the UI thread's window. Neither deadlocks.
    HWND uiWindow = m_recorder.Create(WS_POPUP, RECT { 0, 30, 10, 40 });
    // Answers 5 on the UI window; the worker adds 100 to that, which gives the expected 105.
    m_recorder.SetHandler([&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == uiWindow && message == WM_USER + 1)
            return 5;
        return std::nullopt;
    });
    std::atomic<HWND> workerWindow { nullptr };
    std::atomic<bool> stop { false };
    CRecorder workerRecorder;
    workerRecorder.SetHandler([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER)
            return SendMessage(uiWindow, WM_USER + 1, 0, 0) + 100;
        return std::nullopt;
    });
    std::thread worker([&] {
        HWND hwnd = workerRecorder.Create(WS_POPUP, RECT { 0, 30, 10, 40 });
        workerWindow = hwnd;
        MSG msg;
        while (!stop && GetMessage(&msg, nullptr, 0, 0))
            DispatchMessage(&msg);
        DestroyWindow(hwnd);
    });
    // Spins until the worker has created its window, since a send before that would target a null
    // handle.
    while (!workerWindow)
        std::this_thread::yield();
    EXPECT_EQ(SendMessage(workerWindow, WM_USER, 0, 0), 105);
    // stop is read only after GetMessage returns, so the WM_NULL post that follows is what wakes
    // the worker to see it.
    stop = true;
    PostMessage(workerWindow, WM_NULL, 0, 0);
    worker.join();
}

TEST_F(MessageQueueTest, SendToAThreadInAModalLoopIsDelivered)
{
    HWND hwnd = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 200, 200 });
    Pump();
    std::atomic<int> stage { 0 };
    m_recorder.SetHandler([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER + 7) {
            stage = 2;
            return 77;
        }
        if (message == 1025) // the worker's "finished" message
            stage = 3;
        return std::nullopt;
    });
    std::atomic<LRESULT> answer { 0 };
    std::thread worker([&] {
        // Stage 1 marks the start, the answered send sets 2, and the posted 1025 sets 3, which is
        // the only stage that ends the modal loop.
        stage = 1;
        answer = SendMessage(hwnd, WM_USER + 7, 0, 0);
        PostMessage(hwnd, 1025, 0, 0);
    });
    // The UI thread sits in a modal loop (as under a progress dialog) until
    // the worker's finished message arrives.
    ModalEnd end = RunModalLoop([&] { return stage.load() == 3; });
    worker.join();
    EXPECT_EQ(end, ModalEnd::Done);
    EXPECT_EQ(answer.load(), 77);
}

TEST_F(MessageQueueTest, CopyDataCarriesItsBytesAcrossThreads)
{
    std::wstring received;
    // Starting at 99 means the check for 0 proves the handler stored the sender's dwData.
    ULONG_PTR id = 99;
    m_recorder.SetHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_COPYDATA)
            return std::nullopt;
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        id = data->dwData;
        // cbData counts bytes including the terminating null, so dividing by sizeof(wchar_t) and
        // subtracting one gives the characters without it.
        received.assign(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t) - 1);
        return TRUE;
    });
    HWND hwnd = m_recorder.Create(WS_POPUP, RECT { 0, 30, 10, 40 }, nullptr, 0, L"Kelbra");
    std::atomic<HWND> found { nullptr };
    std::atomic<bool> done { false };
    std::atomic<LRESULT> answer { 0 };
    std::thread sender([&] {
        // Looking the window up by class and title checks that a window made on this thread can be
        // found from another.
        HWND target = FindWindow(L"TestRecorder", L"Kelbra");
        found = target;
        const wchar_t path[] = L"\"\\存储卡\\a.zip\"";
        // dwData is 0, cbData is the size of the whole array with its null, and lpData points at
        // the string.
        COPYDATASTRUCT data { 0, sizeof(path), const_cast<wchar_t*>(path) };
        answer = SendMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        done = true;
        // done is set before the wake-up post, so PumpUntil sees it once the WM_NULL makes the
        // loop turn.
        PostMessage(target, WM_NULL, 0, 0);
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    sender.join();
    EXPECT_EQ(found.load(), hwnd);
    EXPECT_EQ(answer.load(), TRUE);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(received, L"\"\\存储卡\\a.zip\"");
}

TEST_F(MessageQueueTest, ThreadMessagesReachTheirThread)
{
    std::atomic<DWORD> workerId { 0 };
    std::atomic<UINT> got { 0 };
    std::thread worker([&] {
        MSG msg;
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
        workerId = GetGuiThreadId();
        // Only a message posted to the thread itself has a null hwnd, so got records nothing else.
        if (GetMessage(&msg, nullptr, 0, 0) && msg.hwnd == nullptr)
            got = msg.message;
    });
    // workerId is stored only after the worker's peek has made its queue, so waiting for it keeps
    // the post from failing.
    while (!workerId)
        std::this_thread::yield();
    EXPECT_TRUE(PostThreadMessage(workerId, WM_APP + 3, 0, 0));
    worker.join();
    EXPECT_EQ(got.load(), WM_APP + 3);
    EXPECT_FALSE(PostThreadMessage(workerId, WM_APP, 0, 0)); // the thread is gone
}

TEST_F(MessageQueueTest, TimersFireAtTheirPeriodOnTheManualClock)
{
    HWND hwnd = m_recorder.Create(WS_POPUP, RECT { 0, 30, 10, 40 });
    Pump();
    ASSERT_TRUE(SetTimer(hwnd, 3, 300, nullptr));
    struct Step {
        unsigned advance;
        int expectedTotal;
    };
    // One WM_TIMER per period reached; a late loop gets one, not a burst.
    const Step steps[] = { { 299, 0 }, { 1, 1 }, { 150, 1 }, { 150, 2 }, { 1000, 3 }, { 299, 3 }, { 1, 4 } };
    // Trace: +299 is 299 with no period reached; +1 is 300 and fires; 450 does not fire and 600
    // fires; +1000 is 1600, which passes several periods but adds one; the next period then counts
    // from 1600, so 1899 does not fire and 1900 makes 4.
    for (const Step& step : steps) {
        CGuiClock::Advance(step.advance);
        Pump();
        EXPECT_EQ(m_recorder.Count(WM_TIMER, hwnd), step.expectedTotal) << "after +" << step.advance;
    }
    // Resetting the timer restarts its period; killing it stops it.
    CGuiClock::Advance(200);
    // Reset 200 ms into its period, the timer next fires 300 ms later, so the following +200 stays
    // short of it and the count stays 4.
    SetTimer(hwnd, 3, 300, nullptr);
    CGuiClock::Advance(200);
    Pump();
    EXPECT_EQ(m_recorder.Count(WM_TIMER, hwnd), 4);
    EXPECT_TRUE(KillTimer(hwnd, 3));
    // The second kill fails because id 3 is no longer set on the window.
    EXPECT_FALSE(KillTimer(hwnd, 3));
    CGuiClock::Advance(1000);
    Pump();
    EXPECT_EQ(m_recorder.Count(WM_TIMER, hwnd), 4);
}

namespace {

// It lives outside any test, so each test that uses it resets it first.
int g_timerCalls = 0;
void CALLBACK CountingTimer(HWND, UINT message, UINT_PTR, DWORD)
{
    if (message == WM_TIMER)
        ++g_timerCalls;
}

}

TEST_F(MessageQueueTest, TimerProceduresAndThreadTimers)
{
    g_timerCalls = 0;
    // A null window with id 0 makes a thread timer whose id is returned, and that id is needed
    // later to kill it.
    UINT_PTR id = SetTimer(nullptr, 0, 100, CountingTimer);
    ASSERT_NE(id, 0u);
    CGuiClock::Advance(100);
    Pump();
    EXPECT_EQ(g_timerCalls, 1);
    HWND hwnd = m_recorder.Create(WS_POPUP, RECT { 0, 30, 10, 40 });
    SetTimer(hwnd, 1, 50, CountingTimer);
    CGuiClock::Advance(100);
    Pump();
    // In the 100 ms the thread timer fires once and the 50 ms window timer fires once, not twice,
    // which takes the count from 1 to 3.
    EXPECT_EQ(g_timerCalls, 3);
    // With a procedure the window procedure does not see the timer.
    EXPECT_EQ(m_recorder.Count(WM_TIMER, hwnd), 0);
    KillTimer(nullptr, id);
    // Destroying a window ends its timers.
    DestroyWindow(hwnd);
    CGuiClock::Advance(100);
    Pump();
    // Neither timer adds a call: the thread timer was killed and the window's timer ended with its
    // window.
    EXPECT_EQ(g_timerCalls, 3);
}

TEST_F(MessageQueueTest, GetMessageWaitsForATimerOnTheManualClock)
{
    HWND hwnd = m_recorder.Create(WS_POPUP, RECT { 0, 30, 10, 40 });
    Pump();
    // The 1000 ms period is reached only through CGuiClock::Advance on the other thread.
    SetTimer(hwnd, 1, 1000, nullptr);
    std::thread clock([] {
        // The loop below blocks until the clock moves.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        CGuiClock::Advance(1000);
    });
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    clock.join();
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 1u);
}

TEST_F(MessageQueueTest, MessagesToDestroyedWindowsAreDropped)
{
    HWND hwnd = m_recorder.Create(WS_POPUP, RECT { 0, 30, 10, 40 });
    // The message is queued before the destroy, and the final peek finding nothing shows it was
    // dropped with the window.
    PostMessage(hwnd, WM_USER, 0, 0);
    DestroyWindow(hwnd);
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, WindowsOfAThreadThatEndsGoAwayWithIt)
{
    // Filling the under window green lets a screen check show that the area the worker's window
    // covered was repainted.
    m_recorder.SetHandler([](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH brush = CreateSolidBrush(RGB(0, 90, 0));
        FillRect(hdc, &client, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &paint);
        return 0;
    });
    HWND under = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 300, 300 });
    Pump();
    std::atomic<HWND> left { nullptr };
    CRecorder workerRecorder;
    std::thread worker([&] {
        // Shows a window over ours and ends without destroying it.
        left = workerRecorder.Create(WS_POPUP | WS_VISIBLE, RECT { 50, 80, 150, 180 });
    });
    // Once joined, the worker thread has ended, so any window it left must be gone.
    worker.join();
    EXPECT_FALSE(IsWindow(left));
    EXPECT_EQ(SendMessage(left, WM_USER, 0, 0), 0);
    // What it covered is ours again and gets painted.
    Pump();
    // (100, 130) lies inside the worker window's rectangle from (50, 80) to (150, 180), so green
    // there means the uncovered part was repainted by the under window.
    EXPECT_EQ(ScreenColor(100, 130), RGB(0, 90, 0));
    EXPECT_EQ(GetForegroundWindow() == left.load(), false);
    MSG msg;
    EXPECT_EQ(GetMessage(&msg, left, 0, 0), -1); // a filter naming no window is an error
    (void)under;
}
