// Fonts, text metrics, measuring and ExtTextOut.
#include "platform/gui/DrawTarget.h"
#include "platform/gui/TextRenderer.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

#include <cwchar>

// Works on a copy so that it can force a terminator into the last face-name element. A caller's
// face name that fills the whole array is cut one character short rather than read past its end. A
// null LOGFONT gives a null handle.
HFONT CreateFontIndirect(const LOGFONT* font)
{
    if (!font)
        return nullptr;
    LOGFONT copy = *font;
    copy.lfFaceName[LF_FACESIZE - 1] = 0;
    return AddGdiObject<HFONT>(std::make_shared<CFontObject>(copy));
}

// Packs the arguments into a LOGFONT. The DWORD flags are truncated to BYTE, so a charSet of 0x1FF
// is stored as 0xFF. A null faceName leaves the face name empty.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCWSTR faceName)
{
    LOGFONT font {};
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    font.lfItalic = static_cast<BYTE>(italic);
    font.lfUnderline = static_cast<BYTE>(underline);
    font.lfStrikeOut = static_cast<BYTE>(strikeOut);
    font.lfCharSet = static_cast<BYTE>(charSet);
    font.lfOutPrecision = static_cast<BYTE>(outPrecision);
    font.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    font.lfQuality = static_cast<BYTE>(quality);
    font.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName)
        std::wcsncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&font);
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics)
{
    auto context = FindDeviceContext(hdc);
    // Fails for an HDC that has no device context, or for a null output pointer.
    if (!context || !metrics)
        return FALSE;
    CTextRenderer renderer(*context);
    CFontInstance& font = renderer.Font();
    const LOGFONT& logFont = renderer.LogFont();
    *metrics = TEXTMETRIC {};
    metrics->tmHeight = font.Height();
    metrics->tmAscent = font.Ascent();
    metrics->tmDescent = font.Descent();
    // Internal leading is the cell height minus the em size, clamped at 0. A height of 16 with an
    // em of 13 gives 3.
    metrics->tmInternalLeading = std::max(0, font.Height() - font.EmSize());
    metrics->tmExternalLeading = 0;
    metrics->tmAveCharWidth = font.AverageWidth();
    metrics->tmMaxCharWidth = font.MaxWidth();
    // A weight of 0 (don't care) is reported as FW_NORMAL.
    metrics->tmWeight = logFont.lfWeight ? logFont.lfWeight : FW_NORMAL;
    metrics->tmDigitizedAspectX = 96;
    metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFFFC;
    metrics->tmDefaultChar = 0x1F;
    metrics->tmBreakChar = 0x20;
    metrics->tmItalic = logFont.lfItalic;
    metrics->tmUnderlined = logFont.lfUnderline;
    metrics->tmStruckOut = logFont.lfStrikeOut;
    metrics->tmPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    metrics->tmCharSet = logFont.lfCharSet;
    return TRUE;
}

BOOL GetTextExtentExPoint(HDC hdc, LPCWSTR text, int length, int maxExtent, int* fit, int* extents, SIZE* size)
{
    auto context = FindDeviceContext(hdc);
    // A negative length fails. Null text is accepted only with a length of 0.
    if (!context || (!text && length > 0) || length < 0)
        return FALSE;
    CTextRenderer renderer(*context);
    std::vector<int> running;
    // Measure pushes one running width per character, so running has exactly length entries.
    int width = renderer.Measure(std::wstring_view(text ? text : L"", static_cast<std::size_t>(length)), &running);
    if (fit) {
        int count = 0;
        // Counts the leading characters whose running width is at most maxExtent. Running widths
        // {7, 14, 21} with a maxExtent of 15 give a fit of 2.
        while (count < length && running[static_cast<std::size_t>(count)] <= maxExtent)
            ++count;
        *fit = count;
    }
    if (extents) {
        for (int i = 0; i < length; ++i)
            extents[i] = running[static_cast<std::size_t>(i)];
    }
    if (size)
        *size = SIZE { width, renderer.Font().Height() };
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC hdc, LPCWSTR text, int length, SIZE* size)
{
    return GetTextExtentExPoint(hdc, text, length, 0, nullptr, nullptr, size);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const int* dx)
{
    CDrawTarget target(hdc);
    // Fails when the HDC cannot be drawn to, or when text is null but a length is given.
    if (!target || (!text && length))
        return FALSE;
    CDeviceContext& context = target.Context();
    auto& state = context.GetState();
    CTextRenderer renderer(context);
    CFontInstance& font = renderer.Font();
    std::wstring_view run(text ? text : L"", length);

    int width = 0;
    // When dx is given, the run's width is the sum of its advances, and the font's own widths are
    // ignored.
    if (dx) {
        for (UINT i = 0; i < length; ++i)
            width += dx[i];
    } else {
        width = renderer.Measure(run);
    }
    // Windows defines TA_CENTER as the TA_RIGHT bit plus one more, and TA_BASELINE as the
    // TA_BOTTOM bit plus one more, so each mask extracts the whole horizontal or vertical choice.
    // For TA_RIGHT | TA_BASELINE at x = 100 with a width of 40, the run starts at 60 and its top
    // is the ascent above y.
    UINT horizontal = state.m_textAlign & TA_CENTER;
    UINT vertical = state.m_textAlign & TA_BASELINE;
    POINT start = context.ToSurface(x, y);
    if (horizontal == TA_RIGHT)
        start.x -= width;
    else if (horizontal == TA_CENTER)
        start.x -= width / 2;
    int top = start.y;
    if (vertical == TA_BASELINE)
        top -= font.Ascent();
    else if (vertical == TA_BOTTOM)
        top -= font.Height();
    // Whatever the alignment, the baseline is recomputed from the top, so glyph drawing always
    // uses the baseline.
    int baseline = top + font.Ascent();

    CRegion clip = target.Clip();
    RECT surfaceRect {};
    if (rect)
        surfaceRect = context.ToSurface(*rect);
    // The rectangle clips the text only with ETO_CLIPPED. Otherwise it is used only for the
    // ETO_OPAQUE fill.
    if (rect && (options & ETO_CLIPPED))
        clip = clip.Intersected(surfaceRect);
    CRasterizer rasterizer(target.Surface(), clip);
    Pixel background = PixelFromColor(state.m_backgroundColor);
    // ETO_OPAQUE with a rectangle fills the whole rectangle. Otherwise, an OPAQUE background mode
    // fills only the text cell: the run width by the font height.
    if (rect && (options & ETO_OPAQUE))
        rasterizer.FillRect(surfaceRect, background);
    else if (state.m_backgroundMode == OPAQUE)
        rasterizer.FillRect(RECT { start.x, top, start.x + width, top + font.Height() }, background);
    Pixel color = PixelFromColor(state.m_textColor);
    // Glyphs are blended after the background fill, so they lie on top of it.
    renderer.Draw(rasterizer, start.x, baseline, run, dx, color);
    if (renderer.Underlined())
        renderer.DrawBar(rasterizer, start.x, baseline, width, font.UnderlineOffset(), color);
    if (renderer.StruckOut())
        renderer.DrawBar(rasterizer, start.x, baseline, width, -font.Ascent() / 3, color);
    return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, LPCWSTR text, int length)
{
    // A negative length is rejected before the cast, because the cast to UINT would turn -1 into a
    // huge count.
    if (length < 0)
        return FALSE;
    return ExtTextOut(hdc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}
