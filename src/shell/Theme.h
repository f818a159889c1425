// CTheme: the fonts and colours every owner-drawn window of the program draws
// with, in one process-wide object. The fonts follow the font settings
// (General.dwFontName, General.dwFontSize, General.bClearType); the colours
// follow the system colours and are read again whenever the main window is
// activated, so that a change of the colour scheme is picked up.
#pragma once

#include "platform/gui/WinGdi.h"

// Per channel a × (255 − w) / 255 + w × b / 255, each quotient truncated:
// w = 0 gives a, w = 255 gives b.
COLORREF BlendColor(COLORREF a, COLORREF b, int weight);

class CTheme {
public:
    static CTheme& Instance();
    ~CTheme();
    CTheme(CTheme const&) = delete;
    CTheme& operator=(CTheme const&) = delete;

    // Deletes the fonts held and creates them anew from the face and the
    // 96-dpi pixel size given, or from the settings when null / 0.
    void BuildFonts(const wchar_t* faceName = nullptr, int size = 0);
    // Reads the system colours and computes the derived ones.
    void BuildColours();

    HFONT NormalFont() const { return m_normal; }
    HFONT BoldFont() const { return m_bold; }
    HFONT UnderlinedFont() const { return m_underlined; }

    COLORREF WindowColour() const { return m_window; }
    COLORREF FaceColour() const { return m_face; }
    COLORREF GreyTextColour() const { return m_greyText; }
    COLORREF LightFaceColour() const { return m_lightFace; }
    COLORREF SelectionColour() const { return m_selection; }

private:
    CTheme();
    void DeleteFonts();

    HFONT m_normal = nullptr;
    HFONT m_bold = nullptr;
    HFONT m_underlined = nullptr;
    // Built beside the three above for completeness of the family; nothing
    // draws with them.
    HFONT m_bigBold = nullptr;
    HFONT m_italic = nullptr;
    HFONT m_smallNormal = nullptr;
    HFONT m_smallBold = nullptr;
    HFONT m_smallUnderlined = nullptr;
    HFONT m_smallItalic = nullptr;

    COLORREF m_window = 0;
    COLORREF m_face = 0;
    COLORREF m_greyText = 0;
    COLORREF m_lightFace = 0;
    COLORREF m_selection = 0;
};
