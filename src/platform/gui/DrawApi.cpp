// Shapes, lines, edges and pixels on a device context.
#include "platform/gui/DrawTarget.h"
#include "platform/gui/Rasterizer.h"
#include "platform/gui/SystemColors.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

namespace {

// Fills a shape (surface coordinates) with the selected brush and outlines it
// inside with the selected pen, as Rectangle, RoundRect and Ellipse do.
void PaintShape(CDrawTarget& target, const CRegion& shape)
{
    // The brush fills the whole shape first; the pen is then painted over it as the part of the
    // shape that eroding it by the pen width removes, so the outline lies inside the bounds and
    // covers the fill's edge instead of widening the shape.
    CDeviceContext& context = target.Context();
    CRasterizer rasterizer(target.Surface(), target.Clip());
    if (context.HasBrush())
        rasterizer.FillRegion(shape, PixelFromColor(context.BrushColor()));
    if (context.HasPen()) {
        int width = context.GetState().m_pen->Width();
        rasterizer.FillRegion(shape.Combined(shape.Eroded(width, width), CRegion::Operation::Diff),
                              PixelFromColor(context.PenColor()));
    }
}

// Without a pen the shape covers one pixel less to the right and bottom, as
// on Windows, where the outline would have been.
RECT ShapeBounds(CDeviceContext& context, int left, int top, int right, int bottom)
{
    // Maps to surface coordinates, then orders the corners, so Rectangle(50, 40, 10, 0) covers the
    // same pixels as Rectangle(10, 0, 50, 40).
    RECT rect = context.ToSurface(RECT { left, top, right, bottom });
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    // Example: Rectangle(0, 0, 10, 10) with a pen covers 10 × 10 pixels, its outer ring in the pen
    // colour; with no pen the bounds become 0, 0, 9, 9 and only the brush paints.
    if (!context.HasPen()) {
        rect.right -= 1;
        rect.bottom -= 1;
    }
    return rect;
}

}

// Returns 0 when the device context, the rectangle or the brush handle does not resolve; a null
// brush draws nothing yet reports success. The selected pen plays no part.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    auto brushObject = FindBrush(brush);
    CDrawTarget target(hdc);
    if (!target || !rect || !brushObject)
        return 0;
    if (brushObject->IsNull())
        return 1;
    // A brush that takes the context's colour paints with the DC brush colour current in this
    // context.
    COLORREF color = brushObject->UsesContextColor() ? target.Context().GetState().m_dcBrushColor : brushObject->Color();
    CRasterizer(target.Surface(), target.Clip()).FillRect(target.Context().ToSurface(*rect), PixelFromColor(color));
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    auto brushObject = FindBrush(brush);
    CDrawTarget target(hdc);
    if (!target || !rect || !brushObject)
        return 0;
    RECT r = target.Context().ToSurface(*rect);
    if (IsRectEmptyValue(r) || brushObject->IsNull())
        return 1;
    // The frame is the rectangle minus its one-pixel inset: for 0, 0, 5, 5 that leaves the 16
    // border pixels.
    CRegion frame = CRegion(r).Subtracted(RECT { r.left + 1, r.top + 1, r.right - 1, r.bottom - 1 });
    COLORREF color = brushObject->UsesContextColor() ? target.Context().GetState().m_dcBrushColor : brushObject->Color();
    CRasterizer(target.Surface(), target.Clip()).FillRegion(frame, PixelFromColor(color));
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect)
{
    CDrawTarget target(hdc);
    if (!target || !rect)
        return FALSE;
    CRasterizer(target.Surface(), target.Clip()).InvertRect(target.Context().ToSurface(*rect));
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    CDrawTarget target(hdc);
    if (!target)
        return FALSE;
    // Returns TRUE whenever the context resolves, even with neither pen nor brush selected, in
    // which case nothing is drawn.
    PaintShape(target, CRegion(ShapeBounds(target.Context(), left, top, right, bottom)));
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    CDrawTarget target(hdc);
    if (!target)
        return FALSE;
    // The corner ellipse's width and height are passed on unchanged, not through ToSurface.
    PaintShape(target, CRegion::RoundRect(ShapeBounds(target.Context(), left, top, right, bottom), ellipseWidth,
                                          ellipseHeight));
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    CDrawTarget target(hdc);
    if (!target)
        return FALSE;
    PaintShape(target, CRegion::Ellipse(ShapeBounds(target.Context(), left, top, right, bottom)));
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    CDrawTarget target(hdc);
    if (!target)
        return FALSE;
    CDeviceContext& context = target.Context();
    POINT& position = context.GetState().m_position;
    // With no pen nothing is drawn, but the current position still moves below, so a following
    // LineTo starts from (x, y).
    if (context.HasPen()) {
        auto& pen = context.GetState().m_pen;
        CRasterizer(target.Surface(), target.Clip())
            .Line(context.ToSurface(position.x, position.y), context.ToSurface(x, y), PixelFromColor(context.PenColor()),
                  pen->Width(), pen->Style());
    }
    position = POINT { x, y };
    return TRUE;
}

// Fewer than two points fail. Each segment goes through LineTo with its own drawing scope; the
// first MoveToEx saves the current position and it is restored afterwards, so Polyline leaves it
// where it was.
BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    POINT saved;
    if (!MoveToEx(hdc, points[0].x, points[0].y, &saved))
        return FALSE;
    for (int i = 1; i < count; ++i)
        LineTo(hdc, points[i].x, points[i].y);
    MoveToEx(hdc, saved.x, saved.y, nullptr);
    return TRUE;
}

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags)
{
    CDrawTarget target(hdc);
    if (!target || !rect)
        return FALSE;
    CRasterizer rasterizer(target.Surface(), target.Clip());
    // The edge is drawn as up to two one-pixel rings, outer then inner; each ring shrinks r on
    // every side named in flags, and BF_MIDDLE fills what remains.
    RECT r = target.Context().ToSurface(*rect);

    // One ring of the edge: its top-left and bottom-right colours.
    auto ring = [&](COLORREF topLeft, COLORREF bottomRight) {
        // An empty rectangle gets no ring and no shrinking, so r never turns inside out.
        if (IsRectEmptyValue(r))
            return;
        Pixel light = PixelFromColor(topLeft);
        Pixel dark = PixelFromColor(bottomRight);
        if (flags & BF_LEFT)
            rasterizer.FillRect(RECT { r.left, r.top, r.left + 1, r.bottom }, light);
        if (flags & BF_TOP)
            rasterizer.FillRect(RECT { r.left, r.top, r.right, r.top + 1 }, light);
        if (flags & BF_RIGHT)
            rasterizer.FillRect(RECT { r.right - 1, r.top, r.right, r.bottom }, dark);
        if (flags & BF_BOTTOM)
            rasterizer.FillRect(RECT { r.left, r.bottom - 1, r.right, r.bottom }, dark);
        if (flags & BF_LEFT)
            r.left += 1;
        if (flags & BF_TOP)
            r.top += 1;
        if (flags & BF_RIGHT)
            r.right -= 1;
        if (flags & BF_BOTTOM)
            r.bottom -= 1;
    };
    auto color = CSystemColors::Get;
    UINT outer = edge & BDR_OUTER;
    UINT inner = edge & BDR_INNER;
    if (flags & BF_MONO) {
        if (outer)
            ring(color(COLOR_WINDOWFRAME), color(COLOR_WINDOWFRAME));
        if (inner)
            ring(color(COLOR_WINDOW), color(COLOR_WINDOW));
    } else if (flags & BF_FLAT) {
        if (outer)
            ring(color(COLOR_3DSHADOW), color(COLOR_3DSHADOW));
        if (inner)
            ring(color(COLOR_3DFACE), color(COLOR_3DFACE));
    } else {
        // Only one of the two outer (or inner) bits may be set here: when both are, neither
        // comparison matches and that ring is skipped. Example: both raised bits on all four sides
        // take 0, 0, 20, 10 to 1, 1, 19, 9 after the outer ring and to 2, 2, 18, 8 after the
        // inner.
        if (outer == BDR_RAISEDOUTER)
            ring(color(COLOR_3DLIGHT), color(COLOR_3DDKSHADOW));
        else if (outer == BDR_SUNKENOUTER)
            ring(color(COLOR_3DSHADOW), color(COLOR_3DHIGHLIGHT));
        if (inner == BDR_RAISEDINNER)
            ring(color(COLOR_3DHIGHLIGHT), color(COLOR_3DSHADOW));
        else if (inner == BDR_SUNKENINNER)
            ring(color(COLOR_3DDKSHADOW), color(COLOR_3DLIGHT));
    }
    if (flags & BF_MIDDLE)
        rasterizer.FillRect(r, PixelFromColor(color((flags & (BF_MONO | BF_FLAT)) ? COLOR_WINDOW : COLOR_3DFACE)));
    // BF_ADJUST hands back the shrunk rectangle by subtracting the surface position of logical (0,
    // 0).
    if (flags & BF_ADJUST) {
        POINT origin = target.Context().ToSurface(0, 0);
        *rect = OffsetRectValue(r, -origin.x, -origin.y);
    }
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
    CDrawTarget target(hdc);
    if (!target || !rect)
        return FALSE;
    // The frame is dotted and inverts the pixels it covers instead of painting a colour.
    CRasterizer(target.Surface(), target.Clip()).DottedInvertFrame(target.Context().ToSurface(*rect));
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    CDrawTarget target(hdc);
    if (!target)
        return CLR_INVALID;
    POINT p = target.Context().ToSurface(x, y);
    CRasterizer rasterizer(target.Surface(), target.Clip());
    // A point outside the clip or the surface yields CLR_INVALID and changes nothing.
    if (!rasterizer.IsInside(p.x, p.y) || !target.Surface().Contains(p.x, p.y))
        return CLR_INVALID;
    rasterizer.SetPixel(p.x, p.y, PixelFromColor(color));
    // The result is the requested colour with its top byte cleared, not a value read back from the
    // surface.
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    CDrawTarget target(hdc);
    if (!target)
        return CLR_INVALID;
    POINT p = target.Context().ToSurface(x, y);
    // Reading honours the clip too: a pixel outside it reports CLR_INVALID even when it lies on
    // the surface.
    if (!target.Clip().Contains(p.x, p.y) || !target.Surface().Contains(p.x, p.y))
        return CLR_INVALID;
    return ColorFromPixel(target.Surface().At(p.x, p.y));
}
