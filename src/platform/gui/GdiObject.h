// CGdiObject and its kinds: the pens, brushes, fonts, bitmaps and regions that
// HGDIOBJ handles name. Objects are immutable after creation except a bitmap's
// pixels and a region's area (SetRectRgn, CombineRgn write into an existing
// region), so a device context can share them freely.
#pragma once

#include "platform/gui/GdiConstants.h"
#include "platform/gui/HandleTable.h"
#include "platform/gui/Region.h"
#include "platform/gui/Surface.h"

#include <memory>
#include <mutex>

class CFontInstance;

class CGdiObject {
public:
    enum class Kind { Pen, Brush, Font, Bitmap, Region };

    explicit CGdiObject(Kind kind)
        : m_kind(kind)
    {
    }
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    Kind GetKind() const { return m_kind; }
    bool IsStock() const { return m_stock; }
    void MarkStock() { m_stock = true; }

private:
    Kind m_kind;
    bool m_stock = false;
};

class CPenObject final : public CGdiObject {
public:
    CPenObject(int style, int width, COLORREF color)
        : CGdiObject(Kind::Pen)
        , m_style(style)
        , m_width(width < 1 ? 1 : width)
        , m_color(color)
    {
    }
    int Style() const { return m_style; }
    int Width() const { return m_width; }
    COLORREF Color() const { return m_color; }
    bool IsNull() const { return m_style == PS_NULL; }
    // The DC_PEN stock object draws with the context's pen colour.
    bool UsesContextColor() const { return m_contextColor; }
    void MarkContextColor() { m_contextColor = true; }

private:
    int m_style;
    int m_width;
    COLORREF m_color;
    bool m_contextColor = false;
};

class CBrushObject final : public CGdiObject {
public:
    // A solid brush; a null brush paints nothing.
    CBrushObject(COLORREF color, bool isNull)
        : CGdiObject(Kind::Brush)
        , m_color(color)
        , m_null(isNull)
    {
    }
    // A system-colour brush follows the colour when it changes.
    static std::shared_ptr<CBrushObject> ForSystemColor(int index);
    // The DC_BRUSH stock object: paints with the context's brush colour.
    static std::shared_ptr<CBrushObject> ForContextColor();

    COLORREF Color() const;
    bool IsNull() const { return m_null; }
    bool UsesContextColor() const { return m_contextColor; }

private:
    COLORREF m_color;
    bool m_null;
    int m_systemColor = -1;
    bool m_contextColor = false;
};

class CFontObject final : public CGdiObject {
public:
    enum class Scaling { AsGiven, ByScreen };

    // ByScreen: the height is given at 96 dpi and follows the screen's
    // resolution (the stock fonts).
    explicit CFontObject(const LOGFONT& logFont, Scaling scaling = Scaling::AsGiven);
    // The font as created (for a screen-scaled font: at the current resolution).
    LOGFONT LogFont() const;
    // The rasterised font, resolved on first use.
    std::shared_ptr<CFontInstance> Instance() const;

private:
    LOGFONT m_logFont;
    Scaling m_scaling;
    mutable std::shared_ptr<CFontInstance> m_instance;
    mutable std::once_flag m_resolved;
};

class CBitmapObject final : public CGdiObject {
public:
    explicit CBitmapObject(std::shared_ptr<CSurface> surface)
        : CGdiObject(Kind::Bitmap)
        , m_surface(std::move(surface))
    {
    }
    const std::shared_ptr<CSurface>& Surface() const { return m_surface; }

private:
    std::shared_ptr<CSurface> m_surface;
};

class CRegionObject final : public CGdiObject {
public:
    explicit CRegionObject(CRegion region)
        : CGdiObject(Kind::Region)
        , m_region(std::move(region))
    {
    }
    CRegion& Region() { return m_region; }

private:
    CRegion m_region;
};

// The table behind HGDIOBJ values, and typed look-ups that answer null for a
// handle of another kind.
CHandleTable<CGdiObject>& GdiObjects();

template<typename Object, CGdiObject::Kind kind>
std::shared_ptr<Object> FindGdiObject(const void* handle)
{
    auto object = GdiObjects().Find(reinterpret_cast<std::uintptr_t>(handle));
    if (!object || object->GetKind() != kind)
        return nullptr;
    return std::static_pointer_cast<Object>(object);
}

inline std::shared_ptr<CPenObject> FindPen(const void* handle)
{
    return FindGdiObject<CPenObject, CGdiObject::Kind::Pen>(handle);
}
// Also resolves the "system colour index + 1" values that classes use as brushes.
std::shared_ptr<CBrushObject> FindBrush(const void* handle);
inline std::shared_ptr<CFontObject> FindFont(const void* handle)
{
    return FindGdiObject<CFontObject, CGdiObject::Kind::Font>(handle);
}
inline std::shared_ptr<CBitmapObject> FindBitmap(const void* handle)
{
    return FindGdiObject<CBitmapObject, CGdiObject::Kind::Bitmap>(handle);
}
inline std::shared_ptr<CRegionObject> FindRegion(const void* handle)
{
    return FindGdiObject<CRegionObject, CGdiObject::Kind::Region>(handle);
}

// The stock object of that index (GetStockObject), created on first use.
HGDIOBJ StockObject(int index);
// The brush of a system colour (GetSysColorBrush); it follows SetSysColors.
HGDIOBJ SystemColorBrush(int index);

template<typename Handle>
Handle AddGdiObject(std::shared_ptr<CGdiObject> object)
{
    return reinterpret_cast<Handle>(GdiObjects().Add(std::move(object)));
}
