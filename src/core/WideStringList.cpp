// Searching a sorted list of wide strings.
#include "core/WideStringList.h"

int CWideStringList::FindInSorted(CWideString const& item) const
{
    int low = 0;
    int high = Count();
    // Searches the half-open range [low, high); a miss narrows it to empty and gives -1, and with
    // duplicates any one of the equal indexes may be returned.
    while (low < high) {
        int const middle = low + (high - low) / 2;
        int const order = item.Compare((*this)[middle]);
        if (order == 0)
            return middle;
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return -1;
}
