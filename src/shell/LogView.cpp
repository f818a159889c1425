// CLogView: lines, row breaking, painting and scrolling.
#include "shell/LogView.h"

#include "platform/gui/WinGdi.h"
#include "resources/StringTable.h"
#include "shell/LogFile.h"
#include "shell/Scaling.h"
#include "shell/Settings.h"
#include "shell/Theme.h"

#include <algorithm>

namespace {

// Also used as the text background, so opaque rows match the filled client area.
constexpr COLORREF kBackground = RGB(255, 255, 255);

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

}

// Any level outside 1–4 is drawn black.
COLORREF CLogView::LevelColour(int level)
{
    switch (level) {
    case 1: return RGB(0, 0, 127);
    case 2: return RGB(255, 0, 0);
    case 3: return RGB(192, 192, 192);
    case 4: return RGB(0, 0, 255);
    default: return RGB(0, 0, 0);
    }
}

// Trace "ab cd ef" with limit 5: spaces at 2 and 5. At i = 5 the row would be 6 characters, so it
// ends at the space at 5 and the next row starts at 6, giving starts [0, 6]. "abcdefgh" with limit
// 3 has no space and stays [0].
std::vector<int> CLogView::BreakIntoRows(std::wstring const& text, int limit)
{
    std::vector<int> starts { 0 };
    int const length = static_cast<int>(text.size());
    // A limit below 1 is treated as 1.
    limit = std::max(limit, 1);
    int rowStart = 0;
    int lastSpace = -1;
    for (int i = 0; i < length; ++i) {
        if (text[i] == L' ')
            lastSpace = i;
        if (i - rowStart + 1 <= limit)
            continue;
        // With no space in the current row, the row keeps growing until a space appears and breaks
        // there.
        if (lastSpace >= rowStart) {
            // The row ends at that space; the next one starts after it.
            rowStart = lastSpace + 1;
            starts.push_back(rowStart);
            lastSpace = -1;
            // Characters already walked past the space belong to the new row.
            for (int j = rowStart; j <= i; ++j) {
                if (text[j] == L' ')
                    lastSpace = j;
            }
        }
    }
    return starts;
}

void CLogView::Initialise()
{
    // The banner is split at each CR or LF. The empty piece between CR and LF is dropped after
    // trimming.
    std::wstring const banner = LoadResString(3).Ptr();
    std::size_t start = 0;
    // Using <= lets the piece after the last break be handled; start then moves past the end.
    while (start <= banner.size()) {
        std::size_t end = banner.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos)
            end = banner.size();
        std::wstring line = banner.substr(start, end - start);
        start = end + 1;
        auto first = std::find_if_not(line.begin(), line.end(), IsBlank);
        auto last = std::find_if_not(line.rbegin(), line.rend(), IsBlank).base();
        line = first < last ? std::wstring(first, last) : std::wstring();
        if (line.empty())
            continue;
        // A lone "." adds a blank line, and a leading "*" makes a level-1 line without the star.
        if (line == L".")
            AddLine(0, L"");
        else if (line[0] == L'*')
            AddLine(1, line.substr(1));
        else
            AddLine(0, line);
    }
}

void CLogView::Offer(int level, std::wstring const& text)
{
    CSettings const& settings = Settings();
    // Level 1 is always shown. Every other level needs bShow, and level 3 also needs Debug.
    bool const shown = level == 1 || (settings.Log.bShow == 1 && (level != 3 || settings.Log.Debug == 1));
    if (!shown)
        return;
    AddLine(level, settings.Log.bShowTimeStamp == 1 ? LogTimeStamp() + text : text);
}

void CLogView::AddLine(int level, std::wstring text)
{
    {
        std::lock_guard lock(m_lock);
        // At 1024 lines the 64 oldest are removed before the add, leaving 961. m_relayout makes
        // the next paint re-break every line and recount rows.
        if (m_lines.size() >= kMaxLines) {
            m_lines.erase(m_lines.begin(), m_lines.begin() + kLinesDroppedWhenFull);
            m_relayout = true;
        }
        // Empty rowStarts makes the next paint break this line.
        m_lines.push_back(CLine { std::move(text), level, {} });
    }
    // Invalidated outside the lock. Lines added before the window exists are kept and painted
    // later.
    if (HWND hwnd = m_hWnd)
        InvalidateRect(hwnd, nullptr, FALSE);
}

std::vector<CLogView::CLine> CLogView::Lines() const
{
    std::lock_guard lock(m_lock);
    return m_lines;
}

int CLogView::FirstVisibleRow() const
{
    std::lock_guard lock(m_lock);
    return m_firstVisibleRow;
}

int CLogView::TotalRows() const
{
    std::lock_guard lock(m_lock);
    return m_totalRows;
}

bool CLogView::OnCreate(LPARAM, WPARAM)
{
    m_relayout = true;
    return true;
}

int CLogView::PageRows() const
{
    RECT client {};
    GetClientRect(m_hWnd, &client);
    // Uses the cell height from the last paint; the max guards against division by zero.
    return (client.bottom - client.top) / std::max(m_cellHeight, 1);
}

void CLogView::SetScrollBar(int page)
{
    SCROLLINFO info {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    {
        std::lock_guard lock(m_lock);
        info.nMin = 0;
        // A range of page + total − 1 with page size `page` makes the largest scroll position
        // total, matching m_firstVisibleRow's 0..total range. Position total shows the newest
        // rows.
        info.nMax = page + m_totalRows - 1;
        info.nPos = m_firstVisibleRow;
    }
    info.nPage = static_cast<UINT>(std::max(page, 0));
    SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
}

bool CLogView::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT paint {};
    HDC hdc = BeginPaint(m_hWnd, &paint);
    if (!hdc)
        return true;
    RECT client {};
    GetClientRect(m_hWnd, &client);
    HBRUSH white = CreateSolidBrush(kBackground);
    FillRect(hdc, &client, white);
    HGDIOBJ oldFont = SelectObject(hdc, CTheme::Instance().NormalFont());
    SIZE cell {};
    GetTextExtentPoint32(hdc, L"X", 1, &cell);
    m_cellWidth = std::max<int>(cell.cx, 1);
    m_cellHeight = std::max<int>(cell.cy, 1);
    int const width = client.right - client.left;
    int const height = client.bottom - client.top;
    // 1.25 times the number of "X" cells that fit. Width 240, ScaleX(8) 8 and cell 8 give 5·232/32
    // = 36 characters per row.
    int const limit = 5 * (width - ScaleX(8)) / (4 * m_cellWidth);

    bool laidOut = false;
    int page = 0;
    {
        std::lock_guard lock(m_lock);
        int const oldTotal = m_totalRows;
        int total = 0;
        for (auto& line : m_lines) {
            // Every line is re-broken on relayout; otherwise only lines not yet broken are.
            if (m_relayout || line.rowStarts.empty()) {
                line.rowStarts = BreakIntoRows(line.text, limit);
                laidOut = true;
            }
            total += static_cast<int>(line.rowStarts.size());
        }
        m_relayout = false;
        m_totalRows = total;
        // A view that was at the bottom (first ≥ old total) follows the new bottom, so new rows
        // come into sight. Both start at 0, so the view begins at the bottom.
        if (m_firstVisibleRow >= oldTotal)
            m_firstVisibleRow = total;
        m_firstVisibleRow = std::clamp(m_firstVisibleRow, 0, total);
        page = height / m_cellHeight;

        // Rows from the newest upwards; the newest row ends cy × (total − first)
        // below the client bottom.
        SetBkMode(hdc, OPAQUE);
        SetBkColor(hdc, kBackground);
        // Trace total 10, first 7, cell 16, bottom 320: the newest row ends at 368. The three
        // newest rows lie below the edge and fail the rowTop < client.bottom test; the row 7 from
        // the top ends at the bottom edge.
        int rowBottom = client.bottom + m_cellHeight * (total - m_firstVisibleRow);
        // Stops once the rows reach the top of the client area.
        for (auto line = m_lines.rbegin(); line != m_lines.rend() && rowBottom > client.top; ++line) {
            SetTextColor(hdc, LevelColour(line->level));
            auto const& starts = line->rowStarts;
            for (std::size_t row = starts.size(); row-- > 0 && rowBottom > client.top;) {
                int const rowTop = rowBottom - m_cellHeight;
                if (rowTop < client.bottom) {
                    int const from = starts[row];
                    int const to = row + 1 < starts.size() ? starts[row + 1] : static_cast<int>(line->text.size());
                    RECT rowRect { client.left, rowTop, client.right, rowBottom };
                    // Drawn 2 pixels from the left. ETO_OPAQUE fills the row rectangle with the
                    // background colour and ETO_CLIPPED clips text to it.
                    ExtTextOut(hdc, 2, rowTop, ETO_OPAQUE | ETO_CLIPPED, &rowRect, line->text.c_str() + from,
                               static_cast<UINT>(to - from), nullptr);
                }
                rowBottom = rowTop;
            }
        }
    }
    SelectObject(hdc, oldFont);
    DeleteObject(white);
    EndPaint(m_hWnd, &paint);
    // SetScrollBar takes m_lock itself, and std::mutex is not recursive, so it must run after the
    // lock is released. The extra invalidate paints again with the new layout.
    if (laidOut) {
        SetScrollBar(page);
        InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    return true;
}

bool CLogView::OnSize(UINT, int, int)
{
    {
        std::lock_guard lock(m_lock);
        // A new size changes the row limit, so every line must be re-broken.
        m_relayout = true;
    }
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return true;
}

bool CLogView::OnEraseBackground(HDC)
{
    // Nothing is erased here; the client area is invalidated and OnPaint fills the background.
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return true;
}

bool CLogView::OnVScroll(int code, int position, HWND)
{
    int const page = PageRows();
    {
        std::lock_guard lock(m_lock);
        int row = m_firstVisibleRow;
        switch (code) {
        case SB_LINEUP: row -= 1; break;
        case SB_LINEDOWN: row += 1; break;
        // A page moves page − 1 rows, so one row stays on screen.
        case SB_PAGEUP: row -= page - 1; break;
        case SB_PAGEDOWN: row += page - 1; break;
        case SB_TOP: row = 0; break;
        // total − 1 is one row above the largest position, total.
        case SB_BOTTOM: row = m_totalRows - 1; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: row = position; break;
        default: return false;
        }
        // Kept within 0..total, the range the scroll bar allows.
        m_firstVisibleRow = std::clamp(row, 0, m_totalRows);
    }
    SetScrollBar(page);
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return true;
}

bool CLogView::OnKeyDown(UINT virtualKey, LPARAM)
{
    // Up and Down scroll one row; other keys are not handled.
    if (virtualKey == VK_UP)
        return OnVScroll(SB_LINEUP, 0, nullptr);
    if (virtualKey == VK_DOWN)
        return OnVScroll(SB_LINEDOWN, 0, nullptr);
    return false;
}
