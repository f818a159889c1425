// CDeviceContext: what an HDC names. A window context draws onto the screen at
// the window's client (or window) origin, clipped to what of the window shows
// (and, for a paint context, to the update region); a memory context draws
// into the bitmap selected into it. The selected objects, colours, modes,
// current position, origins and the application's clip region form the state
// that SaveDC/RestoreDC keep on a stack.
#pragma once

#include "platform/gui/GdiObject.h"
#include "platform/gui/HandleTable.h"
#include "platform/gui/Region.h"

#include <memory>
#include <optional>
#include <vector>

class CDeviceContext {
public:
    enum class Kind { Window, Memory };

    struct State {
        HGDIOBJ m_penHandle = nullptr;
        std::shared_ptr<CPenObject> m_pen;
        HGDIOBJ m_brushHandle = nullptr;
        std::shared_ptr<CBrushObject> m_brush;
        HGDIOBJ m_fontHandle = nullptr;
        std::shared_ptr<CFontObject> m_font;
        COLORREF m_textColor = 0;
        COLORREF m_backgroundColor = 0xFFFFFF;
        int m_backgroundMode = 2; // OPAQUE
        UINT m_textAlign = 0;
        int m_stretchMode = 3; // COLORONCOLOR
        COLORREF m_dcBrushColor = 0xFFFFFF;
        COLORREF m_dcPenColor = 0;
        POINT m_position {};
        POINT m_viewportOrigin {};
        POINT m_windowOrigin {};
        // The application's clip region in device coordinates; none = no clip.
        std::optional<CRegion> m_clip;
    };

    CDeviceContext(Kind kind, HWND window);

    Kind GetKind() const { return m_kind; }
    HWND Window() const { return m_window; }
    bool DrawsOnScreen() const { return m_kind == Kind::Window; }

    // Memory contexts: the selected bitmap.
    HGDIOBJ BitmapHandle() const { return m_bitmapHandle; }
    const std::shared_ptr<CBitmapObject>& Bitmap() const { return m_bitmap; }
    void SelectBitmap(HGDIOBJ handle, std::shared_ptr<CBitmapObject> bitmap);

    // Window contexts: where the device origin lies on the screen and which
    // screen pixels the window may touch.
    void SetScreenPlacement(POINT origin, CRegion systemClip);

    State& GetState() { return m_state; }
    int Save();
    bool Restore(int level);

    // The surface drawn on; the screen surface for window contexts (caller
    // holds the screen lock).
    CSurface& Target();
    // The region drawing may touch, in surface coordinates.
    const CRegion& EffectiveClip();
    // The region device coordinates may address before the application clip:
    // the visible area of the window, or the bitmap.
    CRegion DeviceArea() const;
    void ClipChanged() { m_clipValid = false; }

    POINT ToDevice(int x, int y) const
    {
        return POINT { x - m_state.m_windowOrigin.x + m_state.m_viewportOrigin.x,
                       y - m_state.m_windowOrigin.y + m_state.m_viewportOrigin.y };
    }
    POINT ToSurface(int x, int y) const
    {
        POINT device = ToDevice(x, y);
        return POINT { device.x + m_origin.x, device.y + m_origin.y };
    }
    RECT ToSurface(const RECT& rect) const
    {
        POINT a = ToSurface(rect.left, rect.top);
        POINT b = ToSurface(rect.right, rect.bottom);
        return RECT { a.x, a.y, b.x, b.y };
    }
    POINT Origin() const { return m_origin; }

    COLORREF PenColor() const;
    COLORREF BrushColor() const;
    bool HasPen() const;
    bool HasBrush() const;

private:
    Kind m_kind;
    HWND m_window;
    HGDIOBJ m_bitmapHandle = nullptr;
    std::shared_ptr<CBitmapObject> m_bitmap;
    POINT m_origin {};
    CRegion m_systemClip;
    State m_state;
    std::vector<State> m_saved;
    CRegion m_effectiveClip;
    bool m_clipValid = false;
};

CHandleTable<CDeviceContext>& DeviceContexts();
std::shared_ptr<CDeviceContext> FindDeviceContext(HDC hdc);
HDC AddDeviceContext(std::shared_ptr<CDeviceContext> context);
