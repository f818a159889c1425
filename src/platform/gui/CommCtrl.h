// The common-controls half of the platform: image lists, the progress bar,
// and the list and tree views with their messages, notifications and
// structures.
#pragma once

#include "platform/gui/GdiConstants.h"
#include "platform/gui/UserConstants.h"

// Argument of InitCommonControlsEx: dwSize holds the structure's size and dwICC an OR of the ICC_
// flags below naming the control classes asked for.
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
// Each ICC_ flag is a single bit, so several can be ORed into dwICC.
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002;
constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
constexpr DWORD ICC_TAB_CLASSES = 0x00000008;
constexpr DWORD ICC_UPDOWN_CLASS = 0x00000010;
constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020;
// 0xFF covers bits 0x01 to 0x80, so it includes every flag above it but not ICC_STANDARD_CLASSES
// at 0x4000.
constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
constexpr DWORD ICC_STANDARD_CLASSES = 0x00004000;

// --- Progress bar -----------------------------------------------------------------
inline constexpr wchar_t PROGRESS_CLASS[] = L"msctls_progress32";
// Window style bits of a progress bar, given when it is created.
constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;
// Numbered upward from WM_USER, so these numbers only mean this to a window of PROGRESS_CLASS;
// other classes give the same numbers other meanings.
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
// Full-width counterpart of PBM_SETRANGE: the two ends travel as whole ints in wParam and lParam
// instead of two 16-bit halves of one parameter.
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;

// Both ends of a progress bar's range, as PBM_GETRANGE fills them in.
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
// Index -1 makes ReplaceIcon add a new image instead of replacing one, so the icon goes on the end
// of the list.
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
BOOL ImageList_Remove(HIMAGELIST list, int index);
// Index -1 asks Remove to drop every image in the list.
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
// flags takes the same ILD_ styles as ImageList_Draw.
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
// An image list from a bitmap resource, cut into images width pixels wide.
HIMAGELIST ImageList_LoadBitmap(HINSTANCE instance, LPCWSTR name, int width, int grow, COLORREF maskColor);

// --- Notifications of the list and tree views --------------------------------
// Notification codes every common control shares (NMHDR::code).
constexpr UINT NM_FIRST = 0;
// Codes count down from zero in unsigned arithmetic, so NM_CLICK is 0 - 2, which wraps to
// 0xFFFFFFFE; compare NMHDR::code against these constants, never against small positive numbers.
constexpr UINT NM_OUTOFMEMORY = NM_FIRST - 1;
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RETURN = NM_FIRST - 4;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
// 0 - 15 wraps to 0xFFFFFFF1; this notification carries an NMKEY.
constexpr UINT NM_KEYDOWN = NM_FIRST - 15;

// NM_KEYDOWN: a key the control is about to handle; a nonzero answer keeps
// the control from handling it.
struct NMKEY {
    // The header comes first, so a pointer to the whole structure can travel as an NMHDR pointer
    // and be cast back once code says which structure it is.
    NMHDR hdr;
    UINT nVKey;
    UINT uFlags;
};

// Text answered by the owner on request (LVN_GETDISPINFO, TVN_GETDISPINFO).
inline LPWSTR const LPSTR_TEXTCALLBACK = reinterpret_cast<LPWSTR>(static_cast<std::intptr_t>(-1));
// I_IMAGECALLBACK in iImage asks the owner for the image through the GETDISPINFO notification;
// I_IMAGENONE marks an item with no image at all.
constexpr int I_IMAGECALLBACK = -1;
constexpr int I_IMAGENONE = -2;

// --- List view ("SysListView32") ----------------------------------------------
inline constexpr wchar_t WC_LISTVIEW[] = L"SysListView32";

// The four views are not bits but a two-bit field read through LVS_TYPEMASK: LVS_REPORT |
// LVS_SINGLESEL is 0x0005, and 0x0005 & 0x0003 = 1, the report view.
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_TYPEMASK = 0x0003;
// From here on each LVS_ value is a single bit above the view field, so they combine freely with
// one view.
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_SORTASCENDING = 0x0010;
constexpr DWORD LVS_SORTDESCENDING = 0x0020;
constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
constexpr DWORD LVS_NOLABELWRAP = 0x0080;
// Icons are always kept arranged in their grid.
constexpr DWORD LVS_AUTOARRANGE = 0x0100;
constexpr DWORD LVS_EDITLABELS = 0x0200;
constexpr DWORD LVS_NOSCROLL = 0x2000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;

// Extended styles go through LVM_SETEXTENDEDLISTVIEWSTYLE, not the window style; their bits
// overlap the LVS_ ones (0x0020 is both LVS_SORTDESCENDING and LVS_EX_FULLROWSELECT), so the two
// sets must not be mixed in one value.
constexpr DWORD LVS_EX_TRACKSELECT = 0x00000008;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
constexpr DWORD LVS_EX_ONECLICKACTIVATE = 0x00000040;
constexpr DWORD LVS_EX_DOUBLEBUFFER = 0x00010000;

// Messages are offsets from 0x1000: LVM_SETITEMTEXTW is 0x1000 + 116 = 0x1074. They are not listed
// in numeric order, as LVM_SORTITEMSEX (81) comes before LVM_GETITEMW (75).
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETCALLBACKMASK = LVM_FIRST + 10;
constexpr UINT LVM_SETCALLBACKMASK = LVM_FIRST + 11;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
constexpr UINT LVM_GETITEMPOSITION = LVM_FIRST + 16;
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
constexpr UINT LVM_SCROLL = LVM_FIRST + 20;
constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
constexpr UINT LVM_ARRANGE = LVM_FIRST + 22;
constexpr UINT LVM_GETEDITCONTROL = LVM_FIRST + 24;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
constexpr UINT LVM_GETVIEWRECT = LVM_FIRST + 34;
constexpr UINT LVM_GETTEXTCOLOR = LVM_FIRST + 35;
constexpr UINT LVM_SETTEXTCOLOR = LVM_FIRST + 36;
constexpr UINT LVM_GETTEXTBKCOLOR = LVM_FIRST + 37;
constexpr UINT LVM_SETTEXTBKCOLOR = LVM_FIRST + 38;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_GETORIGIN = LVM_FIRST + 41;
constexpr UINT LVM_UPDATE = LVM_FIRST + 42;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_GETITEMSPACING = LVM_FIRST + 51;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;
constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;
constexpr UINT LVM_SETCOLUMNORDERARRAY = LVM_FIRST + 58;
constexpr UINT LVM_GETCOLUMNORDERARRAY = LVM_FIRST + 59;
constexpr UINT LVM_SETHOTITEM = LVM_FIRST + 60;
constexpr UINT LVM_GETHOTITEM = LVM_FIRST + 61;
constexpr UINT LVM_GETSELECTIONMARK = LVM_FIRST + 66;
constexpr UINT LVM_SETSELECTIONMARK = LVM_FIRST + 67;
constexpr UINT LVM_SETHOVERTIME = LVM_FIRST + 71;
constexpr UINT LVM_GETHOVERTIME = LVM_FIRST + 72;
constexpr UINT LVM_SORTITEMSEX = LVM_FIRST + 81;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_FINDITEMW = LVM_FIRST + 83;
constexpr UINT LVM_GETSTRINGWIDTHW = LVM_FIRST + 87;
constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;
constexpr UINT LVM_EDITLABELW = LVM_FIRST + 118;
// Plain names alias the wide forms; the structures here hold text only as wide strings (LPWSTR,
// LPCWSTR).
constexpr UINT LVM_GETITEM = LVM_GETITEMW;
constexpr UINT LVM_SETITEM = LVM_SETITEMW;
constexpr UINT LVM_INSERTITEM = LVM_INSERTITEMW;
constexpr UINT LVM_FINDITEM = LVM_FINDITEMW;
constexpr UINT LVM_GETSTRINGWIDTH = LVM_GETSTRINGWIDTHW;
constexpr UINT LVM_GETCOLUMN = LVM_GETCOLUMNW;
constexpr UINT LVM_SETCOLUMN = LVM_SETCOLUMNW;
constexpr UINT LVM_INSERTCOLUMN = LVM_INSERTCOLUMNW;
constexpr UINT LVM_GETITEMTEXT = LVM_GETITEMTEXTW;
constexpr UINT LVM_SETITEMTEXT = LVM_SETITEMTEXTW;
constexpr UINT LVM_EDITLABEL = LVM_EDITLABELW;

// (UINT)-100 is 0xFFFFFF9C, and codes count down from it: LVN_ITEMCHANGED is 0xFFFFFF9B, wrapping
// the same way as the NM_ codes.
constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9;
constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14;
constexpr UINT LVN_HOTTRACK = LVN_FIRST - 21;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;
constexpr UINT LVN_BEGINLABELEDITW = LVN_FIRST - 75;
constexpr UINT LVN_ENDLABELEDITW = LVN_FIRST - 76;
constexpr UINT LVN_GETDISPINFOW = LVN_FIRST - 77;
constexpr UINT LVN_SETDISPINFOW = LVN_FIRST - 78;
constexpr UINT LVN_BEGINLABELEDIT = LVN_BEGINLABELEDITW;
constexpr UINT LVN_ENDLABELEDIT = LVN_ENDLABELEDITW;
constexpr UINT LVN_GETDISPINFO = LVN_GETDISPINFOW;
constexpr UINT LVN_SETDISPINFO = LVN_SETDISPINFOW;

// LVIF_ bits go in LVITEM::mask to say which of its fields are given or wanted.
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_INDENT = 0x0010;
constexpr UINT LVIF_NORECOMPUTE = 0x0800;
// In an LVN_GETDISPINFO answer: keep what was answered instead of asking again.
constexpr UINT LVIF_DI_SETITEM = 0x1000;

// The low four values are flags; the two masks are 4-bit fields holding image indexes, so state
// image 2 is 2 << 12 = 0x2000 and overlay 1 is 1 << 8 = 0x0100.
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_CUT = 0x0004;
constexpr UINT LVIS_DROPHILITED = 0x0008;
constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;

// Flags for LVM_GETNEXTITEM: state filters in the low bits, directions from 0x0100 to 0x0800;
// LVNI_ALL (0) filters on nothing.
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVNI_CUT = 0x0004;
constexpr UINT LVNI_DROPHILITED = 0x0008;
constexpr UINT LVNI_ABOVE = 0x0100;
constexpr UINT LVNI_BELOW = 0x0200;
constexpr UINT LVNI_TOLEFT = 0x0400;
constexpr UINT LVNI_TORIGHT = 0x0800;

// Bits answered in LVHITTESTINFO::flags.
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
// 0x0002 | 0x0004 | 0x0008 = 0x000E, so testing flags & LVHT_ONITEM accepts a hit on any part of
// an item.
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
constexpr UINT LVHT_ABOVE = 0x0008;
constexpr UINT LVHT_BELOW = 0x0010;
constexpr UINT LVHT_TORIGHT = 0x0020;
constexpr UINT LVHT_TOLEFT = 0x0040;

// Selects which part of an item LVM_GETITEMRECT measures.
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr int LVIR_SELECTBOUNDS = 3;

// Image list slots chosen through LVM_SETIMAGELIST and LVM_GETIMAGELIST.
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;

// LVCF_ bits go in LVCOLUMN::mask to say which of its fields count.
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr UINT LVCF_IMAGE = 0x0010;
constexpr UINT LVCF_ORDER = 0x0020;
// Alignments form a two-bit field read through LVCFMT_JUSTIFYMASK.
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
// Special widths for LVM_SETCOLUMNWIDTH; being negative, neither can be mistaken for a pixel
// width.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

// LVFI_ bits in LVFINDINFO::flags choose how an item is matched.
constexpr UINT LVFI_PARAM = 0x0001;
constexpr UINT LVFI_STRING = 0x0002;
constexpr UINT LVFI_PARTIAL = 0x0008;
constexpr UINT LVFI_WRAP = 0x0020;

// Modifier keys held at activation, reported in NMITEMACTIVATE::uKeyFlags.
constexpr UINT LVKF_ALT = 0x0001;
constexpr UINT LVKF_CONTROL = 0x0002;
constexpr UINT LVKF_SHIFT = 0x0004;

constexpr UINT LVA_DEFAULT = 0x0000;

// One item or subitem as passed to and from the list view messages; mask (LVIF_ bits) says which
// fields count, iItem is the row and iSubItem the column, 0 being the item itself.
struct LVITEM {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    // Only the state bits also set here are read or written.
    UINT stateMask;
    LPWSTR pszText;
    // Capacity of pszText in characters when text is read back into it.
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
using LVITEMW = LVITEM;

// One column: mask (LVCF_ bits) says which fields count, fmt holds an LVCFMT_ alignment, cx the
// width and iOrder the position from the left.
struct LVCOLUMN {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
};
using LVCOLUMNW = LVCOLUMN;

// pt goes in, in the control's client coordinates; flags (LVHT_ bits), iItem and iSubItem come
// back.
struct LVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
};

// flags (LVFI_ bits) choose whether psz or lParam is matched.
struct LVFINDINFO {
    UINT flags;
    LPCWSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
};

// Header of most list view notifications; uChanged holds LVIF_ bits saying what changed, and the
// two state fields give the state before and after.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};

// The same fields in the same order as NMLISTVIEW, followed by uKeyFlags (LVKF_ bits).
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};

// Carries the LVITEM of a GETDISPINFO or SETDISPINFO notification; item.mask names the fields
// asked for or set.
struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEM item;
};
using NMLVDISPINFOW = NMLVDISPINFO;

// wVKey is a WORD here, where NMKEY's key is a UINT.
struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};

// The comparison of LVM_SORTITEMS: the two items' parameters (LVM_SORTITEMSEX:
// their indexes) and the caller's value; negative, zero or positive.
using PFNLVCOMPARE = int(CALLBACK*)(LPARAM, LPARAM, LPARAM);

// --- Tree view ("SysTreeView32") ----------------------------------------------
inline constexpr wchar_t WC_TREEVIEW[] = L"SysTreeView32";

// Left incomplete, so an HTREEITEM cannot be dereferenced through this header and works only as a
// handle.
struct _TREEITEM;
using HTREEITEM = _TREEITEM*;

// Tree view window style bits, each a single bit.
constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_FULLROWSELECT = 0x1000;

// Messages are offsets from 0x1100: TVM_INSERTITEMW is 0x1100 + 50 = 0x1132, clear of the list
// view's range from 0x1000.
constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;
constexpr UINT TVM_EXPAND = TV_FIRST + 2;
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
constexpr UINT TVM_SETINDENT = TV_FIRST + 7;
constexpr UINT TVM_GETIMAGELIST = TV_FIRST + 8;
constexpr UINT TVM_SETIMAGELIST = TV_FIRST + 9;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;
constexpr UINT TVM_GETEDITCONTROL = TV_FIRST + 15;
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
constexpr UINT TVM_SORTCHILDREN = TV_FIRST + 19;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_SORTCHILDRENCB = TV_FIRST + 21;
constexpr UINT TVM_ENDEDITLABELNOW = TV_FIRST + 22;
constexpr UINT TVM_SETITEMHEIGHT = TV_FIRST + 27;
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
constexpr UINT TVM_SETBKCOLOR = TV_FIRST + 29;
constexpr UINT TVM_SETTEXTCOLOR = TV_FIRST + 30;
constexpr UINT TVM_GETBKCOLOR = TV_FIRST + 31;
constexpr UINT TVM_GETTEXTCOLOR = TV_FIRST + 32;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;
constexpr UINT TVM_EDITLABELW = TV_FIRST + 65;
// Plain names alias the wide forms, as for the list view.
constexpr UINT TVM_INSERTITEM = TVM_INSERTITEMW;
constexpr UINT TVM_GETITEM = TVM_GETITEMW;
constexpr UINT TVM_SETITEM = TVM_SETITEMW;
constexpr UINT TVM_EDITLABEL = TVM_EDITLABELW;

// (UINT)-400 is 0xFFFFFE70; TVN_SELCHANGEDW is that minus 51, 0xFFFFFE3D.
constexpr UINT TVN_FIRST = static_cast<UINT>(-400);
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;
constexpr UINT TVN_SELCHANGINGW = TVN_FIRST - 50;
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
constexpr UINT TVN_GETDISPINFOW = TVN_FIRST - 52;
constexpr UINT TVN_SETDISPINFOW = TVN_FIRST - 53;
constexpr UINT TVN_ITEMEXPANDINGW = TVN_FIRST - 54;
constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;
constexpr UINT TVN_BEGINDRAGW = TVN_FIRST - 56;
constexpr UINT TVN_DELETEITEMW = TVN_FIRST - 58;
constexpr UINT TVN_BEGINLABELEDITW = TVN_FIRST - 59;
constexpr UINT TVN_ENDLABELEDITW = TVN_FIRST - 60;
constexpr UINT TVN_SELCHANGING = TVN_SELCHANGINGW;
constexpr UINT TVN_SELCHANGED = TVN_SELCHANGEDW;
constexpr UINT TVN_GETDISPINFO = TVN_GETDISPINFOW;
constexpr UINT TVN_ITEMEXPANDING = TVN_ITEMEXPANDINGW;
constexpr UINT TVN_ITEMEXPANDED = TVN_ITEMEXPANDEDW;
constexpr UINT TVN_DELETEITEM = TVN_DELETEITEMW;
constexpr UINT TVN_BEGINLABELEDIT = TVN_BEGINLABELEDITW;
constexpr UINT TVN_ENDLABELEDIT = TVN_ENDLABELEDITW;

// TVIF_ bits go in TVITEM::mask; TVIF_HANDLE says hItem names the item.
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
// In a TVN_GETDISPINFO answer: keep what was answered instead of asking again.
constexpr UINT TVIF_DI_SETITEM = 0x1000;

// Item state bits, read and written through TVITEM::state under stateMask.
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_CUT = 0x0004;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;

// Set in TVITEM::cChildren to ask the owner through TVN_GETDISPINFO whether the item has children.
constexpr int I_CHILDRENCALLBACK = -1;

// Negative integers cast to handles: TVI_ROOT names the top level as a parent, and TVI_FIRST,
// TVI_LAST and TVI_SORT give a place to insert after; the four are consecutive, from -0x10000 to
// -0x0FFFD.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));

// Actions of TVM_EXPAND; TVE_TOGGLE is COLLAPSE | EXPAND = 3, and TVE_COLLAPSERESET is a high bit
// added to TVE_COLLAPSE.
constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;
constexpr UINT TVE_COLLAPSERESET = 0x8000;

// Plain codes, not bits: TVGN_CARET (9) equals TVGN_DROPHILITE | TVGN_NEXT yet means neither, so
// exactly one code is passed.
constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVGN_LASTVISIBLE = 0x000A;

// How a selection change came about, as reported in NMTREEVIEW::action.
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

// Bits answered in TVHITTESTINFO::flags.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
// 0x02 | 0x04 | 0x40 = 0x46: the indent, the button and the space right of the label are not
// counted as on the item.
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr UINT TVHT_ABOVE = 0x0100;
constexpr UINT TVHT_BELOW = 0x0200;
constexpr UINT TVHT_TORIGHT = 0x0400;
constexpr UINT TVHT_TOLEFT = 0x0800;

// Image list slots for TVM_SETIMAGELIST and TVM_GETIMAGELIST.
constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;

// One tree item as passed to and from the messages; mask (TVIF_ bits) says which fields count,
// iSelectedImage is the image shown while selected, and cChildren holds a count or
// I_CHILDRENCALLBACK.
struct TVITEM {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
using TVITEMW = TVITEM;

// hParent is an item or TVI_ROOT; hInsertAfter is a sibling or one of TVI_FIRST, TVI_LAST and
// TVI_SORT.
struct TVINSERTSTRUCT {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEM item;
};
using TVINSERTSTRUCTW = TVINSERTSTRUCT;

// pt goes in; flags (TVHT_ bits) and hItem come back.
struct TVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
};

// action holds a TVC_ or TVE_ value depending on the notification; itemOld and itemNew describe
// the item before and after the change.
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag;
};
using NMTREEVIEWW = NMTREEVIEW;

// Carries the TVITEM of a tree view GETDISPINFO or SETDISPINFO notification.
struct NMTVDISPINFO {
    NMHDR hdr;
    TVITEM item;
};
using NMTVDISPINFOW = NMTVDISPINFO;

// Same layout as NMLVKEYDOWN, with a WORD key code.
struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};

// TVM_SORTCHILDRENCB: the children of hParent sorted by lpfnCompare, which
// gets the two items' parameters and lParam.
struct TVSORTCB {
    HTREEITEM hParent;
    // Reuses the list view's comparison type, since the signature is the same.
    PFNLVCOMPARE lpfnCompare;
    LPARAM lParam;
};
