// The system image lists, from the embedded strips of images/.
#include "platform/gui/SystemImageLists.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/GdiConstants.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"
#include "platform/system/FileTypes.h"

#include <map>
#include <mutex>

// Generated at build time from images/FileIcons*.png.
void RegisterSystemIconImages();

namespace {

// Image resource ids of the strips, by icon size; kept clear of the program's.
struct CStrip {
    int size;
    UINT resource;
};
// Each icon size has exactly one strip, looked up by size alone.
constexpr CStrip kStrips[] = { { 16, 32600 }, { 22, 32601 }, { 32, 32602 }, { 48, 32603 } };

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    // Without a screen DC, 96 dpi is assumed.
    int const dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi;
}

}

HIMAGELIST SystemImageList(bool small)
{
    static std::mutex lock;
    static std::map<int, HIMAGELIST> lists;
    static bool registered = false;
    // The resolution is checked on every call and the cache is keyed by size. At 96 dpi small is
    // 16 and large is 32; at 120 dpi they are 22 and 48.
    bool const lowResolution = ScreenDpi() < 97;
    int const size = small ? (lowResolution ? 16 : 22) : (lowResolution ? 32 : 48);
    std::lock_guard guard(lock);
    auto const found = lists.find(size);
    if (found != lists.end())
        return found->second;
    // The embedded images are registered once, under the lock, before the first load.
    if (!registered) {
        RegisterSystemIconImages();
        registered = true;
    }
    HIMAGELIST list = nullptr;
    for (CStrip const& strip : kStrips) {
        if (strip.size == size)
            list = ImageList_LoadBitmap(nullptr, MAKEINTRESOURCE(strip.resource), size, 0, CLR_NONE);
    }
    // A failed load is not cached, so the next call tries again.
    if (list)
        lists.emplace(size, list);
    return list;
}

HIMAGELIST ResolveImageListHandle(HIMAGELIST handle)
{
    // Only the two token values map to system lists; any other handle passes through unchanged.
    auto const value = reinterpret_cast<std::uintptr_t>(handle);
    if (value == kSystemImageListSmall)
        return SystemImageList(true);
    if (value == kSystemImageListLarge)
        return SystemImageList(false);
    return handle;
}
