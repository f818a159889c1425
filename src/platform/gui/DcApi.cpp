// Device context creation and attributes.
#include "platform/gui/DeviceContext.h"
#include "platform/gui/Display.h"
#include "platform/gui/WinGdi.h"
#include "platform/gui/WinUser.h"

namespace {

using State = CDeviceContext::State;

// Replaces one attribute of the context's state and answers the old value.
template<typename Value>
Value Exchange(HDC hdc, Value State::*member, Value value, Value failure)
{
    // An unknown or deleted handle answers the caller's failure value and changes nothing.
    auto context = FindDeviceContext(hdc);
    if (!context)
        return failure;
    // Read before the write, so the caller gets back the value that was replaced.
    Value old = context->GetState().*member;
    context->GetState().*member = value;
    return old;
}

// Read-only counterpart of Exchange; failure again stands for an unknown handle.
template<typename Value>
Value Read(HDC hdc, Value State::*member, Value failure)
{
    auto context = FindDeviceContext(hdc);
    return context ? context->GetState().*member : failure;
}

// Point version of Exchange: answers a BOOL, and previous may be null when the old point is not
// wanted.
BOOL ExchangePoint(HDC hdc, POINT State::*member, POINT value, POINT* previous)
{
    auto context = FindDeviceContext(hdc);
    if (!context)
        return FALSE;
    if (previous)
        *previous = context->GetState().*member;
    context->GetState().*member = value;
    return TRUE;
}

BOOL ReadPoint(HDC hdc, POINT State::*member, POINT* value)
{
    auto context = FindDeviceContext(hdc);
    // Unlike ExchangePoint, a null output pointer fails here.
    if (!context || !value)
        return FALSE;
    *value = context->GetState().*member;
    return TRUE;
}

}

// The argument is ignored: each memory context is made from Kind::Memory alone, whatever hdc it is
// asked to match.
HDC CreateCompatibleDC(HDC)
{
    return AddDeviceContext(std::make_shared<CDeviceContext>(CDeviceContext::Kind::Memory, nullptr));
}

// The handle is the registry key; FALSE when it was never added or is already removed.
BOOL DeleteDC(HDC hdc) { return DeviceContexts().Remove(reinterpret_cast<std::uintptr_t>(hdc)) ? TRUE : FALSE; }

// 0 for an unknown handle, otherwise the level that Save answers.
int SaveDC(HDC hdc)
{
    auto context = FindDeviceContext(hdc);
    return context ? context->Save() : 0;
}

BOOL RestoreDC(HDC hdc, int savedLevel)
{
    auto context = FindDeviceContext(hdc);
    return context && context->Restore(savedLevel) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    // context may be null; the display-wide answers below still come back for an unknown handle.
    auto context = FindDeviceContext(hdc);
    CDisplay& display = CDisplay::Instance();
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return display.Dpi();
    case HORZRES:
        // A memory context reports its selected bitmap's surface size; other contexts and unknown
        // handles report the display's.
        if (context && context->GetKind() == CDeviceContext::Kind::Memory)
            return context->Bitmap()->Surface()->Width();
        return display.Width();
    case VERTRES:
        if (context && context->GetKind() == CDeviceContext::Kind::Memory)
            return context->Bitmap()->Surface()->Height();
        return display.Height();
    // Fixed answers: 32 bits per pixel, one plane, and -1 colours.
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    // Indexes not listed answer 0.
    default:
        return 0;
    }
}

// Colours lose their top byte: 0x01FF8040 is stored as 0x00FF8040, so flag bits in the high byte
// are never stored.
COLORREF SetTextColor(HDC hdc, COLORREF color) { return Exchange(hdc, &State::m_textColor, color & 0xFFFFFF, CLR_INVALID); }

COLORREF GetTextColor(HDC hdc) { return Read(hdc, &State::m_textColor, CLR_INVALID); }

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    return Exchange(hdc, &State::m_backgroundColor, color & 0xFFFFFF, CLR_INVALID);
}

COLORREF GetBkColor(HDC hdc) { return Read(hdc, &State::m_backgroundColor, CLR_INVALID); }

int SetBkMode(HDC hdc, int mode)
{
    // Only the two modes are accepted; anything else answers 0, the same as an unknown handle, and
    // leaves the state as it was.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return Exchange(hdc, &State::m_backgroundMode, mode, 0);
}

int GetBkMode(HDC hdc) { return Read(hdc, &State::m_backgroundMode, 0); }

// 0xFFFFFFFF marks failure, because 0 is itself a valid alignment.
UINT SetTextAlign(HDC hdc, UINT align) { return Exchange(hdc, &State::m_textAlign, align, 0xFFFFFFFFu); }

UINT GetTextAlign(HDC hdc) { return Read(hdc, &State::m_textAlign, 0xFFFFFFFFu); }

COLORREF SetDCBrushColor(HDC hdc, COLORREF color)
{
    return Exchange(hdc, &State::m_dcBrushColor, color & 0xFFFFFF, CLR_INVALID);
}

COLORREF SetDCPenColor(HDC hdc, COLORREF color)
{
    return Exchange(hdc, &State::m_dcPenColor, color & 0xFFFFFF, CLR_INVALID);
}

// Unlike SetBkMode, any mode value is stored unchecked.
int SetStretchBltMode(HDC hdc, int mode) { return Exchange(hdc, &State::m_stretchMode, mode, 0); }

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    return ExchangePoint(hdc, &State::m_viewportOrigin, POINT { x, y }, previous);
}

BOOL GetViewportOrgEx(HDC hdc, POINT* origin) { return ReadPoint(hdc, &State::m_viewportOrigin, origin); }

// Adds to the current origin and reports it as it was before: origin (10, 5) offset by (-3, 2)
// answers (10, 5) and leaves (7, 7).
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous)
{
    auto context = FindDeviceContext(hdc);
    if (!context)
        return FALSE;
    POINT& origin = context->GetState().m_viewportOrigin;
    if (previous)
        *previous = origin;
    origin.x += dx;
    origin.y += dy;
    return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    return ExchangePoint(hdc, &State::m_windowOrigin, POINT { x, y }, previous);
}

BOOL GetWindowOrgEx(HDC hdc, POINT* origin) { return ReadPoint(hdc, &State::m_windowOrigin, origin); }

// Only stores the position; nothing is drawn.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous)
{
    return ExchangePoint(hdc, &State::m_position, POINT { x, y }, previous);
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* position) { return ReadPoint(hdc, &State::m_position, position); }
