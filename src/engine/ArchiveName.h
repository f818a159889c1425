// MakeArchiveName: the name the panel proposes for a new archive made from a
// file or folder ("report.txt" gives "report", a folder keeps its name).
#pragma once

#include "core/StringBase.h"

enum class ArchiveNameSource {
    Item,   // the name of the source item itself
    Parent, // the name of the folder that holds the source
};

enum class KeepExtension {
    No,
    Yes,
};

// "Archive" when nothing better can be found (a missing source, a root).
CWideString MakeArchiveName(CWideString const& sourcePath, ArchiveNameSource source, KeepExtension keepExtension);
