// CWideStringList: the list of names and paths used throughout the system, an
// object list of wide strings that can also be searched when sorted.
#pragma once

#include "core/ObjectList.h"
#include "core/StringBase.h"

class CWideStringList : public CObjectList<CWideString> {
public:
    // Binary search of a list sorted by ordinal comparison: the index of an
    // item equal to `item`, or -1.
    int FindInSorted(CWideString const& item) const;
};
