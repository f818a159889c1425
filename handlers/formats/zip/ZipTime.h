// MS-DOS date and time fields of zip headers. They hold local time with
// two-second steps; the program works with UTC FILETIMEs, so conversions go
// through the host's time zone.
#pragma once

#include "platform/base/FileTime.h"

#include <optional>

namespace Zip {

// Date in the high 16 bits, time in the low 16 bits. Nothing for an invalid date.
std::optional<FILETIME> DosTimeToFileTime(UInt32 dosTime);
// Clamped to the range the fields can express (1980 to 2107).
UInt32 FileTimeToDosTime(FILETIME time);

}
