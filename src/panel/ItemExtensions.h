// The two extension lists of the panes: names that open with the device's
// program rather than as archives, and names that are archives (the
// operations decide from them whether a selection holds archives). The
// extension is the text after a name's last '.', compared in lower case.
#pragma once

#include "core/StringBase.h"

// The text after the last '.', or the empty text when there is none.
CWideString NameExtension(CWideString const& name);
// "exe", "bat", "com", "msi", "doc", "odt", "pdf", "xls", "rtf", "pwi", "txt".
bool OpensWithProgram(CWideString const& name);
// "zip", "z", "arj", "rar", "iso", "gzip", "tgz", "tpz", "gz", "bz2", "bzip2",
// "tbz2", "tbz", "rpm", "lzh", "lha", "deb", "tar".
bool HasArchiveExtension(CWideString const& name);
