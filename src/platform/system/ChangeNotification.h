// Folder change handles: FindFirstChangeNotification and its companions.
//
// A change handle is a kernel object that becomes signalled when something the
// filter names changes in the folder (or, with `watchSubtree`, below it). A
// wait on it tells that a change happened; FindNextChangeNotification resets
// it for the next change. Built on inotify; symbolic links are not followed.
#pragma once

#include "platform/base/Types.h"

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x020;
constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x040;

// INVALID_HANDLE_VALUE with the last error set when the folder cannot be watched.
HANDLE FindFirstChangeNotification(LPCWSTR pathName, BOOL watchSubtree, DWORD notifyFilter);
// Resets the handle; changes from now on signal it again.
BOOL FindNextChangeNotification(HANDLE change);
BOOL FindCloseChangeNotification(HANDLE change);
