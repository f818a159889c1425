// Item values as text: how a property value becomes what a pane's column
// shows. Numbers are plain decimal; sizes carry a unit; attributes become
// letters; dictionary sizes and CRC values have their own forms; times are
// local dates in the user's own date picture (DateTimeText.h).
#pragma once

#include "core/StringBase.h"
#include "platform/base/PropVariant.h"

// The value by its tag: signed or unsigned decimal, the text itself, "1"/"0"
// for truth values, the date of a file time; the empty text for any other tag.
CWideString ValueText(PROPVARIANT const& value);
// The text of `property` in its column: attribute letters (9), dates without
// time for the three times (10, 11, 12; a zero time shows nothing), "8MB",
// "64KB" or a plain number for dictionary sizes (18), eight upper-case hex
// digits for CRC values (19); everything else as ValueText.
CWideString ColumnText(PROPID property, PROPVARIANT const& value);
// A byte count with its unit: below 10000 in bytes (" B"), then in K up to
// 10240000, in M up to 10485760000, else in G (whole units, rounded down).
CWideString SizeText(UInt64 size);
// The attribute letters of `attributes`, in the order R H S D A C E.
CWideString AttributeText(UInt32 attributes);
