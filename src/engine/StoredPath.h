// Cleaning the path stored in an archive before it becomes an output path.
//
// Whatever an archive stores, the cleaned path is relative and stays inside
// the folder it is appended to: it never starts with a separator, and none of
// its parts is empty, ".", ".." or any other name made only of dots and blanks
// (which some file systems fold into "." or ".."). A drive mark ("C:") at the
// start loses its ':'. Names that merely contain dots ("a..b", "notes..")
// are kept as they are.
#pragma once

#include "core/StringBase.h"

// Cleans a whole stored path; the parts of the result are joined with '\'.
// The result may be empty when nothing usable is left (for example "..\..").
CWideString CleanStoredPath(CWideString const& path);

// Cleans one part of a stored path; an empty result means the part is to be
// dropped.
CWideString CleanPathPart(CWideString const& part);
