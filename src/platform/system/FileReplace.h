// Replacing a whole file safely: the new contents are written to a new file
// beside the old one (a unique name taken with O_EXCL), synced to the disk and
// renamed over the old name, and the folder is synced after the rename. The name
// therefore always holds either the complete old or the complete new contents:
// a failure at any step removes the new file and leaves the old one as it was,
// and a crash can at most leave an orphaned "<name>.XXXXXX" beside it.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <string>
#include <string_view>

// Writes every byte to a host file descriptor, retrying after interruptions;
// false with errno set (ENOSPC when the disk takes no more).
bool WriteAllToDescriptor(int fd, char const* data, std::size_t size);

// Host form: returns 0 or the errno of the failed step.
int ReplaceHostFileContents(std::string const& hostPath, std::string_view contents, unsigned permissions);

// Device path form: TRUE, or FALSE with the last error set (ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ...). `permissions` are the host mode
// bits of the new file (0600: readable and writable by its owner only).
BOOL ReplaceFileContents(LPCWSTR fileName, void const* data, std::size_t size, unsigned permissions);
