// Opening an archive file as a folder: the folder plug-in libraries (the one
// beside the program first, then those in Cores) are asked in turn, the
// libraries the user prefers for the file's extension first, and the first
// that opens the file gives the folder.
#pragma once

#include "core/StringBase.h"
#include "folders/ArchiveOpenCallback.h"
#include "platform/system/Module.h"

// S_OK: `folder` is the archive folder and `module` the library that made it,
// which the caller frees after it released every folder from it. S_FALSE: no
// library could open the file. E_FAIL: the path names no file. The platform's
// error when the file cannot be found.
HRESULT OpenArchiveAsFolder(CWideString const& path, HMODULE* module, IVirtualFolder** folder, HWND parentWindow);
// The same with the plug-in libraries of another program folder (ending in '\').
HRESULT OpenArchiveAsFolderFrom(CWideString const& programFolder, CWideString const& path, HMODULE* module,
                                IVirtualFolder** folder, HWND parentWindow);
