// The extract and test driver: an archive command string with an extract
// command (x, e) or the test command (t) is parsed, the extract dialog shown
// when it carries "-ad", and the extraction engine run on a worker thread
// under the progress dialog. The outcome goes to the log and, for failures,
// warnings and a passed test, into a message box:
//   - a failed run: "压缩文件操作失败" (or "超出内存"), titled "Kelbra - Extraction";
//   - items or archives that failed: their lines in the log, then the
//     warnings box (pointing at the log, or saying the log view is off);
//   - a test that passed: "此压缩文件已经通过测试，未发现问题。" — only when no
//     item and no archive failed;
//   - a cancel: nothing.
// Errors raised by the parser or the engine's run are shown as their text in
// a box titled "Kelbra - Extraction" and logged at level 2.
#pragma once

#include "engine/ArchiveJobOptions.h"
#include "engine/ExtractJobOptions.h"
#include "operations/ArchiveOpenPasswordCallback.h"
#include "operations/ExtractJobCallback.h"

// False for an empty command, a failure, or when warnings were collected.
bool ExtractWithCommand(CWideString const& command, bool testFlag);

// Runs one parsed job: the dialog (with `showDialog`, not for a test), then the
// engine under the progress dialog. The run's status: 0, E_ABORT, or the
// engine's failure. A failure the engine described in a text is raised as
// CTextError.
HRESULT RunExtractJob(CArchiveJobOptions& job, CExtractJobOptions& options, bool showDialog,
                      CArchiveOpenPasswordCallback& openCallback, CExtractJobCallback& callback);
