// The shared modal loop.
#include "platform/gui/ModalLoop.h"

#include "platform/gui/WinUser.h"
#include "platform/gui/WindowManager.h"

ModalEnd RunModalLoop(const std::function<bool()>& done, const std::function<bool(MSG&)>& preview)
{
    auto& manager = CWindowManager::Instance();
    {
        auto lock = manager.Lock();
        // Raising the queue's modal depth under the manager lock marks this thread as being inside
        // a modal loop. The matching decrease at the end runs on every way out: done, quit or a
        // GetMessage error.
        ++manager.CurrentQueue(lock)->m_modalDepth;
    }
    ModalEnd end = ModalEnd::Done;
    while (!done()) {
        MSG msg;
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
            // GetMessage has already removed the WM_QUIT, so it is posted again with the same exit
            // code for the outer loop to see.
            PostQuitMessage(static_cast<int>(msg.wParam));
            end = ModalEnd::Quit;
            break;
        }
        if (got < 0)
            break;
        if (preview && preview(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    auto lock = manager.Lock();
    --manager.CurrentQueue(lock)->m_modalDepth;
    return end;
}
