// The basic types of the window system: typed handles, geometry, messages and
// the structures that window procedures and drawing code exchange. The names,
// layouts and meanings are the Win32 ones so that user-interface code reads as
// it would on the original platform; only the pointer-sized integer types are
// widened so that a pointer fits into WPARAM, LPARAM and LRESULT.
//
// The window system is wide-only: functions and structures carry no A/W suffix
// and take wchar_t text.
#pragma once

#include "platform/base/Types.h"

#include <cstdint>

#ifndef WINAPI
#    define WINAPI
#endif
#ifndef CALLBACK
#    define CALLBACK
#endif

using SHORT = std::int16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using ATOM = WORD;
using COLORREF = DWORD;
using LPVOID = void*;
using PVOID = void*;
using LPCVOID = const void*;

// HINSTANCE comes from the platform base. Resources are compiled into the
// program, so every instance value (including null) names the same resource set.

// Distinct handle types, as with STRICT on Windows: passing a brush where a
// font is expected does not compile. HGDIOBJ accepts any drawing object.
#define KELBRA_DECLARE_HANDLE(name) \
    struct name##__ {               \
        int unused;                 \
    };                              \
    using name = name##__* // NOLINT(bugprone-macro-parentheses): a declared name takes no parentheses

KELBRA_DECLARE_HANDLE(HWND);
KELBRA_DECLARE_HANDLE(HDC);
KELBRA_DECLARE_HANDLE(HBRUSH);
KELBRA_DECLARE_HANDLE(HPEN);
KELBRA_DECLARE_HANDLE(HFONT);
KELBRA_DECLARE_HANDLE(HBITMAP);
KELBRA_DECLARE_HANDLE(HRGN);
KELBRA_DECLARE_HANDLE(HMENU);
KELBRA_DECLARE_HANDLE(HACCEL);
KELBRA_DECLARE_HANDLE(HICON);
struct _IMAGELIST;
using HIMAGELIST = _IMAGELIST*;
using HCURSOR = HICON;
using HGDIOBJ = void*;

#undef KELBRA_DECLARE_HANDLE

constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(std::uintptr_t value) { return static_cast<BYTE>(value & 0xFF); }
constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high)
{
    return static_cast<WPARAM>(static_cast<DWORD>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr LPARAM MAKELPARAM(unsigned low, unsigned high)
{
    return static_cast<LPARAM>(static_cast<DWORD>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr LRESULT MAKELRESULT(unsigned low, unsigned high) { return MAKELPARAM(low, high); }
constexpr DWORD MAKELONG(unsigned low, unsigned high) { return (low & 0xFFFF) | ((high & 0xFFFF) << 16); }
// Signed coordinates packed into an LPARAM (pointer messages).
constexpr int GET_X_LPARAM(LPARAM value) { return static_cast<short>(value & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM value) { return static_cast<short>((value >> 16) & 0xFFFF); }

constexpr COLORREF RGB(unsigned red, unsigned green, unsigned blue)
{
    return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}
constexpr BYTE GetRValue(COLORREF color) { return static_cast<BYTE>(color & 0xFF); }
constexpr BYTE GetGValue(COLORREF color) { return static_cast<BYTE>((color >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF color) { return static_cast<BYTE>((color >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Integer resource identifiers travel in string-pointer parameters.
inline LPCWSTR MAKEINTRESOURCE(unsigned id)
{
    return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const SIZE& a, const SIZE& b) { return a.cx == b.cx && a.cy == b.cy; }
inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void(CALLBACK*)(HWND, UINT, UINT_PTR, DWORD);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};
