// The log file "Kelbra.log": UTF-16 little-endian text with a byte-order mark,
// one message a line ending in CR LF, opened and closed for every message.
// A file grown past the size limit (0: no limit) is started anew. It lives in
// the per-user folder of the program (beside the settings: $KELBRA_CONFIG_DIR,
// else $XDG_CONFIG_HOME/kelbra, else ~/.config/kelbra). Failures are silent.
#pragma once

#include "platform/base/Types.h"

#include <string>

// "Kelbra.log" in the per-user folder, as a device path; empty when there is
// no such folder.
std::wstring LogFilePath();

// Appends one line (the text, CR LF) to the file at `path`, with "[hh:mm:ss] "
// in front when `timeStamp` is set.
void AppendLogFileLine(std::wstring const& path, std::wstring const& text, bool timeStamp, UInt32 maxSize);
// "[hh:mm:ss] " of the current local time.
std::wstring LogTimeStamp();
