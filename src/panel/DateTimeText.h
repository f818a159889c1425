// Dates and times as the user's locale writes them: a UTC file time shifted
// once to local time, then written through the user's short-date picture
// (and time picture) with the picture letters of the locale settings: d, M,
// y, h, H, m, s, t, plus q (quarter), w (week of the year) and g (nothing).
// A letter run of a length that means nothing gives "???".
#pragma once

#include "core/StringBase.h"
#include "platform/system/TimeApi.h"

enum class WithTime {
    No,
    Yes,
};

// The names a picture may ask for; days start with Sunday.
struct CDateNames {
    CWideString days[7];
    CWideString abbreviatedDays[7];
    CWideString months[12];
    CWideString abbreviatedMonths[12];
    CWideString morning;
    CWideString afternoon;
};

// The names of the system's default locale.
CDateNames SystemDateNames();

// Expands `picture` for `time` (local calendar fields). A null `time` stands
// for a time that could not be converted: names become "???" and numbers -1.
CWideString ExpandDatePicture(CWideString const& picture, SYSTEMTIME const* time, CDateNames const& names);

// The local date of `utc` in the user's short-date picture, with time
// followed by a blank and the user's time picture.
CWideString DateTimeText(FILETIME const& utc, WithTime withTime);
