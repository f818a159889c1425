// The folder operations that run on a worker thread under the progress
// dialog while the user-interface thread keeps answering: copying or moving
// items out of a folder (file-system or archive), deleting items of an
// archive folder, and adding files into an archive folder. Each starts the
// worker only once the dialog is up, and returns once both have ended.
//
// Refusals and failures are shown in message boxes owned by `owner` and
// written to the log, or collected in a message list where the caller wants
// to decide.
#pragma once

#include "core/RecordList.h"
#include "core/WideStringList.h"
#include "folders/FolderInterfaces.h"
#include "platform/gui/WinDefs.h"

// Copies or moves the items `indices` of `folder` to `destination` (a folder
// ending in '\', or for one item its full new name). Existing files are
// asked about through the overwrite prompt. Without folder operations the
// refusal "不支持的操作。" is shown (with `showErrors`) or put into `messages`,
// and the result is E_FAIL. The folder's messages replace the contents of
// `messages` when one is given.
HRESULT CopyOrMoveItems(IVirtualFolder* folder, CRecordList<UInt32> const& indices, CWideString const& destination,
                        bool move, bool showErrors, CWideStringList* messages, HWND owner);

// Deletes `indices` of an archive folder ("正在删除"); a failure is shown
// under "删除错误". False when the folder cannot delete or the worker could
// not start; otherwise `result` is DeleteItems' result.
bool DeleteItemsOfFolder(IVirtualFolder* folder, CRecordList<UInt32> const& indices, HWND owner, HRESULT& result);

// Adds `names` of `sourceFolder` (ending in '\') to the archive folder
// `folder` ("正在复制..."), encrypted with `password` when one is given and
// with the headers encrypted when `encryptHeaders`. The folder's messages go
// to `messages` when one is given.
HRESULT CopyItemsIntoFolder(IVirtualFolder* folder, CWideString const& sourceFolder, CWideStringList const& names,
                            bool showErrors, CWideStringList* messages, CWideString const& password,
                            bool encryptHeaders, HWND owner);
