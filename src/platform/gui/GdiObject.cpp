// The drawing-object table, the stock objects and the system-colour brushes.
#include "platform/gui/GdiObject.h"

#include "platform/gui/Display.h"
#include "platform/gui/FontEngine.h"
#include "platform/gui/SystemColors.h"

#include <array>
#include <cwchar>

CHandleTable<CGdiObject>& GdiObjects()
{
    static CHandleTable<CGdiObject> table;
    return table;
}

std::shared_ptr<CBrushObject> CBrushObject::ForSystemColor(int index)
{
    auto brush = std::make_shared<CBrushObject>(CSystemColors::Get(index), false);
    // The low byte is kept as the colour index, so Color() reads the current system colour on
    // every call instead of the one captured when the brush was made.
    brush->m_systemColor = index & 0xFF;
    return brush;
}

std::shared_ptr<CBrushObject> CBrushObject::ForContextColor()
{
    // The stored white is only the brush's own colour; drawing code that checks UsesContextColor
    // takes the context's brush colour instead.
    auto brush = std::make_shared<CBrushObject>(0xFFFFFF, false);
    brush->m_contextColor = true;
    return brush;
}

COLORREF CBrushObject::Color() const
{
    // m_systemColor stays -1 unless ForSystemColor set it, so only system-colour brushes follow
    // later colour changes; every other brush returns the colour it was built with.
    return m_systemColor >= 0 ? CSystemColors::Get(m_systemColor) : m_color;
}

CFontObject::CFontObject(const LOGFONT& logFont, Scaling scaling)
    : CGdiObject(Kind::Font)
    , m_logFont(logFont)
    , m_scaling(scaling)
{
}

LOGFONT CFontObject::LogFont() const
{
    LOGFONT font = m_logFont;
    // The stored height is the negative 96-dpi character height: -12 becomes -Scale(12), keeping
    // the negative sign of a character height.
    if (m_scaling == Scaling::ByScreen)
        font.lfHeight = -CDisplay::Instance().Scale(-m_logFont.lfHeight);
    return font;
}

std::shared_ptr<CFontInstance> CFontObject::Instance() const
{
    // The engine keeps instances by their description, so resolving a
    // screen-scaled font again after a resolution change is cheap.
    if (m_scaling == Scaling::ByScreen)
        return CFontEngine::Instance().Resolve(LogFont());
    // call_once makes concurrent first callers share one Resolve; an AsGiven font then keeps that
    // instance for the object's lifetime.
    std::call_once(m_resolved, [this] { m_instance = CFontEngine::Instance().Resolve(m_logFont); });
    return m_instance;
}

namespace {

constexpr int kStockCount = 20;

LOGFONT SystemLogFont()
{
    // The system font: "Tahoma" (resolved by fontconfig), 12 pixels at 96 dpi.
    LOGFONT font {};
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    // Copying at most LF_FACESIZE - 1 characters leaves the last element zero from the brace
    // initialisation, so the face name is always terminated.
    std::wcsncpy(font.lfFaceName, L"Tahoma", LF_FACESIZE - 1);
    return font;
}

std::array<HGDIOBJ, kStockCount> MakeStockObjects()
{
    // Value-initialised, so indices that no add() call fills stay null and StockObject answers
    // nullptr for them.
    std::array<HGDIOBJ, kStockCount> objects {};
    auto add = [&](int index, std::shared_ptr<CGdiObject> object) {
        object->MarkStock();
        objects[static_cast<std::size_t>(index)] = AddGdiObject<HGDIOBJ>(std::move(object));
    };
    add(WHITE_BRUSH, std::make_shared<CBrushObject>(RGB(255, 255, 255), false));
    add(LTGRAY_BRUSH, std::make_shared<CBrushObject>(RGB(192, 192, 192), false));
    add(GRAY_BRUSH, std::make_shared<CBrushObject>(RGB(128, 128, 128), false));
    add(DKGRAY_BRUSH, std::make_shared<CBrushObject>(RGB(64, 64, 64), false));
    add(BLACK_BRUSH, std::make_shared<CBrushObject>(RGB(0, 0, 0), false));
    add(NULL_BRUSH, std::make_shared<CBrushObject>(0, true));
    add(WHITE_PEN, std::make_shared<CPenObject>(PS_SOLID, 1, RGB(255, 255, 255)));
    add(BLACK_PEN, std::make_shared<CPenObject>(PS_SOLID, 1, RGB(0, 0, 0)));
    add(NULL_PEN, std::make_shared<CPenObject>(PS_NULL, 1, 0));
    LOGFONT system = SystemLogFont();
    add(SYSTEM_FONT, std::make_shared<CFontObject>(system, CFontObject::Scaling::ByScreen));
    // Two objects with one description; the engine resolves both to the same instance while it is
    // in use.
    add(DEFAULT_GUI_FONT, std::make_shared<CFontObject>(system, CFontObject::Scaling::ByScreen));
    add(DC_BRUSH, CBrushObject::ForContextColor());
    auto dcPen = std::make_shared<CPenObject>(PS_SOLID, 1, 0);
    dcPen->MarkContextColor();
    add(DC_PEN, dcPen);
    return objects;
}

// "System colour index + 1" brushes that window classes name by number.
HGDIOBJ SystemColorBrushHandle(int index)
{
    // Built once, on the first call, with one stock brush per system colour.
    static std::array<HGDIOBJ, COLOR_COUNT> brushes = [] {
        std::array<HGDIOBJ, COLOR_COUNT> handles {};
        for (int i = 0; i < COLOR_COUNT; ++i) {
            auto brush = CBrushObject::ForSystemColor(i);
            brush->MarkStock();
            handles[static_cast<std::size_t>(i)] = AddGdiObject<HGDIOBJ>(brush);
        }
        return handles;
    }();
    // Only the low byte counts, and the range check follows it, so an index whose low byte is out
    // of range still answers nullptr.
    index &= 0xFF;
    if (index < 0 || index >= COLOR_COUNT)
        return nullptr;
    return brushes[static_cast<std::size_t>(index)];
}

}

HGDIOBJ StockObject(int index)
{
    // Created on the first request of any stock object.
    static std::array<HGDIOBJ, kStockCount> objects = MakeStockObjects();
    if (index < 0 || index >= kStockCount)
        return nullptr;
    return objects[static_cast<std::size_t>(index)];
}

HGDIOBJ SystemColorBrush(int index) { return SystemColorBrushHandle(index); }

std::shared_ptr<CBrushObject> FindBrush(const void* handle)
{
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    // Small values are class brush numbers, the colour index plus one: value 1 finds the brush of
    // colour 0.
    if (value > 0 && value <= static_cast<std::uintptr_t>(COLOR_COUNT))
        return FindGdiObject<CBrushObject, CGdiObject::Kind::Brush>(SystemColorBrushHandle(static_cast<int>(value - 1)));
    return FindGdiObject<CBrushObject, CGdiObject::Kind::Brush>(handle);
}
