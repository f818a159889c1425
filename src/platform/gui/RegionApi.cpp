// Region objects, region painting and the clip region of device contexts.
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/gui/DrawTarget.h"
#include "platform/gui/Rasterizer.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <cstring>

namespace {

// The region is moved into a shared GDI object, and the caller gets that object's handle.
HRGN AddRegion(CRegion region) { return AddGdiObject<HRGN>(std::make_shared<CRegionObject>(std::move(region))); }

// Swapping makes reversed corners describe the same rectangle, e.g. (10, 5, 0, 0) gives
// {0,0,10,5}, instead of an empty one.
RECT Normalized(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return RECT { left, top, right, bottom };
}

// Region data larger than this is refused: far more rectangles than any
// screen-sized region needs, and a bound on what a caller can make us read.
constexpr DWORD kMaxRegionRects = 1u << 20;

}

// A zero width or height still gives a valid handle, to an empty region.
HRGN CreateRectRgn(int left, int top, int right, int bottom) { return AddRegion(CRegion(Normalized(left, top, right, bottom))); }

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    // A null rectangle gives a null handle and creates nothing.
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    return AddRegion(CRegion::RoundRect(Normalized(left, top, right, bottom), ellipseWidth, ellipseHeight));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return AddRegion(CRegion::Ellipse(Normalized(left, top, right, bottom)));
}

HRGN ExtCreateRegion(const XFORM* transform, DWORD count, const RGNDATA* data)
{
    // Only the identity transform is accepted; any other fails with ERROR_NOT_SUPPORTED.
    if (transform
        && (transform->eM11 != 1.0f || transform->eM12 != 0.0f || transform->eM21 != 0.0f || transform->eM22 != 1.0f
            || transform->eDx != 0.0f || transform->eDy != 0.0f)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // The header must fit in count before its fields are trusted, and the cap on nCount bounds the
    // size computed next and the vector allocated below.
    if (!data || count < sizeof(RGNDATAHEADER) || data->rdh.iType != RDH_RECTANGLES
        || data->rdh.nCount > kMaxRegionRects) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The rectangles begin dwSize bytes into the data, but never before the end of the standard
    // header, so a smaller dwSize counts as sizeof(RGNDATAHEADER).
    DWORD header = data->rdh.dwSize >= sizeof(RGNDATAHEADER) ? data->rdh.dwSize : sizeof(RGNDATAHEADER);
    std::size_t needed = header + static_cast<std::size_t>(data->rdh.nCount) * sizeof(RECT);
    // The buffer must hold the header and every rectangle, e.g. with the standard header and 3
    // rectangles, sizeof(RGNDATAHEADER) + 3 * sizeof(RECT) bytes.
    if (needed > count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* bytes = reinterpret_cast<const BYTE*>(data) + header;
    // After a header of arbitrary size the rectangles need not be aligned for RECT, so their bytes
    // are copied into the vector rather than read in place.
    std::vector<RECT> rects(data->rdh.nCount);
    if (!rects.empty())
        std::memcpy(rects.data(), bytes, rects.size() * sizeof(RECT));
    // The rectangles may overlap, be unsorted or be empty; FromRects unites them into canonical
    // form.
    return AddRegion(CRegion::FromRects(rects));
}

int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode)
{
    auto target = FindRegion(destination);
    auto first = FindRegion(a);
    if (!target || !first)
        return ERROR;
    // RGN_COPY never looks up b, so b may be anything for this mode.
    if (mode == RGN_COPY) {
        target->Region() = first->Region();
        return target->Region().Complexity();
    }
    auto second = FindRegion(b);
    if (!second)
        return ERROR;
    CRegion::Operation operation;
    switch (mode) {
    case RGN_AND:
        operation = CRegion::Operation::And;
        break;
    case RGN_OR:
        operation = CRegion::Operation::Or;
        break;
    case RGN_XOR:
        operation = CRegion::Operation::Xor;
        break;
    case RGN_DIFF:
        operation = CRegion::Operation::Diff;
        break;
    default:
        return ERROR;
    }
    // The result is computed completely before it is assigned, so destination may be the same
    // handle as a or b.
    target->Region() = first->Region().Combined(second->Region(), operation);
    return target->Region().Complexity();
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    auto object = FindRegion(region);
    if (!object)
        return FALSE;
    object->Region() = CRegion(Normalized(left, top, right, bottom));
    return TRUE;
}

// A translation does not change the rectangle count, so the complexity returned is the same as
// before.
int OffsetRgn(HRGN region, int dx, int dy)
{
    auto object = FindRegion(region);
    if (!object)
        return ERROR;
    object->Region().Offset(dx, dy);
    return object->Region().Complexity();
}

// An empty region gives the box {0,0,0,0} and NULLREGION.
int GetRgnBox(HRGN region, RECT* box)
{
    auto object = FindRegion(region);
    if (!object || !box)
        return ERROR;
    *box = object->Region().Bounds();
    return object->Region().Complexity();
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    auto object = FindRegion(region);
    return object && object->Region().Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect)
{
    auto object = FindRegion(region);
    return object && rect && object->Region().Intersects(*rect) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    auto first = FindRegion(a);
    auto second = FindRegion(b);
    if (!first || !second)
        return ERROR;
    // Canonical form makes list equality the same as covering the same pixels.
    return first->Region() == second->Region() ? TRUE : FALSE;
}

DWORD GetRegionData(HRGN region, DWORD count, RGNDATA* data)
{
    auto object = FindRegion(region);
    if (!object)
        return 0;
    const auto& rects = object->Region().Rects();
    DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    // With no buffer the call returns only the size needed; a buffer smaller than that gets
    // nothing written and returns 0.
    if (!data)
        return needed;
    if (count < needed)
        return 0;
    // The rectangles follow a header whose dwSize is sizeof(RGNDATAHEADER), the layout
    // ExtCreateRegion reads, so its output can be passed back there.
    data->rdh = RGNDATAHEADER { sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects.size()),
                                static_cast<DWORD>(rects.size() * sizeof(RECT)), object->Region().Bounds() };
    if (!rects.empty())
        std::memcpy(reinterpret_cast<BYTE*>(data) + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
    return needed;
}

namespace {

// A region given in logical coordinates, moved to the surface.
CRegion ToSurface(CDeviceContext& context, const CRegion& region)
{
    // Only the surface position of logical (0,0) is used, so the region is translated by that
    // origin and not otherwise mapped.
    CRegion moved = region;
    POINT origin = context.ToSurface(0, 0);
    moved.Offset(origin.x, origin.y);
    return moved;
}

}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush)
{
    auto object = FindRegion(region);
    auto brushObject = FindBrush(brush);
    CDrawTarget target(hdc);
    if (!target || !object || !brushObject)
        return FALSE;
    // A null brush succeeds but paints nothing.
    if (!brushObject->IsNull())
        CRasterizer(target.Surface(), target.Clip())
            .FillRegion(ToSurface(target.Context(), object->Region()), PixelFromColor(brushObject->Color()));
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN region)
{
    // The brush currently selected into hdc is used; with an invalid hdc FillRgn returns FALSE.
    HGDIOBJ brush = GetCurrentObject(hdc, OBJ_BRUSH);
    return FillRgn(hdc, region, static_cast<HBRUSH>(brush));
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height)
{
    auto object = FindRegion(region);
    auto brushObject = FindBrush(brush);
    CDrawTarget target(hdc);
    if (!target || !object || !brushObject)
        return FALSE;
    const CRegion& shape = object->Region();
    // The frame is the shape minus its erosion; with width and height both zero or negative the
    // erosion is the whole shape and the frame is empty.
    CRegion frame = shape.Combined(shape.Eroded(width, height), CRegion::Operation::Diff);
    if (!brushObject->IsNull())
        CRasterizer(target.Surface(), target.Clip())
            .FillRegion(ToSurface(target.Context(), frame), PixelFromColor(brushObject->Color()));
    return TRUE;
}

namespace {

int ClipComplexity(CDeviceContext& context)
{
    CRegion device = context.EffectiveClip();
    return device.Complexity();
}

// Changes the application clip region; with none yet, it starts as the whole
// area the context may draw on.
template<typename Change>
int ChangeClip(HDC hdc, Change change)
{
    auto context = FindDeviceContext(hdc);
    if (!context)
        return ERROR;
    auto& clip = context->GetState().m_clip;
    // With no application clip yet, the change starts from the whole device area, so a first
    // ExcludeClipRect subtracts from everything; afterwards the clip is always set.
    CRegion current = clip ? *clip : context->DeviceArea();
    clip = change(*context, current);
    // ClipChanged runs after the new clip is stored and before its complexity is read from
    // EffectiveClip.
    context->ClipChanged();
    return ClipComplexity(*context);
}

RECT DeviceRect(CDeviceContext& context, int left, int top, int right, int bottom)
{
    // Both corners pass through ToDevice and are normalized, so a mapping that flips an axis still
    // gives a rectangle with the right edges.
    POINT a = context.ToDevice(left, top);
    POINT b = context.ToDevice(right, bottom);
    return Normalized(a.x, a.y, b.x, b.y);
}

}

int SelectClipRgn(HDC hdc, HRGN region)
{
    auto context = FindDeviceContext(hdc);
    if (!context)
        return ERROR;
    if (!region) {
        // A null region removes the application clip, leaving drawing limited only by what
        // EffectiveClip gives without it.
        context->GetState().m_clip.reset();
    } else {
        auto object = FindRegion(region);
        if (!object)
            return ERROR;
        // The region is in device coordinates and copied.
        context->GetState().m_clip = object->Region();
    }
    context->ClipChanged();
    return ClipComplexity(*context);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    // The lambda captures the coordinates by reference; ChangeClip calls it before returning,
    // while they are still alive.
    return ChangeClip(hdc, [&](CDeviceContext& context, const CRegion& current) {
        return current.Subtracted(DeviceRect(context, left, top, right, bottom));
    });
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    return ChangeClip(hdc, [&](CDeviceContext& context, const CRegion& current) {
        return current.Intersected(DeviceRect(context, left, top, right, bottom));
    });
}

int GetClipBox(HDC hdc, RECT* box)
{
    auto context = FindDeviceContext(hdc);
    if (!context || !box)
        return ERROR;
    const CRegion& clip = context->EffectiveClip();
    RECT bounds = clip.Bounds();
    POINT origin = context->ToSurface(0, 0);
    *box = OffsetRectValue(bounds, -origin.x, -origin.y);
    return clip.Complexity();
}

// Returns -1 for a bad handle, 0 when there is no application clip (the region is left unchanged)
// and 1 after copying the clip into it.
int GetClipRgn(HDC hdc, HRGN region)
{
    auto context = FindDeviceContext(hdc);
    auto object = FindRegion(region);
    if (!context || !object)
        return -1;
    if (!context->GetState().m_clip)
        return 0;
    object->Region() = *context->GetState().m_clip;
    return 1;
}
