// The colour table and its defaults.
#include "platform/gui/SystemColors.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

constexpr std::array<COLORREF, COLOR_COUNT> kDefaults = {
    RGB(222, 222, 222), // COLOR_SCROLLBAR
    RGB(255, 255, 255), // COLOR_BACKGROUND
    RGB(16, 60, 140),   // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(255, 255, 255), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(192, 192, 192), // COLOR_ACTIVEBORDER
    RGB(192, 192, 192), // COLOR_INACTIVEBORDER
    RGB(255, 255, 255), // COLOR_APPWORKSPACE
    RGB(36, 96, 180),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(230, 230, 230), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(200, 200, 200), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),    // COLOR_3DDKSHADOW
    RGB(240, 240, 240), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(255, 255, 255), // COLOR_STATIC
    RGB(0, 0, 0),       // COLOR_STATICTEXT
    RGB(60, 120, 200),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192), // COLOR_GRADIENTINACTIVECAPTION
    RGB(36, 96, 180),   // COLOR_MENUHILIGHT
    RGB(214, 223, 240), // COLOR_MENUBAR
};

std::array<std::atomic<COLORREF>, COLOR_COUNT>& Table()
{
    static std::array<std::atomic<COLORREF>, COLOR_COUNT> table;
    static std::once_flag once;
    std::call_once(once, [] {
        for (std::size_t i = 0; i < kDefaults.size(); ++i)
            table[i].store(kDefaults[i]);
    });
    return table;
}

}

COLORREF CSystemColors::Get(int index)
{
    // Windows CE marks colour indices with a flag bit; only the low bits count.
    index &= 0xFF;
    if (index < 0 || index >= COLOR_COUNT)
        return 0;
    return Table()[static_cast<std::size_t>(index)].load();
}

void CSystemColors::Set(int index, COLORREF color)
{
    index &= 0xFF;
    if (index >= 0 && index < COLOR_COUNT)
        Table()[static_cast<std::size_t>(index)].store(color & 0xFFFFFF);
}

void CSystemColors::RestoreDefaults()
{
    for (std::size_t i = 0; i < kDefaults.size(); ++i)
        Table()[i].store(kDefaults[i]);
}
