// The shared-memory name list of a '#' wildcard argument: another process
// writes names into a named mapping and tells the engine where to find them
// with "mapping name:size in bytes:event name".
//
// The mapping holds 16-bit (UTF-16) characters: a 0 first, then names each
// followed by a 0. After reading, the named event is set (when it exists) so
// that the writer learns that the names were taken.
#pragma once

#include "core/WideStringList.h"

// Reads the names of one '#' argument value into `names`. Raises
// CArchiveCommandLineException: "Incorrect command line" for a malformed
// value, "Can not open mapping", "MapViewOfFile error", "Incorrect mapping
// data" (no 0 first) and "data error" (a name not ended by a 0).
void ReadSharedNameList(CWideString const& value, CWideStringList& names);
