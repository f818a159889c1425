// Creating, selecting, describing and deleting drawing objects.
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/DeviceContext.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <cstring>

HGDIOBJ GetStockObject(int index) { return StockObject(index); }

HBRUSH GetSysColorBrush(int index) { return static_cast<HBRUSH>(SystemColorBrush(index)); }

BOOL DeleteObject(HGDIOBJ object)
{
    auto found = GdiObjects().Find(reinterpret_cast<std::uintptr_t>(object));
    if (!found)
        return FALSE;
    // Stock objects are found in the table but never removed, so deleting one reports success and
    // the object stays usable.
    if (found->IsStock())
        return TRUE;
    GdiObjects().Remove(reinterpret_cast<std::uintptr_t>(object));
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ object)
{
    // The device-context table is searched first, so a handle known there is reported as OBJ_MEMDC
    // or OBJ_DC before the drawing-object table is looked at.
    if (auto context = FindDeviceContext(static_cast<HDC>(object)))
        return context->GetKind() == CDeviceContext::Kind::Memory ? OBJ_MEMDC : OBJ_DC;
    auto found = GdiObjects().Find(reinterpret_cast<std::uintptr_t>(object));
    if (!found)
        return 0;
    switch (found->GetKind()) {
    case CGdiObject::Kind::Pen:
        return OBJ_PEN;
    case CGdiObject::Kind::Brush:
        return OBJ_BRUSH;
    case CGdiObject::Kind::Font:
        return OBJ_FONT;
    case CGdiObject::Kind::Bitmap:
        return OBJ_BITMAP;
    case CGdiObject::Kind::Region:
        return OBJ_REGION;
    }
    return 0;
}

int GetObject(HGDIOBJ object, int size, LPVOID buffer)
{
    auto found = GdiObjects().Find(reinterpret_cast<std::uintptr_t>(object));
    if (!found)
        return 0;
    // copy follows the GetObject sizing rule. With no buffer it returns the size needed. With a
    // buffer smaller than that it returns 0 and copies nothing. Otherwise it copies and returns
    // the size. For example, a pen queried with a null buffer returns sizeof(LOGPEN).
    auto copy = [&](const auto& value) {
        int needed = static_cast<int>(sizeof(value));
        if (!buffer)
            return needed;
        if (size < needed)
            return 0;
        std::memcpy(buffer, &value, sizeof(value));
        return needed;
    };
    switch (found->GetKind()) {
    case CGdiObject::Kind::Pen: {
        auto pen = std::static_pointer_cast<CPenObject>(found);
        // Only x of lopnWidth carries the pen width; y is always 0.
        return copy(LOGPEN { static_cast<UINT>(pen->Style()), POINT { pen->Width(), 0 }, pen->Color() });
    }
    case CGdiObject::Kind::Brush: {
        auto brush = std::static_pointer_cast<CBrushObject>(found);
        // Brushes here are either null or solid, so the style comes from IsNull alone and the
        // hatch is always 0.
        return copy(LOGBRUSH { brush->IsNull() ? BS_NULL : BS_SOLID, brush->Color(), 0 });
    }
    case CGdiObject::Kind::Font:
        return copy(std::static_pointer_cast<CFontObject>(found)->LogFont());
    case CGdiObject::Kind::Bitmap: {
        auto& surface = std::static_pointer_cast<CBitmapObject>(found)->Surface();
        // Surfaces are 32 bits per pixel in one plane, so bmWidthBytes is width × 4 (a 100-pixel
        // row is 400 bytes). bmBits points at the surface's own pixels, not a copy.
        return copy(BITMAP { 0, surface->Width(), surface->Height(), surface->Width() * 4, 1, 32, surface->Bits() });
    }
    case CGdiObject::Kind::Region:
        // Regions have no describing structure here, so GetObject on a region reports 0 bytes.
        return 0;
    }
    return 0;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    // The top byte of the COLORREF is masked off so only the RGB value is stored.
    return AddGdiObject<HBRUSH>(std::make_shared<CBrushObject>(color & 0xFFFFFF, false));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush)
        return nullptr;
    // A BS_NULL brush ignores lbColor and stores 0 with the null flag set.
    if (brush->lbStyle == BS_NULL)
        return AddGdiObject<HBRUSH>(std::make_shared<CBrushObject>(0, true));
    if (brush->lbStyle != BS_SOLID) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return CreateSolidBrush(brush->lbColor);
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    // Only these five pen styles are accepted; any other style sets ERROR_NOT_SUPPORTED and
    // returns no handle.
    if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL && style != PS_INSIDEFRAME) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return AddGdiObject<HPEN>(std::make_shared<CPenObject>(style, width, color & 0xFFFFFF));
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    if (!pen)
        return nullptr;
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

namespace {

// Bitmaps are limited to this many pixels on a side: far beyond any screen,
// small enough that width × height × 4 cannot overflow.
constexpr int kMaxBitmapSide = 16384;

bool ValidBitmapSize(int width, int height)
{
    // Zero and negative sides are refused here, as well as sides above the limit.
    return width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide;
}

}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    // A zero width or height yields a 1×1 bitmap instead of failing. Negative sizes fall through
    // to ValidBitmapSize and fail.
    if (width == 0 || height == 0) {
        width = 1;
        height = 1;
    }
    if (!ValidBitmapSize(width, height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return AddGdiObject<HBITMAP>(std::make_shared<CBitmapObject>(std::make_shared<CSurface>(width, height)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    // Only single-plane bitmaps are accepted, either 32-bit colour or 1-bit masks.
    if (!ValidBitmapSize(width, height) || planes != 1 || (bitsPerPixel != 32 && bitsPerPixel != 1)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto surface = std::make_shared<CSurface>(width, height);
    if (bits) {
        auto* bytes = static_cast<const BYTE*>(bits);
        if (bitsPerPixel == 32) {
            for (int y = 0; y < height; ++y) {
                // The 32-bit source rows are packed with no padding, so row y starts at byte y ×
                // width × 4. For width 10, row 3 starts at byte 120.
                std::memcpy(surface->Row(y), bytes + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4,
                            static_cast<std::size_t>(width) * 4);
                // Every pixel is made opaque, whatever alpha byte the source held.
                for (int x = 0; x < width; ++x)
                    surface->Row(y)[x] |= 0xFF000000u;
            }
        } else {
            // Mask rows are padded to 16 bits, as Windows stores them.
            std::size_t stride = static_cast<std::size_t>((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Bits are read most significant first. With width 20 the stride is (35 / 16)
                    // × 2 = 4 bytes. Pixel x = 10 of row 1 is then byte 4 + 1, bit 7 − 2 = 5. A
                    // set bit becomes opaque white and a clear bit opaque black.
                    bool set = (bytes[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
                    surface->Set(x, y, set ? 0xFFFFFFFFu : 0xFF000000u);
                }
            }
        }
    }
    return AddGdiObject<HBITMAP>(std::make_shared<CBitmapObject>(surface));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // *bits is cleared before any check, so every failure leaves the caller's pointer null.
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || info->bmiHeader.biBitCount != 32
        || info->bmiHeader.biCompression != BI_RGB || info->bmiHeader.biPlanes != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int width = info->bmiHeader.biWidth;
    int height = info->bmiHeader.biHeight;
    // A negative biHeight asks for top-down rows, and its magnitude is the height. For example,
    // −100 gives a 100-row top-down surface, while 100 gives a bottom-up one.
    auto orientation = height < 0 ? CSurface::Orientation::TopDown : CSurface::Orientation::BottomUp;
    height = height < 0 ? -height : height;
    if (!ValidBitmapSize(width, height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto surface = std::make_shared<CSurface>(width, height, orientation);
    // The caller gets the surface's own pixel memory, so writes through it change the bitmap
    // directly.
    if (bits)
        *bits = surface->Bits();
    return AddGdiObject<HBITMAP>(std::make_shared<CBitmapObject>(surface));
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    auto context = FindDeviceContext(hdc);
    auto found = GdiObjects().Find(reinterpret_cast<std::uintptr_t>(object));
    // Both the context and the object must be registered; otherwise the call sets
    // ERROR_INVALID_HANDLE and returns null.
    if (!context || !found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto& state = context->GetState();
    HGDIOBJ previous = nullptr;
    switch (found->GetKind()) {
    case CGdiObject::Kind::Pen:
        // The state keeps both the handle, which is returned by the next selection of the same
        // kind, and a shared pointer to the object, which keeps the object alive while it is
        // selected.
        previous = state.m_penHandle;
        state.m_penHandle = object;
        state.m_pen = std::static_pointer_cast<CPenObject>(found);
        return previous;
    case CGdiObject::Kind::Brush:
        previous = state.m_brushHandle;
        state.m_brushHandle = object;
        state.m_brush = std::static_pointer_cast<CBrushObject>(found);
        return previous;
    case CGdiObject::Kind::Font:
        previous = state.m_fontHandle;
        state.m_fontHandle = object;
        state.m_font = std::static_pointer_cast<CFontObject>(found);
        return previous;
    case CGdiObject::Kind::Bitmap:
        // A bitmap can be selected only into a memory context. For a window context the call
        // returns null without setting an error.
        if (context->GetKind() != CDeviceContext::Kind::Memory)
            return nullptr;
        previous = context->BitmapHandle();
        context->SelectBitmap(object, std::static_pointer_cast<CBitmapObject>(found));
        return previous;
    case CGdiObject::Kind::Region: {
        // Selecting a region sets the clip region; the answer is its kind.
        int kind = SelectClipRgn(hdc, static_cast<HRGN>(object));
        // The clip-region kind from SelectClipRgn comes back cast to a handle value, so callers
        // must compare it as an integer.
        return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(kind));
    }
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    auto context = FindDeviceContext(hdc);
    if (!context)
        return nullptr;
    auto& state = context->GetState();
    switch (type) {
    case OBJ_PEN:
        return state.m_penHandle;
    case OBJ_BRUSH:
        return state.m_brushHandle;
    case OBJ_FONT:
        return state.m_fontHandle;
    case OBJ_BITMAP:
        // The bitmap is held by the memory context itself rather than by its drawing state, so it
        // is read from there.
        return context->BitmapHandle();
    default:
        return nullptr;
    }
}
