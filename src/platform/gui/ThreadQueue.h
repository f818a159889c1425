// CThreadQueue: the message queue and input state of one thread. A thread gets
// one the first time it creates a window or reads messages. It holds, in the
// order GetMessage serves them: messages sent from other threads, posted
// messages, input, the quit request, then paint and timer messages, which are
// generated when asked for rather than queued. All fields are guarded by the
// window manager's lock; m_wake is signalled whenever something arrives.
#pragma once

#include "platform/gui/WinDefs.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CThreadQueue;

// A message sent from another thread, waiting to be delivered on this one.
struct CSentMessage {
    HWND m_hwnd = nullptr;
    UINT m_message = 0;
    WPARAM m_wParam = 0;
    LPARAM m_lParam = 0;
    LRESULT m_result = 0;
    bool m_done = false;
    // Null for SendNotifyMessage: nobody waits for the answer.
    std::shared_ptr<CThreadQueue> m_sender;
};

using KeyStateArray = std::array<BYTE, 256>;

struct CQueuedMessage {
    MSG m_msg {};
    LPARAM m_extraInfo = 0;
    // Input only: the keyboard state when the input happened, so that
    // GetKeyState answers for the moment of the message being handled.
    bool m_isInput = false;
    KeyStateArray m_keyState {};
};

struct CTimer {
    HWND m_hwnd = nullptr;
    UINT_PTR m_id = 0;
    UINT m_period = 0;
    std::uint64_t m_due = 0;
    TIMERPROC m_procedure = nullptr;
};

class CThreadQueue {
public:
    explicit CThreadQueue(DWORD threadId)
        : m_threadId(threadId)
    {
    }

    DWORD m_threadId;
    bool m_alive = true;
    std::condition_variable m_wake;
    // Set while the thread waits for input alone (a press that may become
    // tap-and-hold): posted messages, paints and timers wait for it, so
    // they do not count as work that keeps the thread busy meanwhile.
    bool m_waitingForInput = false;

    std::deque<std::shared_ptr<CSentMessage>> m_inbound;
    std::deque<CQueuedMessage> m_posted;
    std::deque<CQueuedMessage> m_input;
    bool m_quitPosted = false;
    int m_quitCode = 0;
    std::vector<CTimer> m_timers;

    // Per-thread input state, as on Windows: each thread has its own active
    // and focus window; the keyboard state follows the messages it reads.
    HWND m_active = nullptr;
    HWND m_focus = nullptr;
    KeyStateArray m_keyState {};

    // What GetMessageTime, GetMessagePos and GetMessageExtraInfo answer.
    DWORD m_lastTime = 0;
    POINT m_lastPos {};
    LPARAM m_lastExtraInfo = 0;

    // Sent messages being handled right now (innermost last), for
    // InSendMessage and ReplyMessage.
    std::vector<std::shared_ptr<CSentMessage>> m_receiving;

    // True while the thread waits in a message loop with nothing to do.
    bool m_idle = false;
    // Depth of modal loops (menus, message boxes, dialogs) running on the thread.
    int m_modalDepth = 0;
};
