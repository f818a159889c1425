// The shared image lists and drawing from them.
#include "shell/SharedImages.h"

#include "platform/gui/WinUser.h"
#include "shell/Theme.h"

#include <array>

namespace {

// Given to ImageList_AddMasked as the mask colour, so every white pixel of the bitmaps draws
// transparent.
constexpr COLORREF kTransparentWhite = RGB(255, 255, 255);
// Room and growth of the lists as the bitmaps are added.
constexpr int kInitialRoom = 26;
constexpr int kGrowth = 4;

// One image list per pixel size: size is both width and height of each image, bitmap the resource
// loaded into it, list null until a build succeeds for that slot.
struct CListSlot {
    int size;
    UINT bitmap;
    HIMAGELIST list;
};

// A function-local static, so the table exists on first call whatever the order of static
// initialisation; its first slot is SharedImageList's fallback.
std::array<CListSlot, 4>& Slots()
{
    static std::array<CListSlot, 4> slots { { { 16, 132, nullptr },
                                              { 32, 133, nullptr },
                                              { 48, 135, nullptr },
                                              { 22, 136, nullptr } } };
    return slots;
}

}

void DestroySharedImageLists()
{
    for (auto& slot : Slots()) {
        if (slot.list)
            ImageList_Destroy(slot.list);
        // Cleared even when already null, so calling this twice, or before any build, does
        // nothing.
        slot.list = nullptr;
    }
}

void BuildSharedImageLists()
{
    // Freeing the old lists first keeps a second build from leaking them.
    DestroySharedImageLists();
    for (auto& slot : Slots()) {
        slot.list = ImageList_Create(slot.size, slot.size, ILC_COLOR32 | ILC_MASK, kInitialRoom, kGrowth);
        HBITMAP bitmap = LoadBitmap(nullptr, MAKEINTRESOURCE(slot.bitmap));
        if (slot.list && bitmap)
            ImageList_AddMasked(slot.list, bitmap, kTransparentWhite);
        // The image list keeps its own copy of added images, so the bitmap is freed here whether
        // or not it was added.
        if (bitmap)
            DeleteObject(bitmap);
    }
}

HIMAGELIST SharedImageList(int size)
{
    for (auto const& slot : Slots()) {
        if (slot.size == size)
            return slot.list;
    }
    return Slots()[0].list;
}

void DrawSharedIcon(HDC hdc, int index, int size, int x, int y, COLORREF background, bool blend)
{
    HIMAGELIST list = SharedImageList(size);
    // A list whose creation failed leaves its slot null, and drawing is then skipped.
    if (!list)
        return;
    UINT style = ILD_TRANSPARENT;
    COLORREF foreground = CLR_NONE;
    if (blend) {
        style |= ILD_BLEND50;
        foreground = CTheme::Instance().SelectionColour();
    }
    // Zero width and height draw the whole image; CLR_NONE as background keeps it transparent, and
    // the foreground colour only matters with ILD_BLEND50.
    ImageList_DrawEx(list, index, hdc, x, y, 0, 0, CLR_NONE, foreground, style);
    if (background != CLR_NONE) {
        int width = 0;
        int height = 0;
        ImageList_GetIconSize(list, &width, &height);
        ExcludeClipRect(hdc, x, y, x + width, y + height);
    }
}
