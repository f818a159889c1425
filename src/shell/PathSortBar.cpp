// CPathSortBar: painting, the path menu and the sort menu.
#include "shell/PathSortBar.h"

#include "engine/contract/ItemProperty.h"
#include "panel/PanelMessages.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/SavedDc.h"
#include "platform/gui/WinGdi.h"
#include "platform/system/FileAttributes.h"
#include "platform/system/FileTypes.h"
#include "resources/StringTable.h"
#include "shell/Regions.h"
#include "shell/Scaling.h"
#include "shell/Settings.h"
#include "shell/Theme.h"

#include <algorithm>

namespace {

// Pairs the property stored in the pane's sort setting with the string id of its menu title.
struct CSortKey {
    PROPID property;
    UINT title;
};

// The sort keys in menu order: name, date, size, type (the name's extension).
constexpr CSortKey kSortKeys[CPathSortBar::kSortKeyCount] = {
    { kpidName, 20002 },
    { kpidCreationTime, 20061 },
    { kpidSize, 20004 },
    { 5, 20017 },
};

// The path text that stands for the root. There the button shows it unchanged and taps are
// ignored.
constexpr const wchar_t* kRootText = L"..";

// The pieces of a path text between its backslashes.
CObjectList<CWideString> Components(CWideString const& pathText)
{
    CObjectList<CWideString> pieces;
    int start = 0;
    // Testing `start <= Length` also catches a final piece with no trailing backslash. Empty
    // pieces are skipped, so "\a\\b\" gives {"a", "b"}.
    while (start <= pathText.Length()) {
        int end = pathText.Find(L'\\', start);
        if (end < 0)
            end = pathText.Length();
        if (end > start)
            pieces.Add(pathText.Mid(start, end - start));
        start = end + 1;
    }
    return pieces;
}

CWideString Joined(CObjectList<CWideString> const& pieces, int count)
{
    CWideString text;
    // Joins the first `count` pieces with backslashes and no leading one. A count above the number
    // of pieces is clipped, and 0 gives an empty text.
    for (int i = 0; i < count && i < pieces.Count(); ++i) {
        if (i > 0)
            text += L'\\';
        text += pieces[i];
    }
    return text;
}

// A small black triangle pointing down, its top left at (x, y).
void DrawDownTriangle(HDC hdc, int x, int y, int width, int height)
{
    // The corners are top left, top right and bottom middle. The region is freed once it has been
    // filled.
    POINT const points[3] = { { x, y }, { x + width, y }, { x + width / 2, y + height } };
    HRGN triangle = PolygonRegion(points, 3, kPolygonWinding);
    if (!triangle)
        return;
    FillRgn(hdc, triangle, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DeleteObject(triangle);
}

int TextWidth(HDC hdc, CWideString const& text)
{
    // The width in pixels of the text in the font selected into `hdc`. It is 0 if the call fails,
    // because `size` starts zeroed.
    SIZE size {};
    GetTextExtentPoint32(hdc, text.Ptr(), text.Length(), &size);
    return size.cx;
}

}

// `index` must lie in 0 to kSortKeyCount − 1, because the array is read directly.
PROPID CPathSortBar::SortKeyProperty(int index) { return kSortKeys[index].property; }

UINT CPathSortBar::SortKeyTitle(int index) { return kSortKeys[index].title; }

CObjectList<CWideString> CPathSortBar::PathLevels(CWideString const& pathText)
{
    // Level 0 is string 10001, followed by each leading part: "a\b" gives {string 10001, "a",
    // "a\b"}. Level i thus has i pieces, which is what LevelPath rebuilds.
    CObjectList<CWideString> levels;
    levels.Add(LoadResString(10001));
    CObjectList<CWideString> const pieces = Components(pathText);
    for (int count = 1; count <= pieces.Count(); ++count)
        levels.Add(Joined(pieces, count));
    return levels;
}

// Level 0 gives "\". Level 2 of "a\b\c" gives "\a\b".
CWideString CPathSortBar::LevelPath(CWideString const& pathText, int level)
{
    // Names are taken as they are (blanks at their ends included): they are
    // the host's names.
    return CWideString(L"\\") + Joined(Components(pathText), level);
}

void CPathSortBar::SetPane(HWND pane, int paneNumber)
{
    m_pane = pane;
    m_paneNumber = paneNumber;
}

void CPathSortBar::SetPathText(CWideString const& text)
{
    m_pathText = text;
    // Only a created window is cycled. Before creation the text is just stored and used at the
    // first paint.
    if (m_hWnd) {
        // Hidden and shown again, so that it repaints.
        ShowWindow(m_hWnd, SW_HIDE);
        ShowWindow(m_hWnd, SW_SHOW);
    }
}

Int32& CPathSortBar::SortSetting() const
{
    // The sort key and the direction live in the global settings, one pair per pane. Returning
    // references lets callers read and assign the settings directly.
    return m_paneNumber == 2 ? Settings().Folder.dwSecondID : Settings().Folder.dwFirstID;
}

Int32& CPathSortBar::AscendingSetting() const
{
    return m_paneNumber == 2 ? Settings().Folder.bSecondAsc : Settings().Folder.bFirstAsc;
}

void CPathSortBar::Repaint()
{
    // Invalidates without erasing and paints at once, so a changed button text is visible before
    // TrackPopupMenuEx blocks in the menu.
    InvalidateRect(m_hWnd, nullptr, FALSE);
    UpdateWindow(m_hWnd);
}

// Erasing is skipped because OnPaint fills the whole client area itself.
bool CPathSortBar::OnEraseBackground(HDC) { return true; }

bool CPathSortBar::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT paint {};
    HDC hdc = BeginPaint(m_hWnd, &paint);
    if (!hdc)
        return true;
    CSavedDc saved(hdc);
    RECT client {};
    GetClientRect(m_hWnd, &client);
    int const width = client.right;
    int const height = client.bottom;
    int const middle = width / 2;
    CTheme const& theme = CTheme::Instance();
    bool const lowResolution = IsLowResolution();

    // The area is filled white first and the face-coloured rounded rectangle is painted over it,
    // so the corners outside the rounding stay white. A flat line then marks the bottom edge.
    FillRect(hdc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH face = CreateSolidBrush(theme.FaceColour());
    if (HRGN shape = RoundRectRegion(0, 0, width, height, ScaleX(5), ScaleY(5))) {
        FillRgn(hdc, shape, face);
        DeleteObject(shape);
    }
    DeleteObject(face);
    RECT line = client;
    DrawEdge(hdc, &line, BDR_SUNKENOUTER, BF_BOTTOM | BF_FLAT);

    SelectObject(hdc, theme.BoldFont());
    SetBkMode(hdc, OPAQUE);
    SetBkColor(hdc, theme.FaceColour());
    SetTextColor(hdc, RGB(0, 0, 0));

    // While the path menu is open the button shows string 30045. At the root it shows ".."
    // unchanged. Otherwise it shows the last name, with one trailing backslash dropped, so "\a\b\"
    // gives "b". A text with no backslash, or one shorter than two characters, is shown whole.
    if (m_pathMenuOpen) {
        m_pathButtonText = LoadResString(30045);
    } else if (m_pathText == kRootText) {
        m_pathButtonText = m_pathText;
    } else {
        CWideString text = m_pathText;
        if (!text.IsEmpty() && text.Back() == L'\\')
            text = text.Left(text.Length() - 1);
        int const slash = text.ReverseFind(L'\\');
        m_pathButtonText = slash < 0 || text.Length() < 2 ? m_pathText : text.Mid(slash + 1);
    }
    // While the sort menu is open the button shows string 20062. Otherwise it shows the title of
    // the key that matches the pane's setting, or nothing when no key matches.
    m_sortButtonText = m_sortMenuOpen ? LoadResString(20062) : CWideString();
    if (!m_sortMenuOpen) {
        for (int i = 0; i < kSortKeyCount; ++i) {
            if (static_cast<Int32>(kSortKeys[i].property) == SortSetting())
                m_sortButtonText = LoadResString(kSortKeys[i].title);
        }
    }

    // Sizes are in pixels, smaller on low-resolution screens. The triangles are centred
    // vertically.
    int const iconSize = lowResolution ? 16 : 22;
    int const triangleWidth = lowResolution ? 8 : 16;
    int const triangleHeight = lowResolution ? 4 : 8;
    int const triangleTop = (height - triangleHeight) / 2;

    // The path button: the folder's icon, its name and the triangle.
    SHFILEINFO info {};
    // The icon comes from the path text alone, because SHGFI_USEFILEATTRIBUTES does not consult
    // the disk. A dot anywhere in the text makes it count as a file, otherwise as a folder.
    DWORD const attributes = m_pathText.Find(L'.') >= 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DIRECTORY;
    std::uintptr_t const icons = SHGetFileInfo(m_pathText.Ptr(), attributes, &info, sizeof info,
                                               SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    // The return value here is the system image list. When it is zero, no icon is drawn.
    if (icons)
        ImageList_Draw(reinterpret_cast<HIMAGELIST>(icons), info.iIcon, hdc, ScaleX(2), (height - iconSize) / 2,
                       ILD_TRANSPARENT);
    int const pathLeft = ScaleX(4) + iconSize;
    int const pathWidth = TextWidth(hdc, m_pathButtonText);
    // The path text may take at most the left half, and a longer text ends in an ellipsis. For
    // example, with a width of 240, a left edge of 26 and a text 200 wide, the right edge is
    // min(120, 250) = 120.
    int const pathRight = std::min(middle, pathLeft + pathWidth + ScaleX(24));
    RECT pathText { pathLeft, 0, std::max(pathLeft, pathRight), height };
    DrawText(hdc, m_pathButtonText.Ptr(), m_pathButtonText.Length(), &pathText,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The triangle follows the text's visible end, not its full width. The tap rectangle reaches
    // ScaleX(20) past that end so that it covers the triangle.
    int const pathEnd = std::min(pathLeft + pathWidth, pathText.right);
    DrawDownTriangle(hdc, pathEnd + ScaleX(2), triangleTop, triangleWidth, triangleHeight);
    m_pathButton = RECT { ScaleX(2), 0, pathEnd + ScaleX(20), height };

    // The sort button: its text right-aligned before the triangle.
    int const sortWidth = TextWidth(hdc, m_sortButtonText);
    // The sort text is right-aligned, ends ScaleX(20) before the edge to leave room for the
    // triangle, and never starts left of the middle. Its tap rectangle runs to the right edge.
    int const sortLeft = std::max(middle, width - ScaleX(24) - sortWidth);
    RECT sortText { sortLeft, 0, std::max(sortLeft, width - ScaleX(20)), height };
    DrawText(hdc, m_sortButtonText.Ptr(), m_sortButtonText.Length(), &sortText,
             DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    DrawDownTriangle(hdc, sortText.right + ScaleX(2), triangleTop, triangleWidth, triangleHeight);
    m_sortButton = RECT { sortLeft, 0, width, height };

    EndPaint(m_hWnd, &paint);
    return true;
}

bool CPathSortBar::OnMouse(UINT message, WPARAM, LPARAM lParam)
{
    // Only a left-button press is handled, and at the root it is swallowed. The rectangles are
    // those of the last paint and start empty. The sort button is tested first, so it wins where
    // the two overlap.
    if (message != WM_LBUTTONDOWN)
        return false;
    if (m_pathText == kRootText)
        return true;
    POINT const point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    if (PtInRect(&m_sortButton, point))
        OpenSortMenu();
    else if (PtInRect(&m_pathButton, point))
        OpenPathMenu();
    return true;
}

void CPathSortBar::OpenSortMenu()
{
    // The flag changes the button's text, and Repaint shows it before the modal menu. After the
    // menu closes, the flag is cleared and the bar repainted.
    m_sortMenuOpen = true;
    Repaint();
    if (HMENU menu = CreatePopupMenu()) {
        int current = -1;
        for (int i = 0; i < kSortKeyCount; ++i) {
            AppendMenu(menu, MF_STRING, kFirstSortKeyCommand + static_cast<UINT>(i),
                       LoadResString(kSortKeys[i].title).Ptr());
            if (static_cast<Int32>(kSortKeys[i].property) == SortSetting())
                current = i;
        }
        // The entry whose property equals the setting is checked. If no key matches, no entry is
        // checked.
        if (current >= 0)
            CheckMenuRadioItem(menu, kFirstSortKeyCommand, kFirstSortKeyCommand + kSortKeyCount - 1,
                               kFirstSortKeyCommand + static_cast<UINT>(current), MF_BYCOMMAND);
        RECT client {};
        GetClientRect(m_hWnd, &client);
        POINT point { m_sortButton.left, client.bottom };
        ClientToScreen(m_hWnd, &point);
        // The menu drops from the bar's bottom edge at the sort button's left. A chosen entry's
        // command goes to this bar's window and is handled in OnCommand.
        TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN, point.x, point.y, m_hWnd, nullptr);
        DestroyMenu(menu);
    }
    m_sortMenuOpen = false;
    Repaint();
}

void CPathSortBar::OpenPathMenu()
{
    m_pathMenuOpen = true;
    Repaint();
    // The levels are kept in m_levels because OnCommand checks the chosen id against their count.
    m_levels = PathLevels(m_pathText);
    if (HMENU menu = CreatePopupMenu()) {
        for (int level = 0; level < m_levels.Count(); ++level)
            AppendMenu(menu, MF_STRING, kFirstPathLevelCommand + static_cast<UINT>(level), m_levels[level].Ptr());
        // The deepest level, the current folder, is always the one checked. PathLevels always
        // returns at least level 0, so `last` is a valid command.
        UINT const last = kFirstPathLevelCommand + static_cast<UINT>(m_levels.Count() - 1);
        CheckMenuRadioItem(menu, kFirstPathLevelCommand, last, last, MF_BYCOMMAND);
        RECT client {};
        GetClientRect(m_hWnd, &client);
        POINT point { 0, client.bottom };
        ClientToScreen(m_hWnd, &point);
        TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN, point.x, point.y, m_hWnd, nullptr);
        DestroyMenu(menu);
    }
    m_pathMenuOpen = false;
    Repaint();
}

bool CPathSortBar::OnCommand(WORD, WORD id, HWND)
{
    if (id >= kFirstSortKeyCommand && id < kFirstSortKeyCommand + kSortKeyCount) {
        // The chosen key's property is stored, and the direction flips on every choice, even of
        // the same key. wParam 1 tells the pane to sort again.
        SortSetting() = static_cast<Int32>(kSortKeys[id - kFirstSortKeyCommand].property);
        AscendingSetting() = AscendingSetting() ? 0 : 1;
        if (m_pane)
            SendMessage(m_pane, kPaneSortOrPath, 1, 0);
        Repaint();
        return true;
    }
    if (id >= kFirstPathLevelCommand && id < kFirstPathLevelCommand + static_cast<UINT>(m_levels.Count())) {
        // The level becomes a path through LevelPath and is sent with wParam 0. lParam points into
        // `path`, which outlives the call because SendMessage returns only after the pane has
        // handled the message.
        CWideString const path = LevelPath(m_pathText, static_cast<int>(id - kFirstPathLevelCommand));
        if (m_pane)
            SendMessage(m_pane, kPaneSortOrPath, 0, reinterpret_cast<LPARAM>(path.Ptr()));
        return true;
    }
    return false;
}
