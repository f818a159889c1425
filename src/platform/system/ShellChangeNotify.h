// Shell change notifications: a registration on a folder (and optionally its
// subtree) that reports items created, deleted, renamed, updated and changed
// in attributes, with their device paths.
//
// The window system turns each report into the window message the
// registration asked for; here a report is a callback, called on the watcher
// thread (it must not wait for a thread that deregisters).
#pragma once

#include "platform/base/Types.h"

#include <functional>
#include <string>

constexpr LONG SHCNE_RENAMEITEM = 0x00000001;
constexpr LONG SHCNE_CREATE = 0x00000002;
constexpr LONG SHCNE_DELETE = 0x00000004;
constexpr LONG SHCNE_MKDIR = 0x00000008;
constexpr LONG SHCNE_RMDIR = 0x00000010;
constexpr LONG SHCNE_ATTRIBUTES = 0x00000800;
constexpr LONG SHCNE_UPDATEDIR = 0x00001000;
constexpr LONG SHCNE_UPDATEITEM = 0x00002000;
constexpr LONG SHCNE_RENAMEFOLDER = 0x00020000;
constexpr LONG SHCNE_ALLEVENTS = 0x7FFFFFFF;

struct CShellChangeEvent {
    LONG eventId;
    std::wstring path1; // the item (the old name of a renamed item)
    std::wstring path2; // the new name of a renamed item, else empty
};

using ShellChangeCallback = std::function<void(CShellChangeEvent const&)>;

// Item-updated is reported when a file written to is closed; a rename within
// the watched folders is one SHCNE_RENAMEITEM (or SHCNE_RENAMEFOLDER), a move
// out of them a delete and a move into them a create. Returns the
// registration's id, or 0 with the last error set.
ULONG ShellChangeNotifyRegister(std::wstring const& folder, bool recursive, LONG events, ShellChangeCallback callback);
// After this returns the callback is not called again.
BOOL ShellChangeNotifyDeregister(ULONG registration);
