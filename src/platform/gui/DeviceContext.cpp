// Device context state, its save stack and the clip computation.
#include "platform/gui/DeviceContext.h"

#include "platform/gui/Display.h"

CHandleTable<CDeviceContext>& DeviceContexts()
{
    // One table for the whole program, made on first use; an HDC is simply this table's key cast
    // to a handle, as FindDeviceContext and AddDeviceContext show.
    static CHandleTable<CDeviceContext> table;
    return table;
}

std::shared_ptr<CDeviceContext> FindDeviceContext(HDC hdc)
{
    return DeviceContexts().Find(reinterpret_cast<std::uintptr_t>(hdc));
}

HDC AddDeviceContext(std::shared_ptr<CDeviceContext> context)
{
    return reinterpret_cast<HDC>(DeviceContexts().Add(std::move(context)));
}

CDeviceContext::CDeviceContext(Kind kind, HWND window)
    : m_kind(kind)
    , m_window(window)
{
    // Every context starts with the stock black pen, white brush and system font, each kept both
    // as its handle and as the object it names.
    m_state.m_penHandle = StockObject(BLACK_PEN);
    m_state.m_pen = FindPen(m_state.m_penHandle);
    m_state.m_brushHandle = StockObject(WHITE_BRUSH);
    m_state.m_brush = FindBrush(m_state.m_brushHandle);
    m_state.m_fontHandle = StockObject(SYSTEM_FONT);
    m_state.m_font = FindFont(m_state.m_fontHandle);
    if (kind == Kind::Memory) {
        // A new memory context holds a one-pixel bitmap until another is selected.
        static HGDIOBJ const defaultBitmap = [] {
            auto bitmap = std::make_shared<CBitmapObject>(std::make_shared<CSurface>(1, 1));
            bitmap->MarkStock();
            return AddGdiObject<HGDIOBJ>(bitmap);
        }();
        // Selecting it also sets the system clip to its 1×1 bounds, so a memory context has a
        // bitmap from the start.
        SelectBitmap(defaultBitmap, FindBitmap(defaultBitmap));
    }
}

void CDeviceContext::SelectBitmap(HGDIOBJ handle, std::shared_ptr<CBitmapObject> bitmap)
{
    m_bitmapHandle = handle;
    m_bitmap = std::move(bitmap);
    // The whole bitmap becomes the system clip; this and every other change to the clip inputs
    // drops the cached effective clip.
    m_systemClip = CRegion(m_bitmap->Surface()->Bounds());
    m_clipValid = false;
}

void CDeviceContext::SetScreenPlacement(POINT origin, CRegion systemClip)
{
    m_origin = origin;
    m_systemClip = std::move(systemClip);
    m_clipValid = false;
}

int CDeviceContext::Save()
{
    // Returns the new stack depth, 1 for the first save, which Restore accepts as a level.
    m_saved.push_back(m_state);
    return static_cast<int>(m_saved.size());
}

bool CDeviceContext::Restore(int level)
{
    // A negative level counts back from the most recent save.
    int count = static_cast<int>(m_saved.size());
    // With three saves, level -1 gives 3, level -3 gives 1 and level 2 gives 2; level 0 or
    // anything past the depth fails.
    int target = level < 0 ? count + level + 1 : level;
    if (target < 1 || target > count)
        return false;
    m_state = m_saved[static_cast<std::size_t>(target - 1)];
    // The restored entry and every entry above it leave the stack, so restoring level 2 of three
    // leaves one saved state.
    m_saved.resize(static_cast<std::size_t>(target - 1));
    m_clipValid = false;
    return true;
}

CSurface& CDeviceContext::Target()
{
    // The constructor selects a bitmap into each memory context, so m_bitmap is set here.
    if (m_kind == Kind::Memory)
        return *m_bitmap->Surface();
    return CDisplay::Instance().Screen();
}

CRegion CDeviceContext::DeviceArea() const
{
    // The system clip is in surface coordinates; shifting by minus the origin gives device
    // coordinates, e.g. a clip starting at (100,50) with origin (100,50) starts at (0,0).
    CRegion area = m_systemClip;
    area.Offset(-m_origin.x, -m_origin.y);
    return area;
}

const CRegion& CDeviceContext::EffectiveClip()
{
    // Cached until SelectBitmap, SetScreenPlacement, Restore or ClipChanged clear m_clipValid;
    // code that changes m_clip through GetState must call ClipChanged.
    if (!m_clipValid) {
        CRegion clip = m_systemClip.Intersected(Target().Bounds());
        if (m_state.m_clip) {
            CRegion application = *m_state.m_clip;
            // The application clip is in device coordinates, so it moves by the origin into
            // surface coordinates before the AND.
            application.Offset(m_origin.x, m_origin.y);
            clip = clip.Combined(application, CRegion::Operation::And);
        }
        m_effectiveClip = std::move(clip);
        m_clipValid = true;
    }
    return m_effectiveClip;
}

COLORREF CDeviceContext::PenColor() const
{
    if (!m_state.m_pen)
        return 0;
    // A pen that takes the context colour draws with m_dcPenColor, so changing that colour
    // recolours it without reselecting; no pen reads as 0.
    return m_state.m_pen->UsesContextColor() ? m_state.m_dcPenColor : m_state.m_pen->Color();
}

COLORREF CDeviceContext::BrushColor() const
{
    if (!m_state.m_brush)
        return 0;
    return m_state.m_brush->UsesContextColor() ? m_state.m_dcBrushColor : m_state.m_brush->Color();
}

bool CDeviceContext::HasPen() const { return m_state.m_pen && !m_state.m_pen->IsNull(); }

bool CDeviceContext::HasBrush() const { return m_state.m_brush && !m_state.m_brush->IsNull(); }
