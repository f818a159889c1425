// The compress driver: an archive command string with the add command is
// parsed, the compress dialog shown when it carries "-ad", and the update
// engine run on a worker thread under the progress dialog ("正在压缩...").
// The outcome goes to the log: a failure as "添加压缩文件错误" (or "超出内存")
// also in a message box titled "Add Archive", a cancel as "添加压缩文件时终止";
// the engine's own description of a failure, and a warning line for every
// source that could not be read, follow in the log. Errors raised by the
// parser or the handler look-up are shown as their text in a box titled
// "Add Archive" and logged at level 2.
#pragma once

#include "engine/ArchiveJobOptions.h"
#include "engine/UpdateUI.h"
#include "operations/ArchiveOpenPasswordCallback.h"
#include "operations/CompressJobCallback.h"

// False for an empty command, when the run failed with a description, when
// a source could not be read, or when a raised error was shown.
bool CompressWithCommand(CWideString const& command);

// Runs one parsed job: the dialog (with `showDialog`), then the engine under
// the progress dialog. 0, E_ABORT (dialog or progress cancelled) or the
// engine's failure.
HRESULT RunCompressJob(CCensor const& censor, CUpdateJobOptions& options, bool showDialog,
                       CUpdateErrorInfo& errorInfo, CArchiveOpenPasswordCallback& openCallback,
                       CCompressJobCallback& callback);

// The compress dialog's part: asks, then turns the choices into options.
// E_ABORT when the dialog was cancelled; 0 otherwise (also when there is no
// dialog: the options stay as the command gave them).
HRESULT ApplyCompressChoices(CCensor const& censor, CUpdateJobOptions& options, CCompressJobCallback& callback);
