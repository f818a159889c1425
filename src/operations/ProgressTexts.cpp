// Texts of the progress figures.
#include "operations/ProgressTexts.h"

#include <cstdio>
#include <cwchar>

namespace {

CWideString Decimal(UInt64 value)
{
    // 24 characters hold the 20 digits of the largest value.
    wchar_t buffer[24];
    std::swprintf(buffer, std::size(buffer), L"%llu", static_cast<unsigned long long>(value));
    return CWideString(buffer);
}

}

CWideString ProgressTimeText(UInt64 seconds)
{
    wchar_t buffer[40];
    // The hours are not wrapped: 3725 seconds give 01:02:05.
    std::swprintf(buffer, std::size(buffer), L"%02llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned>((seconds / 60) % 60), static_cast<unsigned>(seconds % 60));
    return CWideString(buffer);
}

CWideString ProgressSizeText(UInt64 bytes)
{
    constexpr int kLargestUnit = 5;
    int unit = 0;
    UInt64 scale = 1;
    // 10000 × 1024^4 still fits into 64 bits; whatever is larger takes PB.
    while (unit < kLargestUnit && bytes >= 10000 * scale) {
        ++unit;
        scale *= 1024;
    }
    // 5000000 bytes stop at unit 1 and give "4882 KB"; unit 0 adds no letter, giving "9999 B".
    CWideString text = Decimal(bytes / scale);
    text += L' ';
    if (unit > 0)
        text += L" KMGTP"[unit];
    text += L'B';
    return text;
}

CSpeedFigure SpeedFigure(UInt64 bytesPerSecond)
{
    constexpr UInt64 kLimit = 10 * 1024;
    // 20000 B/s is at least 10240, so it becomes 19 KB/s.
    if (bytesPerSecond < kLimit)
        return { 0, bytesPerSecond };
    if (bytesPerSecond / 1024 < kLimit)
        return { 1, bytesPerSecond / 1024 };
    return { 2, bytesPerSecond / 1048576 };
}

CWideString SpeedText(CSpeedFigure speed)
{
    static const wchar_t* const kSuffixes[] = { L" B/s", L" KB/s", L" MB/s" };
    CWideString text = Decimal(speed.value);
    text += kSuffixes[speed.unit];
    return text;
}

CWideString ShortenText(CWideString const& text, int limit)
{
    if (text.Length() <= limit)
        return text;
    // Halves are rounded down, so the result holds limit / 2 × 2 characters plus the five between
    // them: a limit of 68 gives 73.
    CWideString shortened = text.Left(limit / 2);
    shortened += L" ... ";
    shortened += text.Right(limit / 2);
    return shortened;
}
