// Running the work of one operation on a worker thread under its progress
// dialog: the worker waits until the dialog is on screen, does the work, and
// as its last action posts the work finished message that ends the dialog.
// The user-interface thread meanwhile runs the dialog's message loop, so it
// never waits for the work.
#pragma once

#include "operations/ProgressDialog.h"

#include <functional>

// Starts `work` on a worker thread and runs `dialog` over `owner` until the
// work is done. False (and no work done) when no thread could be started.
// Whatever `work` raises is swallowed: the work reports its own failures.
bool RunWithProgress(CProgressDialog& dialog, HWND owner, std::function<void()> work);

// For tests: waits until no operation's worker runs any more; false when
// `timeoutMs` passed first.
bool WaitForOperationWorkers(unsigned timeoutMs);
