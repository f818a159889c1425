// Image lists, icons, and bitmaps and icons from image resources.
#include "platform/gui/ImageList.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/DrawTarget.h"
#include "platform/gui/Png.h"
#include "platform/gui/Rasterizer.h"
#include "platform/gui/Resources.h"
#include "platform/gui/SystemColors.h"
#include "platform/gui/SystemImageLists.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <algorithm>

// Image lists live in one function-local table, created on first use and shared by every caller.
// The numeric value of an HIMAGELIST is the table's key for that list.
CHandleTable<CImageList>& ImageLists()
{
    static CHandleTable<CImageList> table;
    return table;
}

// The handle first passes through ResolveImageListHandle, and the table is searched under the
// value it returns. An empty pointer means no list is registered under that value.
std::shared_ptr<CImageList> FindImageList(HIMAGELIST list)
{
    return ImageLists().Find(reinterpret_cast<std::uintptr_t>(ResolveImageListHandle(list)));
}

// An icon is only a surface whose top byte is alpha. The HICON value is that surface's key in this
// table.
CHandleTable<CSurface>& Icons()
{
    static CHandleTable<CSurface> table;
    return table;
}

HICON AddIcon(std::shared_ptr<CSurface> image) { return reinterpret_cast<HICON>(Icons().Add(std::move(image))); }

std::shared_ptr<CSurface> FindIcon(HICON icon) { return Icons().Find(reinterpret_cast<std::uintptr_t>(icon)); }

namespace {

// Image lists and icons larger than this on a side are refused (icons are at
// most 48 pixels at 96 dpi; this leaves room for any screen).
constexpr int kMaxImageSide = 1024;
// An image list holds at most this many images.
constexpr std::size_t kMaxImages = 65536;

// Mixes the red, green and blue channels separately as (a·weightA + b·weightB) / divisor, adding
// divisor/2 to round to nearest. Example: channel 200 against 100 with weights 3, 1 and divisor 4
// gives (600 + 100 + 2) / 4 = 175.
Pixel Channelwise(Pixel a, Pixel b, int weightA, int weightB, int divisor)
{
    auto channel = [&](int shift) {
        int value = (static_cast<int>((a >> shift) & 0xFF) * weightA + static_cast<int>((b >> shift) & 0xFF) * weightB
                     + divisor / 2)
            / divisor;
        return static_cast<Pixel>(value) << shift;
    };
    // The result is always opaque; the alpha bytes of both inputs are ignored.
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

}

// Slices the bitmap left to right into tiles of the list's size. The tile count is the bitmap
// width divided by the list width, so leftover columns are dropped. Example: a 100-wide bitmap for
// a 16-wide list gives 6 tiles, and the last 4 columns are unused. Rows below the bitmap's height
// are not written.
std::vector<std::shared_ptr<CSurface>> CImageList::Cut(const CSurface& image, const CSurface* mask, COLORREF maskColor,
                                                       Transparency transparency) const
{
    std::vector<std::shared_ptr<CSurface>> images;
    // A list width of 0 yields no tiles instead of dividing by zero. Callers treat an empty result
    // as failure.
    int count = m_width > 0 ? image.Width() / m_width : 0;
    // Only the RGB part of the mask colour is compared, so the colour's top byte plays no part.
    Pixel key = PixelFromColor(maskColor) & 0x00FFFFFFu;
    for (int index = 0; index < count; ++index) {
        auto piece = std::make_shared<CSurface>(m_width, m_height);
        piece->SetHasAlpha(true);
        for (int y = 0; y < m_height && y < image.Height(); ++y) {
            for (int x = 0; x < m_width; ++x) {
                int sx = index * m_width + x;
                Pixel pixel = image.At(sx, y);
                Pixel alpha = 0xFF;
                switch (transparency) {
                case Transparency::FromMask:
                    // A pixel is transparent only where the mask exists, covers that point and is
                    // white on all three channels. Without a mask, every pixel stays opaque.
                    if (mask && mask->Contains(sx, y) && (mask->At(sx, y) & 0x00FFFFFFu) == 0x00FFFFFFu)
                        alpha = 0;
                    break;
                case Transparency::FromColor:
                    // The mask colour is transparent; an image that carries
                    // alpha keeps it elsewhere, so smooth edges stay smooth.
                    if ((pixel & 0x00FFFFFFu) == key)
                        alpha = 0;
                    else if (image.HasAlpha())
                        alpha = pixel >> 24;
                    break;
                case Transparency::FromImage:
                    // Without alpha in the bitmap, its top byte is ignored and the tile is opaque.
                    alpha = image.HasAlpha() ? (pixel >> 24) : 0xFF;
                    break;
                }
                // Each tile keeps alpha in the top byte and the source colour in the low 24 bits.
                // Drawing relies on this layout.
                piece->Set(x, y, (alpha << 24) | (pixel & 0x00FFFFFFu));
            }
        }
        images.push_back(piece);
    }
    return images;
}

bool CImageList::DrawSurface(HDC hdc, const CSurface& image, int x, int y, const DrawOptions& options)
{
    // A device context that yields no drawable target makes the draw fail.
    CDrawTarget target(hdc);
    if (!target)
        return false;
    CSurface& surface = target.Surface();
    const CRegion& clip = target.Clip();
    // Maps (x, y) through the context into surface coordinates. The source rectangle's top-left
    // corner is placed there.
    POINT origin = target.Context().ToSurface(x, y);
    // The source is clipped to the image, shifted to the origin, then clipped to the surface and
    // the context's clip region. Each destination pixel reads the image at its offset from the
    // origin plus source.left/top. Example: source {2,2,10,10} at origin (50,60) covers
    // {50,60,58,68}, and pixel (51,60) reads image (3,2).
    RECT source = IntersectRects(options.m_source, image.Bounds());
    Pixel background = PixelFromColor(options.m_background);
    Pixel blend = PixelFromColor(options.m_blendColor);
    RECT destination = OffsetRectValue(source, origin.x - source.left, origin.y - source.top);
    destination = IntersectRects(destination, surface.Bounds());
    CRegion visible = clip.Intersected(destination);
    for (const RECT& part : visible.Rects()) {
        for (LONG dy = part.top; dy < part.bottom; ++dy) {
            Pixel* row = surface.Row(dy);
            for (LONG dx = part.left; dx < part.right; ++dx) {
                Pixel pixel = image.At(dx - origin.x + source.left, dy - origin.y + source.top);
                unsigned alpha = pixel >> 24;
                // With m_fillBackground, transparent and partly transparent pixels show the fill
                // colour. Otherwise they show what is already on the surface.
                Pixel base = options.m_fillBackground ? background : row[dx];
                if (alpha == 0) {
                    row[dx] = base;
                    continue;
                }
                // Blending towards the blend colour happens before alpha is applied. A fully
                // opaque pixel is written directly; any other alpha goes through BlendPixels
                // against the base.
                Pixel color = 0xFF000000u | pixel;
                if (options.m_blendQuarters == 2)
                    color = Channelwise(color, blend, 1, 1, 2);
                else if (options.m_blendQuarters == 1)
                    color = Channelwise(color, blend, 3, 1, 4);
                row[dx] = alpha == 0xFF ? color : BlendPixels(base, color, alpha);
            }
        }
    }
    return true;
}

// The flags, initial size and grow amount are ignored. Only sides from 1 to kMaxImageSide are
// accepted, and other sizes return null.
HIMAGELIST ImageList_Create(int width, int height, UINT, int, int)
{
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        return nullptr;
    return reinterpret_cast<HIMAGELIST>(ImageLists().Add(std::make_shared<CImageList>(width, height)));
}

BOOL ImageList_Destroy(HIMAGELIST list) { return ImageLists().Remove(reinterpret_cast<std::uintptr_t>(list)) ? TRUE : FALSE; }

namespace {

// Returns the index of the first added tile, or -1. It fails when the list or bitmap is unknown,
// when the bitmap is narrower than one tile, or when the total would pass kMaxImages. Example: a
// list of 3 images given a 48-wide bitmap at width 16 gains 3 tiles and returns 3.
int Append(HIMAGELIST handle, HBITMAP image, const CSurface* mask, COLORREF maskColor, CImageList::Transparency kind)
{
    auto list = FindImageList(handle);
    auto bitmap = FindBitmap(image);
    if (!list || !bitmap)
        return -1;
    auto pieces = list->Cut(*bitmap->Surface(), mask, maskColor, kind);
    if (pieces.empty() || list->Images().size() + pieces.size() > kMaxImages)
        return -1;
    int first = static_cast<int>(list->Images().size());
    list->Images().insert(list->Images().end(), pieces.begin(), pieces.end());
    return first;
}

}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    // A mask handle that is given but not found fails the call rather than falling back to the
    // bitmap's alpha.
    if (mask) {
        auto maskBitmap = FindBitmap(mask);
        if (!maskBitmap)
            return -1;
        return Append(list, image, maskBitmap->Surface().get(), 0, CImageList::Transparency::FromMask);
    }
    return Append(list, image, nullptr, 0, CImageList::Transparency::FromImage);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor)
{
    return Append(list, image, nullptr, maskColor, CImageList::Transparency::FromColor);
}

// The icon is registered separately; its surface is only sampled, so the list holds its own scaled
// tile.
int ImageList_ReplaceIcon(HIMAGELIST handle, int index, HICON icon)
{
    auto list = FindImageList(handle);
    auto image = FindIcon(icon);
    if (!list || !image)
        return -1;
    // The icon is scaled to the list's size by nearest neighbour.
    auto piece = std::make_shared<CSurface>(list->Width(), list->Height());
    piece->SetHasAlpha(true);
    for (int y = 0; y < list->Height(); ++y) {
        for (int x = 0; x < list->Width(); ++x)
            piece->Set(x, y, image->At(x * image->Width() / list->Width(), y * image->Height() / list->Height()));
    }
    auto& images = list->Images();
    // A negative index appends, subject to the same kMaxImages limit as adding.
    if (index < 0) {
        if (images.size() >= kMaxImages)
            return -1;
        images.push_back(piece);
        return static_cast<int>(images.size() - 1);
    }
    if (static_cast<std::size_t>(index) >= images.size())
        return -1;
    images[static_cast<std::size_t>(index)] = piece;
    return index;
}

BOOL ImageList_Replace(HIMAGELIST handle, int index, HBITMAP image, HBITMAP mask)
{
    auto list = FindImageList(handle);
    auto bitmap = FindBitmap(image);
    // Replacing requires an existing index; it never appends.
    if (!list || !bitmap || index < 0 || static_cast<std::size_t>(index) >= list->Images().size())
        return FALSE;
    // A mask handle that is not found is treated as no mask, so the tile takes its alpha from the
    // bitmap.
    auto maskBitmap = mask ? FindBitmap(mask) : nullptr;
    auto pieces = list->Cut(*bitmap->Surface(), maskBitmap ? maskBitmap->Surface().get() : nullptr, 0,
                            maskBitmap ? CImageList::Transparency::FromMask : CImageList::Transparency::FromImage);
    if (pieces.empty())
        return FALSE;
    // Only the first tile of the bitmap is used. Any further tiles are discarded.
    list->Images()[static_cast<std::size_t>(index)] = pieces.front();
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST handle, int index)
{
    auto list = FindImageList(handle);
    if (!list)
        return FALSE;
    auto& images = list->Images();
    // A negative index empties the whole list.
    if (index < 0) {
        images.clear();
        return TRUE;
    }
    if (static_cast<std::size_t>(index) >= images.size())
        return FALSE;
    // Erasing shifts every later image down by one index.
    images.erase(images.begin() + index);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST handle)
{
    auto list = FindImageList(handle);
    // An unknown handle reports 0 images rather than an error value.
    return list ? static_cast<int>(list->Images().size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* width, int* height)
{
    auto list = FindImageList(handle);
    if (!list || !width || !height)
        return FALSE;
    *width = list->Width();
    *height = list->Height();
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST handle, COLORREF color)
{
    auto list = FindImageList(handle);
    // An unknown handle returns CLR_NONE and stores nothing. Otherwise the previous colour is
    // returned.
    if (!list)
        return CLR_NONE;
    COLORREF old = list->m_background;
    list->m_background = color;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST handle)
{
    auto list = FindImageList(handle);
    return list ? list->m_background : CLR_NONE;
}

BOOL ImageList_DrawEx(HIMAGELIST handle, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style)
{
    auto list = FindImageList(handle);
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->Images().size())
        return FALSE;
    CImageList::DrawOptions options;
    // A dx or dy of 0 or less means the full list size. The source always starts at (0,0), and
    // DrawSurface clips it to the image.
    options.m_source = RECT { 0, 0, dx > 0 ? dx : list->Width(), dy > 0 ? dy : list->Height() };
    // CLR_DEFAULT uses the list's own background. Filling happens only when the result is not
    // CLR_NONE and ILD_TRANSPARENT is absent.
    COLORREF fill = background == CLR_DEFAULT ? list->m_background : background;
    options.m_fillBackground = fill != CLR_NONE && !(style & ILD_TRANSPARENT);
    options.m_background = fill;
    // ILD_BLEND50 takes precedence when both blend flags are set.
    if (style & ILD_BLEND50)
        options.m_blendQuarters = 2;
    else if (style & ILD_BLEND25)
        options.m_blendQuarters = 1;
    // The blend colour only matters when a blend flag is set. Default and none both fall back to
    // the system highlight colour.
    options.m_blendColor = (foreground == CLR_DEFAULT || foreground == CLR_NONE) ? CSystemColors::Get(COLOR_HIGHLIGHT)
                                                                                 : foreground;
    return CImageList::DrawSurface(hdc, *list->Images()[static_cast<std::size_t>(index)], x, y, options) ? TRUE : FALSE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style)
{
    // Uses the list's background colour and the default blend colour.
    return ImageList_DrawEx(list, index, hdc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON ImageList_GetIcon(HIMAGELIST handle, int index, UINT)
{
    auto list = FindImageList(handle);
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->Images().size())
        return nullptr;
    // Registers a new surface copy-constructed from the image under a new icon handle. The flags
    // are ignored.
    return AddIcon(std::make_shared<CSurface>(*list->Images()[static_cast<std::size_t>(index)]));
}

HIMAGELIST ImageList_LoadBitmap(HINSTANCE instance, LPCWSTR name, int width, int grow, COLORREF maskColor)
{
    HBITMAP bitmap = LoadBitmap(instance, name);
    if (!bitmap)
        return nullptr;
    auto object = FindBitmap(bitmap);
    // The list's image height is taken from the bitmap, so every row of the bitmap fits into each
    // tile.
    int height = object->Surface()->Height();
    HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 0, grow);
    if (list) {
        // CLR_NONE means the bitmap's own alpha decides transparency. Any other colour is keyed
        // out.
        int added = maskColor == CLR_NONE ? ImageList_Add(list, bitmap, nullptr) : ImageList_AddMasked(list, bitmap, maskColor);
        if (added < 0) {
            ImageList_Destroy(list);
            list = nullptr;
        }
    }
    // The loaded bitmap is released whether or not the list was built; the tiles were already cut
    // from it.
    DeleteObject(bitmap);
    return list;
}

HBITMAP LoadBitmap(HINSTANCE, LPCWSTR name)
{
    // Only integer resource identifiers are supported. A string name yields null.
    if (!IS_INTRESOURCE(name))
        return nullptr;
    auto png = ImageResource(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name)));
    if (png.empty())
        return nullptr;
    auto surface = DecodePng(png);
    if (!surface)
        return nullptr;
    return AddGdiObject<HBITMAP>(std::make_shared<CBitmapObject>(surface));
}

HICON LoadIcon(HINSTANCE, LPCWSTR name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    auto png = ImageResource(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name)));
    auto surface = png.empty() ? nullptr : DecodePng(png);
    if (!surface)
        return nullptr;
    // Cutting and drawing read alpha from the top byte. Setting it to 0xFF on every pixel of a
    // surface without alpha makes it draw opaque.
    if (!surface->HasAlpha()) {
        for (int y = 0; y < surface->Height(); ++y)
            for (int x = 0; x < surface->Width(); ++x)
                surface->Set(x, y, surface->At(x, y) | 0xFF000000u);
    }
    surface->SetHasAlpha(true);
    return AddIcon(surface);
}

HICON CreateIconIndirect(const ICONINFO* info)
{
    if (!info)
        return nullptr;
    // Both bitmaps must exist. The hotspot and fIcon fields are not read.
    auto color = FindBitmap(info->hbmColor);
    auto mask = FindBitmap(info->hbmMask);
    if (!color || !mask)
        return nullptr;
    const CSurface& source = *color->Surface();
    if (source.Width() > kMaxImageSide || source.Height() > kMaxImageSide)
        return nullptr;
    // A throwaway list exactly the size of the bitmap gives one tile covering all of it. A
    // zero-width bitmap gives none, and the call returns null.
    CImageList cutter(source.Width(), source.Height());
    auto pieces = cutter.Cut(source, mask->Surface().get(), 0, CImageList::Transparency::FromMask);
    return pieces.empty() ? nullptr : AddIcon(pieces.front());
}

BOOL GetIconInfo(HICON icon, ICONINFO* info)
{
    auto image = FindIcon(icon);
    if (!image || !info)
        return FALSE;
    auto color = std::make_shared<CSurface>(image->Width(), image->Height());
    auto mask = std::make_shared<CSurface>(image->Width(), image->Height());
    for (int y = 0; y < image->Height(); ++y) {
        for (int x = 0; x < image->Width(); ++x) {
            Pixel pixel = image->At(x, y);
            // Any nonzero alpha counts as opaque, so partial transparency is lost. Transparent
            // pixels become black in the colour bitmap and white in the mask.
            bool transparent = (pixel >> 24) == 0;
            color->Set(x, y, transparent ? 0xFF000000u : (pixel | 0xFF000000u));
            mask->Set(x, y, transparent ? 0xFFFFFFFFu : 0xFF000000u);
        }
    }
    info->fIcon = TRUE;
    // The hotspot is reported at the centre by integer division. Example: a 33×32 icon gives (16,
    // 16).
    info->xHotspot = static_cast<DWORD>(image->Width() / 2);
    info->yHotspot = static_cast<DWORD>(image->Height() / 2);
    // Each call creates two new bitmaps. The caller releases them with DeleteObject.
    info->hbmColor = AddGdiObject<HBITMAP>(std::make_shared<CBitmapObject>(color));
    info->hbmMask = AddGdiObject<HBITMAP>(std::make_shared<CBitmapObject>(mask));
    return TRUE;
}

BOOL DestroyIcon(HICON icon) { return Icons().Remove(reinterpret_cast<std::uintptr_t>(icon)) ? TRUE : FALSE; }

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT)
{
    auto image = FindIcon(icon);
    if (!image)
        return FALSE;
    const CSurface* source = image.get();
    // A 1×1 placeholder keeps the scaled surface in scope; it is only filled when scaling is
    // needed.
    CSurface scaled(1, 1);
    // A size of 0 keeps that dimension, and requested sizes are capped at kMaxImageSide. Example:
    // a 32×32 icon drawn at width 16, height 0 becomes 16×32, and column c reads column 2c.
    if ((width > 0 && width != image->Width()) || (height > 0 && height != image->Height())) {
        int w = width > 0 ? std::min(width, kMaxImageSide) : image->Width();
        int h = height > 0 ? std::min(height, kMaxImageSide) : image->Height();
        scaled = CSurface(w, h);
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                scaled.Set(column, row, image->At(column * image->Width() / w, row * image->Height() / h));
        source = &scaled;
    }
    // The default options mean no background fill and no blend, so alpha blends onto the existing
    // pixels. The icon step, brush and flags are ignored.
    CImageList::DrawOptions options;
    options.m_source = source->Bounds();
    return CImageList::DrawSurface(hdc, *source, x, y, options) ? TRUE : FALSE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, 0); }

// Only checks that the structure pointer is present; there is nothing to register.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls) { return controls ? TRUE : FALSE; }

void InitCommonControls() { }
