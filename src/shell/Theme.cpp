// CTheme: font and colour building; BlendColor.
#include "shell/Theme.h"

#include "platform/gui/WinUser.h"
#include "shell/Scaling.h"
#include "shell/Settings.h"

#include <cwchar>

// Example with weight 215, a channel 240 and b channel 255: 240 × 40 / 255 = 37 and 215 × 255 /
// 255 = 215, giving 252; the byte above bit 23 of either colour is dropped.
COLORREF BlendColor(COLORREF a, COLORREF b, int weight)
{
    auto channel = [&](int shift) {
        int const from = static_cast<int>((a >> shift) & 0xFF);
        int const to = static_cast<int>((b >> shift) & 0xFF);
        return static_cast<COLORREF>(from * (255 - weight) / 255 + weight * to / 255) << shift;
    };
    return channel(0) | channel(8) | channel(16);
}

CTheme& CTheme::Instance()
{
    // Built on first use; the constructor reads only the colours, so the fonts stay null until
    // BuildFonts is called.
    static CTheme theme;
    return theme;
}

CTheme::CTheme() { BuildColours(); }

CTheme::~CTheme() { DeleteFonts(); }

void CTheme::DeleteFonts()
{
    // Each handle is nulled after deletion, so BuildFonts followed by the destructor never deletes
    // a font twice.
    for (HFONT* font : { &m_normal, &m_bold, &m_underlined, &m_bigBold, &m_italic, &m_smallNormal, &m_smallBold,
                         &m_smallUnderlined, &m_smallItalic }) {
        if (*font)
            DeleteObject(*font);
        *font = nullptr;
    }
}

void CTheme::BuildFonts(const wchar_t* faceName, int size)
{
    DeleteFonts();
    CSettings const& settings = Settings();
    if (!faceName)
        faceName = settings.General.dwFontName.Ptr();
    if (size == 0)
        size = settings.General.dwFontSize;
    LOGFONT base {};
    // A negative height asks for that character height in pixels; the setting is scaled from 96
    // dpi first.
    base.lfHeight = -ScaleY(size);
    base.lfWeight = FW_NORMAL;
    base.lfCharSet = DEFAULT_CHARSET;
    // Only the value 1 turns ClearType on; any other value gives the default quality.
    base.lfQuality = settings.General.bClearType == 1 ? CLEARTYPE_QUALITY : DEFAULT_QUALITY;
    // base was zero-filled and at most LF_FACESIZE − 1 characters are copied, so the face name
    // stays terminated even when longer.
    std::wcsncpy(base.lfFaceName, faceName, LF_FACESIZE - 1);

    // heightChange is subtracted from a negative height, so a positive change enlarges and a
    // negative one shrinks: with ScaleY(2) = 2 and a base of −9, the big font is −11 and the small
    // ones −7.
    auto make = [&](LONG heightChange, LONG weight, bool underline, bool italic) {
        LOGFONT font = base;
        font.lfHeight = base.lfHeight - heightChange;
        font.lfWeight = weight;
        font.lfUnderline = underline ? 1 : 0;
        font.lfItalic = italic ? 1 : 0;
        return CreateFontIndirect(&font);
    };
    m_normal = make(0, FW_NORMAL, false, false);
    m_bold = make(0, FW_BOLD, false, false);
    m_underlined = make(0, FW_NORMAL, true, false);
    m_bigBold = make(ScaleY(2), FW_BOLD, false, false);
    m_italic = make(0, FW_NORMAL, false, true);
    m_smallNormal = make(-ScaleY(2), FW_NORMAL, false, false);
    m_smallBold = make(-ScaleY(2), FW_BOLD, false, false);
    m_smallUnderlined = make(-ScaleY(2), FW_NORMAL, true, false);
    m_smallItalic = make(-ScaleY(2), FW_NORMAL, false, true);
}

void CTheme::BuildColours()
{
    m_window = GetSysColor(COLOR_WINDOW);
    m_face = GetSysColor(COLOR_BTNFACE);
    m_greyText = GetSysColor(COLOR_GRAYTEXT);
    // Weight 215 puts the light face about 84 % of the way from the button face to the window
    // colour; the selection takes 178 of 255 parts of the window colour.
    m_lightFace = BlendColor(m_face, m_window, 215);
    m_selection = BlendColor(GetSysColor(COLOR_HIGHLIGHT), m_window, 178);
}
