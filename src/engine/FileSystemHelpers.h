// File-system helpers of the engine, the folders and the copy code: folder
// chains, forced deletion, removal of folder trees, moves, attributes, times,
// full paths and temporary names.
//
// Every helper reports failure as false with the platform's last error set.
// Nothing here follows a symbolic link into a folder: a link met while
// removing a tree is removed itself, never its target or the target's content.
#pragma once

#include "core/StringBase.h"
#include "platform/base/FileTime.h"

// Creates `path` and every missing folder above it. A trailing separator is
// ignored; an existing folder is success, an existing file is failure
// (ERROR_ALREADY_EXISTS). The device root is success without doing anything.
bool CreateFolderChain(CWideString const& path);

// Makes a read-only file writable, then deletes it. A link is deleted itself
// (its target's attributes are not touched).
bool DeleteFileAlways(CWideString const& path);

// Deletes a folder with everything in it. Stops at the first entry that
// cannot be removed and returns false, leaving the rest in place. A link to a
// folder (inside the tree or `path` itself) is removed as a link.
bool RemoveFolderTree(CWideString const& path);

// One system call each.
bool MoveItem(CWideString const& from, CWideString const& to);
bool RemoveFolder(CWideString const& path);
bool SetItemAttributes(CWideString const& path, DWORD attributes);
// Sets the times of a folder; each may be null (left unchanged).
bool SetFolderTimes(CWideString const& path, FILETIME const* creation, FILETIME const* lastAccess,
                    FILETIME const* lastWrite);

// The absolute path of `path` ("." and ".." folded) and the position just after
// its last '\' (the start of the name part; Length() when the path ends in '\').
bool GetFullPath(CWideString const& path, CWideString& fullPath, int& nameStart);
// The absolute path split into its folder part (ending in '\') and name.
bool GetFullPathFolderAndName(CWideString const& path, CWideString& folder, CWideString& name);

// The system temporary folder, ending in '\' (at most MAX_PATH - 1 characters).
bool GetSystemTempFolder(CWideString& path);

// Creates a new empty file with a unique name that begins with (up to three
// characters of) `prefix` in the system temporary folder, and gives its path.
// The name is taken by creating the file in one step, so no other taker can
// get the same name.
bool MakeTempFileName(CWideString const& prefix, CWideString& path);
