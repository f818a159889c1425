// RunModalLoop: the message loop of modal windows (message boxes now, dialogs
// later). It reads and dispatches the thread's messages until the caller's
// condition holds. A WM_QUIT ends it early and is posted again, so the loop
// that owns it still sees it. Messages sent from other threads are handled
// while it waits, as in every loop.
#pragma once

#include "platform/gui/WinDefs.h"

#include <functional>

enum class ModalEnd { Done, Quit };

// preview, when given, sees each message first and answers true when it
// handled it (dialogs use it for keyboard navigation).
ModalEnd RunModalLoop(const std::function<bool()>& done, const std::function<bool(MSG&)>& preview = nullptr);
