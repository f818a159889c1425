// The shared handle counter.
#include "platform/gui/HandleTable.h"

std::uintptr_t NewHandleValue()
{
    // Multiples of four from 0x10000: well clear of the small integers that
    // travel in handle parameters, and never a valid-looking odd value.
    static std::atomic<std::uintptr_t> next { 0x10000 };
    return next.fetch_add(4);
}
