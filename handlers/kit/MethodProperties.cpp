// Method property readers.
#include "handlers/kit/MethodProperties.h"

#include "handlers/kit/PropertyValues.h"

#include <algorithm>
#include <cwctype>
#include <sched.h>

// Compares character by character in lowercase, and fails as soon as the name runs past
// `expected`. Then the lengths must match: "x1" is not "x", and a null name is nothing.
bool PropertyNameIs(const wchar_t* name, std::wstring_view expected)
{
    if (!name)
        return false;
    std::size_t i = 0;
    for (; name[i] != 0; ++i) {
        if (i >= expected.size() || std::towlower(name[i]) != std::towlower(expected[i]))
            return false;
    }
    return i == expected.size();
}

// Accepts a number, or text made of one digit. The number 10 and the text "10" are both rejected.
std::optional<UInt32> PropGetLevel(PROPVARIANT const& value)
{
    std::optional<UInt64> number = PropGetNumber(value);
    if (!number) {
        auto text = PropGetString(value);
        if (!text || text->size() != 1 || (*text)[0] < L'0' || (*text)[0] > L'9')
            return std::nullopt;
        number = UInt64((*text)[0] - L'0');
    }
    if (*number > 9)
        return std::nullopt;
    return UInt32(*number);
}

// After the digits, at most one suffix letter may follow. "64m" gives 64 << 20 = 67108864. "12kb"
// fails because two characters follow the digits, and "k" fails because it has no digits.
std::optional<UInt64> PropGetSize(PROPVARIANT const& value)
{
    if (auto number = PropGetNumber(value))
        return number;
    auto text = PropGetString(value);
    if (!text || text->empty())
        return std::nullopt;
    UInt64 number = 0;
    std::size_t i = 0;
    for (; i < text->size() && (*text)[i] >= L'0' && (*text)[i] <= L'9'; ++i) {
        // The check is made before multiplying, so number * 10 + 9 can never wrap.
        if (number > (UINT64_MAX - 9) / 10)
            return std::nullopt;
        number = number * 10 + UInt64((*text)[i] - L'0');
    }
    if (i == 0 || i + 1 < text->size())
        return std::nullopt;
    unsigned shift = 0;
    if (i < text->size()) {
        switch (std::towlower((*text)[i])) {
        case L'b':
            shift = 0;
            break;
        case L'k':
            shift = 10;
            break;
        case L'm':
            shift = 20;
            break;
        case L'g':
            shift = 30;
            break;
        default:
            return std::nullopt;
        }
    }
    // Rejects values whose high bits would be shifted out, for example 17179869184 with G.
    if (shift && number > (UINT64_MAX >> shift))
        return std::nullopt;
    return number << shift;
}

namespace {
// More threads than this gain nothing and only cost memory.
constexpr UInt64 kMaxThreads = 64;
}

// A number of 0 is refused and larger numbers are capped, so 200 gives 64. Otherwise a boolean on
// gives the processor count and off gives 1. Anything else gives no value.
std::optional<UInt32> PropGetThreads(PROPVARIANT const& value)
{
    if (auto const count = PropGetNumber(value)) {
        if (*count == 0)
            return std::nullopt;
        return static_cast<UInt32>(std::min(*count, kMaxThreads));
    }
    auto const on = PropGetBool(value);
    if (!on)
        return std::nullopt;
    return *on ? ProcessorCount() : 1;
}

// Counts the CPUs in the calling thread's affinity mask (pid 0). A failed call or an empty set
// gives 1.
UInt32 ProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<UInt32>(CPU_COUNT(&set));
    return 1;
}
