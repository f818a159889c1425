// Copying or moving items of a folder on the calling thread, without a
// progress dialog and without questions, for a pane model driven without a
// window system (the program's panes copy on a worker under the progress
// dialog, in the operations). An existing target is never
// written over (it is reported and skipped); every problem the folder
// reports goes into the message list.
#pragma once

#include "core/RecordList.h"
#include "core/WideStringList.h"
#include "folders/FolderInterfaces.h"

HRESULT CopyItemsDirectly(IVirtualFolder* folder, CRecordList<UInt32> const& indices, CWideString const& destination,
                          bool move, CWideStringList& messages);
