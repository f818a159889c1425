// The common-controls half of the platform: image lists now; the standard
// controls (list view, tree view, progress bar, ...) register their classes
// through InitCommonControlsEx.
#pragma once

#include "platform/gui/GdiConstants.h"
#include "platform/gui/UserConstants.h"

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};

// Registers the window classes of the standard controls (idempotent; the
// display registers them when it opens, so this only checks its argument).
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls);
void InitCommonControls();

// --- Initialisation flags -----------------------------------------------------
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002;
constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
constexpr DWORD ICC_TAB_CLASSES = 0x00000008;
constexpr DWORD ICC_UPDOWN_CLASS = 0x00000010;
constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020;
constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
constexpr DWORD ICC_STANDARD_CLASSES = 0x00004000;

// --- Progress bar -----------------------------------------------------------------
inline constexpr wchar_t PROGRESS_CLASS[] = L"msctls_progress32";
constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;

struct PBRANGE {
    int iLow;
    int iHigh;
};

// Image lists: images of one size with transparency. Added bitmaps are cut
// into images of the list's width; transparency comes from a mask bitmap
// (set bits transparent), a mask colour (AddMasked), or the bitmap's own alpha.
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
BOOL ImageList_Remove(HIMAGELIST list, int index);
inline BOOL ImageList_RemoveAll(HIMAGELIST list) { return ImageList_Remove(list, -1); }
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// ILD_NORMAL draws with the list's background colour (none by default),
// ILD_TRANSPARENT without, ILD_BLEND50/ILD_SELECTED blends each image pixel
// half way towards the highlight colour ((a + b + 1) / 2 per channel), and
// ILD_BLEND25 a quarter of the way.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style);
// dx, dy: the part of the image drawn (0 = all); background CLR_DEFAULT = the
// list's colour, CLR_NONE = transparent; foreground is the blend colour
// (CLR_DEFAULT = the highlight colour).
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC hdc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style);
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
// An image list from a bitmap resource, cut into images width pixels wide.
HIMAGELIST ImageList_LoadBitmap(HINSTANCE instance, LPCWSTR name, int width, int grow, COLORREF maskColor);
