// The edit control: layout, drawing, input and messages.
#include "platform/gui/controls/Edit.h"

#include "platform/gui/Clipboard.h"
#include "platform/gui/SystemTheme.h"
#include "platform/gui/WinGdi.h"

#include <algorithm>
#include <cwctype>

namespace {

// Limits of a line edit and of a multi-line one when EM_LIMITTEXT(0) lifts
// the limit: as large as the messages can address.
constexpr std::size_t kDefaultLimit = 32767;
// Set by EM_LIMITTEXT when it passes 0.
constexpr std::size_t kLargestLimit = 0x7FFFFFFE;

// A memory context with a font selected, for measuring.
class CMeasure {
public:
    // Selects the font into a memory context tied to no window, so measuring works whether or not
    // the edit is being painted; the destructor puts the old object back before deleting the
    // context.
    explicit CMeasure(HFONT font)
        : m_hdc(CreateCompatibleDC(nullptr))
        , m_old(SelectObject(m_hdc, font))
    {
    }
    ~CMeasure()
    {
        SelectObject(m_hdc, m_old);
        DeleteDC(m_hdc);
    }
    CMeasure(const CMeasure&) = delete;
    CMeasure& operator=(const CMeasure&) = delete;

    // An empty run is 0 wide without a call to GDI.
    int Width(const wchar_t* text, std::size_t length) const
    {
        SIZE size {};
        if (length)
            GetTextExtentPoint32(m_hdc, text, static_cast<int>(length), &size);
        return size.cx;
    }
    // How many characters fit into the width.
    std::size_t Fit(const wchar_t* text, std::size_t length, int width) const
    {
        // GetTextExtentExPoint writes into fit how many leading characters lie within width; a
        // negative value is clamped to 0.
        int fit = 0;
        SIZE size {};
        GetTextExtentExPoint(m_hdc, text, static_cast<int>(length), width, &fit, nullptr, &size);
        return static_cast<std::size_t>(std::max(fit, 0));
    }
    int Height() const
    {
        TEXTMETRIC metrics {};
        GetTextMetrics(m_hdc, &metrics);
        return metrics.tmHeight;
    }

private:
    HDC m_hdc;
    HGDIOBJ m_old;
};

}

// ES_PASSWORD masks with '*' from the start. The window name becomes the initial text only when it
// is a string, not a resource ordinal.
CEdit::CEdit(HWND, const CREATESTRUCT& create)
{
    DWORD style = static_cast<DWORD>(create.style);
    if (style & ES_PASSWORD)
        m_passwordChar = L'*';
    m_buffer.SetLimit(kDefaultLimit);
    if (create.lpszName && !IS_INTRESOURCE(create.lpszName))
        m_buffer.SetText(create.lpszName);
}

bool CEdit::IsMultiline() const { return (Style() & ES_MULTILINE) != 0; }

bool CEdit::IsReadOnly() const { return (Style() & ES_READONLY) != 0; }

std::wstring CEdit::Shown() const
{
    // Only a single-line edit masks its text; the mask has exactly the buffer's length, so every
    // position in m_lines indexes the mask and the buffer alike.
    if (m_passwordChar && !IsMultiline())
        return std::wstring(m_buffer.Length(), m_passwordChar);
    return m_buffer.Text();
}

RECT CEdit::TextArea() const
{
    RECT client;
    GetClientRect(Window(), &client);
    int inset = CSystemTheme::Scale(2);
    // Two scaled pixels at each side and, for many lines, at the top; the right edge never falls
    // left of the left edge, so a very narrow window gives a zero-width area rather than a
    // reversed one.
    return RECT { client.left + inset, client.top + (IsMultiline() ? inset : 0), std::max<LONG>(client.left + inset, client.right - inset),
                  client.bottom };
}

void CEdit::Layout()
{
    CMeasure measure(Font());
    m_lineHeight = std::max(1, measure.Height());
    m_lines.clear();
    const std::wstring shown = Shown();
    // One line covers all the text; a single-line edit scrolls horizontally instead of wrapping.
    if (!IsMultiline()) {
        m_lines.push_back(Line { 0, shown.size() });
        return;
    }
    RECT area = TextArea();
    int width = std::max<int>(1, area.right - area.left);
    // Lines wrap unless ES_AUTOHSCROLL is set without WS_VSCROLL.
    bool wrap = !(Style() & ES_AUTOHSCROLL) || (Style() & WS_VSCROLL);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = shown.find(L'\n', start);
        std::size_t paragraphEnd = end == std::wstring::npos ? shown.size() : end;
        // A '\r' before the '\n' is left out of the line, so "ab\r\ncd" gives the lines {start 0,
        // length 2} and {start 4, length 2}.
        std::size_t textEnd = paragraphEnd > start && shown[paragraphEnd - 1] == L'\r' ? paragraphEnd - 1 : paragraphEnd;
        std::size_t at = start;
        while (wrap && textEnd - at > 0) {
            std::size_t fit = measure.Fit(shown.data() + at, textEnd - at, width);
            if (fit >= textEnd - at)
                break;
            // Cutting at least one character keeps the loop moving when even the first character
            // is wider than the line.
            std::size_t cut = at + std::max<std::size_t>(fit, 1);
            // Break after the last space that fits; a word longer than the
            // line is cut where the line ends.
            for (std::size_t k = cut; k > at + 1; --k) {
                // k stops above at + 1, so a space at the line's first character never makes an
                // empty line. Example: "hello world" where eight characters fit: fit is 8, the
                // space at index 5 gives cut 6, so the line is "hello " with its space and the
                // next starts at "world".
                if (shown[k - 1] == L' ') {
                    cut = k;
                    break;
                }
            }
            m_lines.push_back(Line { at, cut - at });
            at = cut;
        }
        // The last piece is pushed even when empty, so empty text or a trailing line break still
        // gives a line and m_lines is never empty after Layout.
        m_lines.push_back(Line { at, textEnd - at });
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
}

std::size_t CEdit::LineOf(std::size_t position) const
{
    // Searches from the end for the last line starting at or before position, so a position at a
    // wrap boundary belongs to the line that begins there.
    for (std::size_t i = m_lines.size(); i-- > 0;) {
        if (m_lines[i].m_start <= position)
            return i;
    }
    return 0;
}

int CEdit::LineHeight() const { return m_lineHeight; }

int CEdit::XOf(std::size_t position) const
{
    const Line& line = m_lines[LineOf(position)];
    std::wstring shown = Shown();
    // Positions past the line's visible text, such as inside a \r\n pair, measure as the end of
    // the line.
    std::size_t length = std::min(position, line.m_start + line.m_length) - line.m_start;
    return CMeasure(Font()).Width(shown.data() + line.m_start, length);
}

std::size_t CEdit::PositionAt(POINT client) const
{
    RECT area = TextArea();
    std::size_t lineIndex = 0;
    if (IsMultiline()) {
        int row = (client.y - area.top) / std::max(1, m_lineHeight);
        // The row is clamped to the lines that exist, so points above or below the text land on
        // the first or last line.
        lineIndex = static_cast<std::size_t>(std::clamp<long>(static_cast<long>(m_firstLine) + std::max(row, -1), 0,
                                                             static_cast<long>(m_lines.size()) - 1));
    }
    const Line& line = m_lines[lineIndex];
    std::wstring shown = Shown();
    // A single line adds the horizontal scroll so x is measured from the start of the text.
    int x = client.x - area.left + (IsMultiline() ? 0 : m_scrollX);
    CMeasure measure(Font());
    // The boundary nearest to the point.
    std::size_t best = line.m_start;
    int previous = 0;
    for (std::size_t i = 1; i <= line.m_length; ++i) {
        int width = measure.Width(shown.data() + line.m_start, i);
        // Stops at the first character whose midpoint lies right of x. Example, 6-pixel characters
        // and x = 8: at i = 1 the midpoint is 3, so best moves past it; at i = 2 it is 9, so the
        // loop stops with the caret after the first character.
        if (x < (previous + width) / 2)
            break;
        best = line.m_start + i;
        previous = width;
    }
    return best;
}

void CEdit::ScrollToCaret()
{
    RECT area = TextArea();
    std::size_t caret = m_buffer.Caret();
    if (IsMultiline()) {
        std::size_t line = LineOf(caret);
        // visible is the number of whole lines that fit, at least 1; the first line moves only as
        // far as needed to bring the caret's line into view.
        auto visible = static_cast<std::size_t>(std::max<int>(1, (area.bottom - area.top) / std::max(1, m_lineHeight)));
        if (line < m_firstLine)
            m_firstLine = line;
        else if (line >= m_firstLine + visible)
            m_firstLine = line - visible + 1;
        UpdateScrollBar();
        return;
    }
    int x = XOf(caret);
    int width = area.right - area.left;
    // Past the right edge the text scrolls so the caret sits two thirds across; left of the view
    // it sits one third across. Example, width 90 and caret x 200: m_scrollX becomes 140 and the
    // caret shows at 60.
    if (x - m_scrollX > width - 1)
        m_scrollX = x - width + width / 3;
    if (x < m_scrollX)
        m_scrollX = std::max(0, x - width / 3);
    m_scrollX = std::max(0, m_scrollX);
}

void CEdit::UpdateScrollBar()
{
    if (!IsMultiline() || !(Style() & WS_VSCROLL))
        return;
    RECT area = TextArea();
    // The range covers every line, the page is the whole lines that fit and the position is the
    // first visible line; SIF_DISABLENOSCROLL leaves the bar shown but disabled when all lines
    // fit.
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                      static_cast<int>(m_lines.size()) - 1,
                      static_cast<UINT>(std::max<int>(1, (area.bottom - area.top) / std::max(1, m_lineHeight))),
                      static_cast<int>(m_firstLine), 0 };
    SetScrollInfo(Window(), SB_VERT, &info, TRUE);
}

void CEdit::Changed()
{
    m_modified = true;
    // Layout must run before ScrollToCaret, which reads the new m_lines; EN_UPDATE goes out before
    // EN_CHANGE.
    Layout();
    ScrollToCaret();
    InvalidateRect(Window(), nullptr, FALSE);
    Notify(EN_UPDATE);
    Notify(EN_CHANGE);
}

void CEdit::Replace(const std::wstring& text, bool byUser)
{
    std::wstring insert = text;
    if (!IsMultiline()) {
        // One line keeps its first line of what is pasted.
        std::size_t end = insert.find_first_of(L"\r\n");
        if (end != std::wstring::npos)
            insert.resize(end);
    }
    // Case styles act on the inserted text only.
    if (Style() & ES_UPPERCASE)
        std::transform(insert.begin(), insert.end(), insert.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); });
    if (Style() & ES_LOWERCASE)
        std::transform(insert.begin(), insert.end(), insert.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
    // Nothing to insert and nothing to delete: no change and no notification.
    if (insert.empty() && !m_buffer.HasSelection())
        return;
    bool fitted = m_buffer.ReplaceSelection(insert) == CEditBuffer::Fit::Whole;
    Changed();
    // EN_MAXTEXT goes out only for user edits that the buffer could not take whole; EM_REPLACESEL
    // passes byUser false.
    if (!fitted && byUser)
        Notify(EN_MAXTEXT);
}

void CEdit::SetCaret(std::size_t position, bool extend)
{
    m_buffer.MoveCaret(position, extend);
    ScrollToCaret();
    InvalidateRect(Window(), nullptr, FALSE);
}

void CEdit::Copy()
{
    // A password is never handed out through the clipboard.
    if (m_passwordChar || !m_buffer.HasSelection())
        return;
    std::wstring text = m_buffer.SelectedText();
    CClipboard::SetText(text);
}

void CEdit::Paste()
{
    if (IsReadOnly())
        return;
    std::wstring text = CClipboard::Text();
    // ES_NUMBER drops every non-digit from pasted text; Replace then keeps only the first line for
    // a single-line edit.
    if (Style() & ES_NUMBER)
        text.erase(std::remove_if(text.begin(), text.end(), [](wchar_t c) { return c < L'0' || c > L'9'; }), text.end());
    Replace(text, true);
}

void CEdit::OnChar(wchar_t character)
{
    // WM_CHAR delivers Ctrl+letter as control characters; the ones handled here act and never
    // insert text.
    switch (character) {
    case 0x01: // Ctrl+A
        m_buffer.Select(0, m_buffer.Length());
        InvalidateRect(Window(), nullptr, FALSE);
        return;
    case 0x03: // Ctrl+C
        Copy();
        return;
    case 0x16: // Ctrl+V
        Paste();
        return;
    case 0x18: // Ctrl+X
        if (!IsReadOnly() && !m_passwordChar && m_buffer.HasSelection()) {
            Copy();
            Replace(L"", true);
        }
        return;
    case 0x1A: // Ctrl+Z
        if (!IsReadOnly() && m_buffer.CanUndo()) {
            m_buffer.Undo();
            Changed();
        }
        return;
    case L'\b':
        if (IsReadOnly())
            return;
        // Without a selection the character before the caret is selected and then deleted by
        // Replace; at position 0 with no selection, Replace finds nothing to do.
        if (!m_buffer.HasSelection() && m_buffer.Caret() > 0) {
            std::size_t caret = m_buffer.Caret();
            // A line break goes as a whole.
            std::size_t back = caret >= 2 && m_buffer.Text()[caret - 1] == L'\n' && m_buffer.Text()[caret - 2] == L'\r' ? 2 : 1;
            m_buffer.Select(caret - back, caret);
        }
        Replace(L"", true);
        return;
    case L'\r':
        // Enter inserts a line break only in a multi-line edit; in a single line it does nothing.
        if (IsMultiline() && !IsReadOnly())
            Replace(L"\r\n", true);
        return;
    default:
        break;
    }
    // Every other control character, Tab included, is dropped, as is any typing in a read-only
    // edit.
    if (character < 0x20 || IsReadOnly())
        return;
    if ((Style() & ES_NUMBER) && (character < L'0' || character > L'9'))
        return;
    Replace(std::wstring(1, character), true);
}

void CEdit::OnKeyDown(UINT key)
{
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    std::size_t caret = m_buffer.Caret();
    // line is the caret's display line, which Home and End use, so they go to the start or end of
    // a wrapped line rather than of its paragraph.
    const Line& line = m_lines[LineOf(caret)];
    // Any key but Up and Down forgets the remembered column, so a run of Up and Down keeps the
    // caret near the column where it started.
    if (key != VK_UP && key != VK_DOWN)
        m_goalX = -1;
    switch (key) {
    case VK_LEFT:
        if (m_buffer.HasSelection() && !shift)
            SetCaret(m_buffer.SelectionStart(), false);
        else if (caret > 0) {
            std::size_t to = control ? m_buffer.PreviousWord(caret) : caret - 1;
            // Moving left onto a '\n' that follows '\r' steps over both, so the caret never sits
            // between them: from 4 in "ab\r\ncd" it goes to 2.
            if (!control && to > 0 && m_buffer.Text()[to] == L'\n' && m_buffer.Text()[to - 1] == L'\r')
                --to;
            SetCaret(to, shift);
        }
        break;
    case VK_RIGHT:
        if (m_buffer.HasSelection() && !shift)
            SetCaret(m_buffer.SelectionEnd(), false);
        else if (caret < m_buffer.Length()) {
            std::size_t to = control ? m_buffer.NextWord(caret) : caret + 1;
            // Likewise, moving right from a '\r' skips its '\n'.
            if (!control && m_buffer.Text()[caret] == L'\r' && to < m_buffer.Length() && m_buffer.Text()[to] == L'\n')
                ++to;
            SetCaret(to, shift);
        }
        break;
    case VK_HOME:
        SetCaret(control ? 0 : line.m_start, shift);
        break;
    case VK_END:
        SetCaret(control ? m_buffer.Length() : line.m_start + line.m_length, shift);
        break;
    case VK_UP:
    case VK_DOWN: {
        if (!IsMultiline())
            break;
        std::size_t index = LineOf(caret);
        if ((key == VK_UP && index == 0) || (key == VK_DOWN && index + 1 >= m_lines.size()))
            break;
        if (m_goalX < 0)
            m_goalX = XOf(caret);
        std::size_t target = key == VK_UP ? index - 1 : index + 1;
        RECT area = TextArea();
        // The point lies on the target line's row, relative to the first visible line, at the
        // remembered x; PositionAt turns it back into the nearest position.
        POINT point { area.left + m_goalX,
                      area.top + static_cast<LONG>((static_cast<long>(target) - static_cast<long>(m_firstLine)) * m_lineHeight) };
        SetCaret(PositionAt(point), shift);
        break;
    }
    case VK_DELETE:
        if (IsReadOnly())
            break;
        if (!m_buffer.HasSelection() && caret < m_buffer.Length()) {
            // Without a selection Delete removes one character, or both characters of a \r\n pair
            // when the caret is on the '\r'; with Shift they are copied first, making it a cut.
            std::size_t ahead = m_buffer.Text()[caret] == L'\r' && caret + 1 < m_buffer.Length() ? 2 : 1;
            m_buffer.Select(caret, caret + ahead);
        }
        if (shift)
            Copy();
        Replace(L"", true);
        break;
    case VK_INSERT:
        // Shift+Insert pastes and Ctrl+Insert copies.
        if (shift)
            Paste();
        else if (control)
            Copy();
        break;
    default:
        break;
    }
}

void CEdit::Paint(HDC hdc, const RECT& client)
{
    HWND hwnd = Window();
    {
        bool enabled = IsWindowEnabled(hwnd) != FALSE;
        // Read-only and disabled edits ask the parent with WM_CTLCOLORSTATIC, others with
        // WM_CTLCOLOREDIT; a disabled edit's gray ink is set afterwards, so the parent's colour
        // does not override it.
        FillRect(hdc, &client, ParentBrush(hdc, (IsReadOnly() || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT));
        if (!enabled)
            SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        // ink is kept to restore the normal colour after each highlighted run.
        COLORREF ink = GetTextColor(hdc);
        SelectObject(hdc, Font());
        SetBkMode(hdc, TRANSPARENT);
        RECT area = TextArea();
        // Clipping keeps text and caret inside the insets.
        IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
        std::wstring shown = Shown();
        bool focused = GetFocus() == hwnd;
        // The selection shows only while the edit has the focus, unless ES_NOHIDESEL is set.
        bool showSelection = m_buffer.HasSelection() && (focused || (Style() & ES_NOHIDESEL));
        std::size_t selectionStart = m_buffer.SelectionStart();
        std::size_t selectionEnd = m_buffer.SelectionEnd();
        // A single line is centred vertically; many lines start at the area's top, scrolled by
        // m_firstLine.
        int top = IsMultiline() ? area.top : area.top + (area.bottom - area.top - m_lineHeight) / 2;
        int left = area.left - (IsMultiline() ? 0 : m_scrollX);
        CMeasure measure(Font());
        for (std::size_t i = IsMultiline() ? m_firstLine : 0; i < m_lines.size(); ++i) {
            int y = top + static_cast<int>(i - (IsMultiline() ? m_firstLine : 0)) * m_lineHeight;
            if (y >= area.bottom)
                break;
            const Line& line = m_lines[i];
            const wchar_t* text = shown.data() + line.m_start;
            // Each line is drawn whole, then its selected part is filled with the highlight and
            // drawn again over it in the highlight text colour.
            TextOut(hdc, left, y, text, static_cast<int>(line.m_length));
            if (showSelection) {
                std::size_t from = std::max(selectionStart, line.m_start);
                std::size_t to = std::min(selectionEnd, line.m_start + line.m_length);
                if (from < to) {
                    int x0 = left + measure.Width(text, from - line.m_start);
                    int x1 = left + measure.Width(text, to - line.m_start);
                    RECT selected { x0, y, x1, y + m_lineHeight };
                    FillRect(hdc, &selected, GetSysColorBrush(COLOR_HIGHLIGHT));
                    SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                    TextOut(hdc, x0, y, shown.data() + from, static_cast<int>(to - from));
                    SetTextColor(hdc, ink);
                }
            }
        }
        // The caret is a filled bar painted here, shown only while the edit has the focus.
        if (focused) {
            std::size_t caretLine = LineOf(m_buffer.Caret());
            int y = top + (IsMultiline() ? static_cast<int>(caretLine) - static_cast<int>(m_firstLine) : 0) * m_lineHeight;
            int x = left + XOf(m_buffer.Caret());
            RECT caret { x, y, x + std::max(1, CSystemTheme::Scale(1)), y + m_lineHeight };
            FillRect(hdc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    }
}

void CEdit::OnVScroll(WORD code)
{
    RECT area = TextArea();
    auto page = static_cast<std::size_t>(std::max<int>(1, (area.bottom - area.top) / std::max(1, m_lineHeight)));
    // last is the first line of the final full page, so scrolling never leaves space below the
    // text. Example, 10 lines and a page of 4: last is 6, and PAGEDOWN from 5 gives 9, clamped to
    // 6.
    std::size_t last = m_lines.size() > page ? m_lines.size() - page : 0;
    std::size_t first = m_firstLine;
    switch (code) {
    case SB_LINEUP:
        first = first > 0 ? first - 1 : 0;
        break;
    case SB_LINEDOWN:
        first = first + 1;
        break;
    case SB_PAGEUP:
        first = first > page ? first - page : 0;
        break;
    case SB_PAGEDOWN:
        first += page;
        break;
    case SB_TOP:
        first = 0;
        break;
    case SB_BOTTOM:
        first = last;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info { sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0 };
        GetScrollInfo(Window(), SB_VERT, &info);
        // The thumb's track position becomes the first line; negative values become 0.
        first = static_cast<std::size_t>(std::max(0, info.nTrackPos));
        break;
    }
    default:
        // Other codes change nothing and do not repaint.
        return;
    }
    m_firstLine = std::min(first, last);
    UpdateScrollBar();
    InvalidateRect(Window(), nullptr, FALSE);
}

LRESULT CEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = Window();
    switch (message) {
    case WM_CREATE:
        // Splits the text set in the constructor into lines.
        Layout();
        return 0;
    case WM_SIZE:
        // A new size changes the wrap width, so lines, scroll position and scroll bar are all
        // recomputed.
        Layout();
        ScrollToCaret();
        UpdateScrollBar();
        return 0;
    case WM_PAINT:
        PaintWith([this](HDC hdc, const RECT& client) { Paint(hdc, client); });
        return 0;
    case WM_SETTEXT:
        // Text goes straight into the buffer, not through Replace, and the view returns to the
        // start. Changed sets the modified flag and notifies; the flag is then cleared, so text
        // set this way does not count as a user change.
        m_buffer.SetText(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
        m_scrollX = 0;
        m_firstLine = 0;
        Changed();
        m_modified = false;
        return TRUE;
    case WM_GETTEXT: {
        // wParam is the capacity including the terminator; the count returned excludes it, and a
        // null buffer or zero capacity returns 0.
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        std::size_t count = std::min(m_buffer.Length(), static_cast<std::size_t>(wParam - 1));
        std::copy_n(m_buffer.Text().data(), count, buffer);
        buffer[count] = 0;
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(m_buffer.Length());
    case WM_SETFONT:
        // CommonMessage stores the font; Layout then re-measures the line height and the wrapping.
        CommonMessage(message, wParam, lParam);
        Layout();
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // Many lines take Enter (with ES_WANTRETURN) but never Tab or Escape.
        if (IsMultiline() && (Style() & ES_WANTRETURN)) {
            const auto* msg = reinterpret_cast<const MSG*>(lParam);
            if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
                code |= DLGC_WANTALLKEYS;
        }
        return code;
    }
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        m_selecting = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(EN_KILLFOCUS);
        return 0;
    case WM_CHAR:
        OnChar(static_cast<wchar_t>(wParam));
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONDOWN: {
        // The focus comes first, so the caret and selection paint as focused.
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        SetCaret(PositionAt(point), (wParam & MK_SHIFT) != 0);
        m_selecting = true;
        // Capture keeps mouse moves arriving while dragging outside the window; m_selecting ends
        // at button up or on focus loss.
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_selecting) {
            POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
            SetCaret(PositionAt(point), true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_selecting) {
            m_selecting = false;
            ReleaseCapture();
        }
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam));
        return 0;
    case EM_GETSEL: {
        auto start = static_cast<DWORD>(m_buffer.SelectionStart());
        auto end = static_cast<DWORD>(m_buffer.SelectionEnd());
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = start;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = end;
        // The pointers get the full positions; the return value packs both, each clamped to
        // 0xFFFF.
        return static_cast<LRESULT>(MAKELONG(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF)));
    }
    case EM_SETSEL: {
        // Both are read as int, so a -1 sent through WPARAM compares as negative; a negative end
        // means the end of the text, so EM_SETSEL(0, -1) selects everything.
        auto start = static_cast<long long>(static_cast<int>(wParam));
        auto end = static_cast<long long>(static_cast<int>(lParam));
        if (start < 0) {
            // -1: no selection, the caret stays.
            m_buffer.Select(m_buffer.Caret(), m_buffer.Caret());
        } else {
            std::size_t last = m_buffer.Length();
            m_buffer.Select(static_cast<std::size_t>(start), end < 0 ? last : static_cast<std::size_t>(end));
        }
        ScrollToCaret();
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case EM_REPLACESEL:
        if (lParam)
            Replace(reinterpret_cast<LPCWSTR>(lParam), false);
        return 0;
    case EM_LIMITTEXT:
        m_buffer.SetLimit(wParam ? static_cast<std::size_t>(wParam) : kLargestLimit);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(m_buffer.Limit());
    case EM_SETPASSWORDCHAR:
        // ES_PASSWORD follows the character, 0 removing it; Layout runs again because the shown
        // text changes.
        m_passwordChar = static_cast<wchar_t>(wParam);
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(m_passwordChar ? (Style() | ES_PASSWORD) : (Style() & ~ES_PASSWORD)));
        Layout();
        ScrollToCaret();
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case EM_GETPASSWORDCHAR:
        return static_cast<LRESULT>(m_passwordChar);
    case EM_SETREADONLY:
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (Style() | ES_READONLY) : (Style() & ~ES_READONLY)));
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case EM_GETMODIFY:
        return m_modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        m_modified = wParam != 0;
        return 0;
    case EM_CANUNDO:
        return m_buffer.CanUndo() ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
        if (!m_buffer.CanUndo())
            return FALSE;
        m_buffer.Undo();
        Changed();
        return TRUE;
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(std::max<std::size_t>(1, m_lines.size()));
    case EM_LINEINDEX: {
        auto index = static_cast<long long>(static_cast<int>(wParam));
        // A negative line means the caret's line; a line past the last returns -1.
        std::size_t line = index < 0 ? LineOf(m_buffer.Caret()) : static_cast<std::size_t>(index);
        return line < m_lines.size() ? static_cast<LRESULT>(m_lines[line].m_start) : -1;
    }
    case EM_LINEFROMCHAR: {
        auto index = static_cast<long long>(static_cast<int>(wParam));
        return static_cast<LRESULT>(LineOf(index < 0 ? m_buffer.Caret() : static_cast<std::size_t>(index)));
    }
    case EM_LINELENGTH: {
        auto index = static_cast<long long>(static_cast<int>(wParam));
        // wParam is a character index: the result is the length of the line holding it, without
        // its line break.
        return static_cast<LRESULT>(m_lines[LineOf(index < 0 ? m_buffer.Caret() : static_cast<std::size_t>(index))].m_length);
    }
    case EM_GETLINE: {
        if (wParam >= m_lines.size() || !lParam)
            return 0;
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        // The first WORD of the buffer gives its size, as on Windows.
        std::size_t room = *reinterpret_cast<const WORD*>(buffer);
        const Line& line = m_lines[wParam];
        // Copies at most room characters and adds no terminator.
        std::size_t count = std::min(room, line.m_length);
        std::copy_n(m_buffer.Text().data() + line.m_start, count, buffer);
        return static_cast<LRESULT>(count);
    }
    case EM_GETFIRSTVISIBLELINE:
        return static_cast<LRESULT>(IsMultiline() ? m_firstLine : 0);
    case EM_SCROLLCARET:
        ScrollToCaret();
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case WM_COPY:
        Copy();
        return 0;
    case WM_CUT:
        // As with Ctrl+X, nothing is cut from a password or read-only edit.
        if (!IsReadOnly() && !m_passwordChar && m_buffer.HasSelection()) {
            Copy();
            Replace(L"", false);
        }
        return 0;
    case WM_PASTE:
        Paste();
        return 0;
    case WM_CLEAR:
        // Deletes the selection without touching the clipboard.
        if (!IsReadOnly() && m_buffer.HasSelection())
            Replace(L"", false);
        return 0;
    default:
        // WM_ENABLE, WM_GETFONT and WM_ERASEBKGND reach the shared handler here; WM_SETTEXT and
        // WM_SETFONT were handled above.
        if (auto result = CommonMessage(message, wParam, lParam))
            return *result;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}
