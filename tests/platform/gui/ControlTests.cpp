// The standard controls in the control gallery, driven through the UI test
// kit as a user does (taps, keys, typed text) and as the program's dialogs do
// (messages): edits with their selection, clipboard, limit and password
// mask, the multi-line edit and its scroll bar, the progress bar and labels.
#include "platform/gui/Clipboard.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/demo/ControlGallery.h"
#include "support/UiTestKit.h"

#include <gtest/gtest.h>

namespace {

using Gallery = CControlGallery;

// The screen's pixels inside a window.
std::vector<Pixel> PixelsOf(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    CSurface screen = CopyScreen();
    RECT bounds = screen.Bounds();
    // Clipping to the screen bounds keeps At from being asked for pixels off the screen when the
    // window extends past an edge.
    IntersectRect(&rect, &rect, &bounds);
    std::vector<Pixel> pixels;
    // The pixels are stored row by row, so two captures compare equal only if the window has the
    // same size and every pixel matches.
    for (LONG y = rect.top; y < rect.bottom; ++y)
        for (LONG x = rect.left; x < rect.right; ++x)
            pixels.push_back(screen.At(x, y));
    return pixels;
}

int CountColor(HWND window, COLORREF color)
{
    int count = 0;
    // Each pixel is converted to a COLORREF first, so callers can compare against GetSysColor
    // values directly.
    for (Pixel pixel : PixelsOf(window))
        count += ColorFromPixel(pixel) == color ? 1 : 0;
    return count;
}

// The first and last column of a window where anything but the background is drawn.
std::pair<int, int> InkColumns(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    CSurface screen = CopyScreen();
    RECT bounds = screen.Bounds();
    IntersectRect(&rect, &rect, &bounds);
    // The top-left pixel is taken as the background colour, so that corner must not be inked.
    Pixel background = screen.At(rect.left, rect.top);
    int first = -1;
    int last = -1;
    // Each column is scanned downwards only until its first inked pixel. The results are offsets
    // from the window's left edge, and stay -1 and -1 if nothing differs from the background.
    for (LONG x = rect.left; x < rect.right; ++x) {
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            if (screen.At(x, y) != background) {
                if (first < 0)
                    first = x - rect.left;
                last = x - rect.left;
                break;
            }
        }
    }
    return { first, last };
}

// The first and last row of a window where anything but the background is drawn.
std::pair<int, int> InkRows(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    CSurface screen = CopyScreen();
    // The same top-left background rule as InkColumns. The results are row offsets from the
    // window's top edge, or -1 and -1 when nothing is inked.
    Pixel background = screen.At(rect.left, rect.top);
    int first = -1;
    int last = -1;
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        for (LONG x = rect.left; x < rect.right; ++x) {
            if (screen.At(x, y) != background) {
                if (first < 0)
                    first = y - rect.top;
                last = y - rect.top;
                break;
            }
        }
    }
    return { first, last };
}

std::pair<DWORD, DWORD> Selection(HWND edit)
{
    DWORD start = 0;
    DWORD end = 0;
    // EM_GETSEL writes the start and the end, which is exclusive, in characters through the two
    // pointers.
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return { start, end };
}

int CountNotifications(const Gallery& gallery, int id, WORD code)
{
    int count = 0;
    // The gallery's record grows for the whole test, so callers compare against a count they took
    // earlier rather than against zero.
    for (auto [from, what] : gallery.Notifications())
        count += from == id && what == code ? 1 : 0;
    return count;
}

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Gallery::Register();
        // The gallery object is handed to its dialog procedure as the dialog's creation parameter.
        // Only after that does Dialog() return the window.
        m_kit.StartDialog(MAKEINTRESOURCE(Gallery::kTemplate), Gallery::DialogProc, reinterpret_cast<LPARAM>(&m_gallery));
        m_dialog = m_gallery.Dialog();
        // An ASSERT in SetUp stops the test before any step can use a null dialog.
        ASSERT_NE(m_dialog, nullptr);
    }
    HWND Item(int id) const { return GetDlgItem(m_dialog, id); }

    CUiTestKit m_kit;
    Gallery m_gallery;
    HWND m_dialog = nullptr;
};

}

TEST_F(ControlTest, EditTakesTypedTextAndItsSelectionFollowsKeysAndTaps)
{
    HWND name = Item(Gallery::kName);
    // The first field has the focus with its text selected; typing replaces it.
    EXPECT_EQ(m_kit.Focus(), name);
    // The first field starts with its whole text, the six characters of "报告.zip", selected.
    EXPECT_EQ(Selection(name), (std::pair<DWORD, DWORD> { 0, 6 }));
    m_kit.Type(L"备份 2024");
    EXPECT_EQ(CUiTestKit::Text(name), L"备份 2024");
    int changes = CountNotifications(m_gallery, Gallery::kName, EN_CHANGE);
    // "备份 2024" is seven UTF-16 units (two ideographs, a space and four digits), so seven
    // keystrokes give seven EN_CHANGE notifications.
    EXPECT_EQ(changes, 7) << "one EN_CHANGE per typed character";

    struct Step {
        std::function<void(CUiTestKit&)> act;
        std::wstring text;
        std::pair<DWORD, DWORD> selection;
    };
    // Traced: Backspace drops "4", leaving the caret at 6. Two Shift+Left select "02" (4 to 6).
    // "X" replaces them, leaving the caret at 5. Home then Delete removes "备". Shift+End selects
    // the 4 characters left. Undo restores "备" and selects it (0 to 1). Ctrl+A selects all 5.
    const Step steps[] = {
        { [](CUiTestKit& kit) { kit.Key(VK_BACK); }, L"备份 202", { 6, 6 } },
        { [](CUiTestKit& kit) { kit.Chord({ VK_SHIFT }, VK_LEFT); kit.Chord({ VK_SHIFT }, VK_LEFT); }, L"备份 202", { 4, 6 } },
        { [](CUiTestKit& kit) { kit.Type(L"X"); }, L"备份 2X", { 5, 5 } },
        { [](CUiTestKit& kit) { kit.Key(VK_HOME); kit.Key(VK_DELETE); }, L"份 2X", { 0, 0 } },
        { [](CUiTestKit& kit) { kit.Chord({ VK_SHIFT }, VK_END); }, L"份 2X", { 0, 4 } },
        // Undo brings back the deleted character, selected.
        { [](CUiTestKit& kit) { kit.Chord({ VK_CONTROL }, 'Z'); }, L"备份 2X", { 0, 1 } },
        { [](CUiTestKit& kit) { kit.Chord({ VK_CONTROL }, 'A'); }, L"备份 2X", { 0, 5 } },
    };
    for (const Step& step : steps) {
        step.act(m_kit);
        EXPECT_EQ(CUiTestKit::Text(name), step.text);
        // The message prints the text length, which tells which step failed.
        EXPECT_EQ(Selection(name), step.selection) << "after " << CUiTestKit::Text(name).size();
    }
    // A tap right of the text puts the caret at its end; a drag to the left selects.
    RECT client;
    GetClientRect(name, &client);
    // A tap 4 pixels in from the right edge is past the last character, so the caret lands at the
    // end, position 5.
    m_kit.Tap(name, POINT { client.right - 4, client.bottom / 2 });
    EXPECT_EQ(Selection(name), (std::pair<DWORD, DWORD> { 5, 5 }));
    // Dragging from the end back to x = 0 anchors the selection at 5. EM_GETSEL still reports it
    // as the lower bound first, 0 to 5.
    m_kit.Drag(name, POINT { client.right - 4, client.bottom / 2 }, POINT { 0, client.bottom / 2 });
    EXPECT_EQ(Selection(name), (std::pair<DWORD, DWORD> { 0, 5 }));
}

TEST_F(ControlTest, PasswordEditNeverShowsItsTextAndStillReturnsIt)
{
    HWND password = Item(Gallery::kPassword);
    const std::wstring secret = L"秘密 secret";
    // The gallery fills the password field with this text, and the field's mask character is '*'.
    EXPECT_EQ(CUiTestKit::Text(password), secret);
    EXPECT_EQ(SendMessage(password, EM_GETPASSWORDCHAR, 0, 0), L'*');
    auto masked = PixelsOf(password);
    // The same field holding only the mask characters, unmasked, looks the same.
    m_kit.OnUiThread([&] {
        SendMessage(password, EM_SETPASSWORDCHAR, 0, 0);
        SetWindowText(password, std::wstring(secret.size(), L'*').c_str());
    });
    // WaitIdle lets the field repaint before its pixels are read again.
    m_kit.WaitIdle();
    EXPECT_EQ(PixelsOf(password), masked);
    // The text is restored before the mask is turned back on, so the typing below starts from the
    // real secret.
    m_kit.OnUiThread([&] {
        SetWindowText(password, secret.c_str());
        SendMessage(password, EM_SETPASSWORDCHAR, L'*', 0);
    });
    // Typed characters are masked as well, and copying is refused.
    m_kit.Tap(password);
    // Ctrl+End puts the caret after the last character, so "!" is appended.
    m_kit.Chord({ VK_CONTROL }, VK_END);
    m_kit.Type(L"!");
    EXPECT_EQ(CUiTestKit::Text(password), secret + L"!");
    // A known text is put on the clipboard first, so a refused copy or cut is seen as the
    // clipboard keeping it.
    CClipboard::SetText(L"before");
    m_kit.Chord({ VK_CONTROL }, 'A');
    m_kit.Chord({ VK_CONTROL }, 'C');
    // The cut is refused too: both the clipboard and the field text stay unchanged.
    m_kit.Chord({ VK_CONTROL }, 'X');
    EXPECT_EQ(CClipboard::Text(), L"before");
    EXPECT_EQ(CUiTestKit::Text(password), secret + L"!");
    // Unticking "掩盖密码" shows the text, as the password dialogs do.
    m_kit.Tap(Item(Gallery::kMask));
    EXPECT_EQ(CUiTestKit::Check(Item(Gallery::kMask)), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(password, EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_NE(PixelsOf(password), masked);
}

TEST_F(ControlTest, ClipboardCarriesTextBetweenEditsAndLimitStopsTyping)
{
    HWND name = Item(Gallery::kName);
    HWND notes = Item(Gallery::kNotes);
    // The name field still has the focus with its whole text selected, so Ctrl+C copies all of it.
    m_kit.Chord({ VK_CONTROL }, 'C');
    EXPECT_EQ(CClipboard::Text(), L"报告.zip");
    m_kit.Tap(notes);
    // Ctrl+Home moves the caret to the very start of the notes, so the pasted name comes before
    // the first line.
    m_kit.Chord({ VK_CONTROL }, VK_HOME);
    m_kit.Chord({ VK_CONTROL }, 'V');
    EXPECT_EQ(CUiTestKit::Text(notes).substr(0, 6), L"报告.zip");
    // Cut takes the selection out; a paste into one line keeps the first line only.
    m_kit.Chord({ VK_CONTROL }, 'A');
    m_kit.Chord({ VK_CONTROL }, 'X');
    EXPECT_EQ(CUiTestKit::Text(notes), L"");
    // The notes held more than one line, so what was cut contains a CR LF.
    EXPECT_NE(CClipboard::Text().find(L"\r\n"), std::wstring::npos);
    m_kit.Tap(name);
    m_kit.Chord({ VK_CONTROL }, 'A');
    m_kit.Chord({ VK_CONTROL }, 'V');
    // Pasting into the single-line field keeps the text only up to the first line break: the name
    // pasted earlier plus the rest of that first line.
    EXPECT_EQ(CUiTestKit::Text(name), L"报告.zip压缩文件、文件夹和密码都在这里管理。");

    // The limit is counted in characters. Sending it on the interface thread keeps the message on
    // the thread that owns the window.
    m_kit.OnUiThread([&] { SendMessage(name, EM_LIMITTEXT, 5, 0); });
    m_kit.Chord({ VK_CONTROL }, 'A');
    // The count is taken before typing, because the notification record already holds earlier
    // entries.
    int maxText = CountNotifications(m_gallery, Gallery::kName, EN_MAXTEXT);
    m_kit.Type(L"abcdefgh");
    // Ctrl+A made the typing replace the whole text, so only the first five of the eight letters
    // fit. Each refused letter raises EN_MAXTEXT.
    EXPECT_EQ(CUiTestKit::Text(name), L"abcde");
    EXPECT_GT(CountNotifications(m_gallery, Gallery::kName, EN_MAXTEXT), maxText);
    EXPECT_EQ(SendMessage(name, EM_GETLIMITTEXT, 0, 0), 5);
    // Read-only keeps the text but still lets it be copied.
    m_kit.OnUiThread([&] { SendMessage(name, EM_SETREADONLY, TRUE, 0); });
    m_kit.Type(L"zz");
    m_kit.Key(VK_BACK);
    // Read-only ignores both typed characters and Backspace.
    EXPECT_EQ(CUiTestKit::Text(name), L"abcde");
    m_kit.Chord({ VK_CONTROL }, 'A');
    m_kit.Chord({ VK_CONTROL }, 'C');
    EXPECT_EQ(CClipboard::Text(), L"abcde");
}

TEST_F(ControlTest, MultiLineEditWrapsAndScrollsWithItsScrollBar)
{
    HWND notes = Item(Gallery::kNotes);
    m_kit.Tap(notes);
    m_kit.Chord({ VK_CONTROL }, 'A');
    for (int line = 1; line <= 12; ++line) {
        m_kit.Type(L"第" + std::to_wstring(line) + L"行");
        // No Enter after the last line, so there are 12 lines and not 13.
        if (line < 12)
            m_kit.Key(VK_RETURN);
    }
    // Enter made CR LF pairs and stayed in the field (the dialog did not end).
    EXPECT_FALSE(m_kit.Finished());
    EXPECT_EQ(SendMessage(notes, EM_GETLINECOUNT, 0, 0), 12);
    // The first seven units are 第, 1, 行, CR, LF, 第 and 2.
    EXPECT_EQ(CUiTestKit::Text(notes).substr(0, 7), L"第1行\r\n第2");
    // The size field and SIF_ALL must be set so that GetScrollInfo fills in the range, the page
    // and the position.
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0 };
    ASSERT_TRUE(GetScrollInfo(notes, SB_VERT, &info));
    // The range runs over the line indices 0 to 11.
    EXPECT_EQ(info.nMax, 11);
    ASSERT_GT(info.nPage, 0u);
    int page = static_cast<int>(info.nPage);
    // The caret at the end keeps the last line in view.
    EXPECT_EQ(SendMessage(notes, EM_GETFIRSTVISIBLELINE, 0, 0), 12 - page);
    EXPECT_EQ(info.nPos, 12 - page);

    // The scroll bar's up arrow, then its thumb dragged to the top.
    RECT window;
    GetWindowRect(notes, &window);
    // The middle of the vertical scroll bar column, measured in from the window's right edge.
    int barX = window.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    // Three pixels below the top lands on the up arrow, which scrolls exactly one line.
    m_kit.TapScreen(POINT { barX, window.top + 3 });
    EXPECT_EQ(SendMessage(notes, EM_GETFIRSTVISIBLELINE, 0, 0), 11 - page);
    EXPECT_EQ(GetScrollPos(notes, SB_VERT), 11 - page);
    // With the view at the bottom, the thumb sits just above the down arrow. Drag takes client
    // coordinates, hence the conversion.
    POINT thumb { barX, window.bottom - 1 - GetSystemMetrics(SM_CYVSCROLL) - 3 };
    ScreenToClient(notes, &thumb);
    // Dragging far above the control clamps the view to the top.
    m_kit.Drag(notes, thumb, POINT { thumb.x, -window.bottom });
    EXPECT_EQ(SendMessage(notes, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(GetScrollPos(notes, SB_VERT), 0);

    // A long line wraps at the field's width.
    m_kit.Chord({ VK_CONTROL }, 'A');
    m_kit.Type(std::wstring(60, L'字'));
    // Sixty wide characters need more than two display lines at this width.
    EXPECT_GT(SendMessage(notes, EM_GETLINECOUNT, 0, 0), 2);
    // Wrapping adds display lines only; no line breaks are inserted into the text.
    EXPECT_EQ(CUiTestKit::Text(notes), std::wstring(60, L'字'));
}

TEST_F(ControlTest, ProgressBarFillsAsFarAsItsPosition)
{
    HWND bar = Item(Gallery::kProgress);
    COLORREF fill = GetSysColor(COLOR_HIGHLIGHT);
    RECT rect;
    GetClientRect(bar, &rect);
    // Fractions are measured against the client area less two pixels in width and in height. For
    // example, a 200 by 20 client gives 198 × 18 = 3564 pixels, and 0.375 of that is about 1336
    // filled pixels.
    int inside = (rect.right - 2) * (rect.bottom - 2);
    struct Case {
        int low;
        int high;
        int position;
        int expectedPosition;
        double fraction;
    };
    // 0x40000000 out of 0x7FFFFFFF is just over a half. A position of 150 above a high of 100 is
    // clamped to 100, a full bar. A position of 5 below a low of 10 becomes 10, an empty bar.
    const Case cases[] = {
        { 0, 1000, 375, 375, 0.375 },
        { 0, 0x7FFFFFFF, 0x40000000, 0x40000000, 0.5 }, // 32-bit range, as for totals beyond 2 GB
        { 0, 100, 150, 100, 1.0 },                      // clamped to the range
        { 10, 20, 5, 10, 0.0 },
    };
    for (const Case& c : cases) {
        m_kit.OnUiThread([&] {
            // PBM_SETRANGE32 takes the low bound in wParam and the high bound in lParam as full
            // 32-bit values.
            SendMessage(bar, PBM_SETRANGE32, static_cast<WPARAM>(c.low), c.high);
            SendMessage(bar, PBM_SETPOS, static_cast<WPARAM>(c.position), 0);
        });
        // WaitIdle lets the bar repaint before its colours are counted. The 0.02 tolerance covers
        // the edges of the fill.
        m_kit.WaitIdle();
        EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), c.expectedPosition);
        EXPECT_NEAR(static_cast<double>(CountColor(bar, fill)) / inside, c.fraction, 0.02) << c.position;
    }
}

TEST_F(ControlTest, LabelsAnswerTapsAndDrawInTheirFontAndAlignment)
{
    HWND link = Item(Gallery::kLink);
    m_kit.Tap(link);
    // One tap gives exactly one STN_CLICKED.
    EXPECT_EQ(CountNotifications(m_gallery, Gallery::kLink, STN_CLICKED), 1);
    // Centred text lies as far from both edges.
    auto [first, last] = InkColumns(link);
    RECT client;
    GetClientRect(link, &client);
    // Centred: the blank columns before the first inked column match those after the last inked
    // column, within 2 pixels.
    EXPECT_NEAR(first, client.right - 1 - last, 2);
    // The bold font set with WM_SETFONT draws wider strokes than the normal one.
    HWND label = Item(Gallery::kNameLabel);
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    int bold = CountColor(label, ink);
    // A null font in WM_SETFONT selects the system font. TRUE asks for a redraw.
    m_kit.OnUiThread([&] { SendMessage(label, WM_SETFONT, 0, TRUE); });
    m_kit.WaitIdle();
    int normal = CountColor(label, ink);
    // At least 20 ink pixels shows the normal text was drawn at all.
    EXPECT_GT(normal, 20);
    // Bold must have over a quarter more ink than normal. For example, 100 normal pixels need more
    // than 125 bold ones.
    EXPECT_GT(bold, normal * 5 / 4);
    // A new text shows at once; a disabled label greys.
    m_kit.OnUiThread([&] { SetWindowText(label, L"文件夹"); });
    m_kit.WaitIdle();
    EXPECT_EQ(CUiTestKit::Text(label), L"文件夹");
    m_kit.OnUiThread([&] { EnableWindow(label, FALSE); });
    m_kit.WaitIdle();
    // Disabled text uses no window-text pixels at all; it is drawn in the grey text colour
    // instead.
    EXPECT_EQ(CountColor(label, ink), 0);
    EXPECT_GT(CountColor(label, GetSysColor(COLOR_GRAYTEXT)), 10);
}

TEST_F(ControlTest, ALabelWithCentreImageCentresItsLineInItsHeight)
{
    HWND label = Item(Gallery::kNameLabel);
    RECT client {};
    m_kit.OnUiThread([&] {
        RECT rect;
        GetWindowRect(label, &rect);
        // Only the height changes, to four times its size; the position and the z-order stay.
        SetWindowPos(label, nullptr, 0, 0, rect.right - rect.left, (rect.bottom - rect.top) * 4,
                     SWP_NOMOVE | SWP_NOZORDER);
        // The client rectangle is read after the resize, on the same thread, so it reflects the
        // new height.
        GetClientRect(label, &client);
        InvalidateRect(label, nullptr, TRUE);
    });
    m_kit.WaitIdle();
    auto const [top, bottom] = InkRows(label);
    // A negative top would mean no ink was found at all.
    ASSERT_GE(top, 0);
    EXPECT_LT(bottom, client.bottom / 2) << "without the style the line stays at the top";
    m_kit.OnUiThread([&] {
        // SS_CENTERIMAGE is added to the existing style, and the invalidation forces a repaint
        // with the new style.
        SetWindowLong(label, GWL_STYLE, GetWindowLong(label, GWL_STYLE) | SS_CENTERIMAGE);
        InvalidateRect(label, nullptr, TRUE);
    });
    m_kit.WaitIdle();
    auto const [centredTop, centredBottom] = InkRows(label);
    ASSERT_GE(centredTop, 0);
    // The line's midpoint must lie within half the line's height plus 2 pixels of the middle. For
    // example, with a client of 80 and a line at rows 2 to 14, the midpoint must fall within 40 ±
    // 8.
    EXPECT_NEAR((centredTop + centredBottom) / 2, client.bottom / 2, (bottom - top) / 2 + 2);
    EXPECT_EQ(centredBottom - centredTop, bottom - top) << "the same single line, moved down";
}

TEST_F(ControlTest, DropDownListChoosesWithTapsAndKeysAndTellsItsOwner)
{
    HWND type = Item(Gallery::kType);
    EXPECT_EQ(CUiTestKit::Items(type), Gallery::Types());
    EXPECT_EQ(CUiTestKit::Text(type), L"Zip");
    // A tap opens the list over the controls below; a tap on an entry chooses it.
    m_kit.Tap(type);
    EXPECT_TRUE(SendMessage(type, CB_GETDROPPEDSTATE, 0, 0));
    // The open list is a separate window of class ComboLBox.
    HWND list = m_kit.Find(CUiQuery { 0, L"ComboLBox" });
    ASSERT_NE(list, nullptr);
    RECT field;
    RECT dropped;
    GetWindowRect(type, &field);
    GetWindowRect(list, &dropped);
    // The list opens directly below the field.
    EXPECT_EQ(dropped.top, field.bottom);
    // A hit test near the bottom of the list finds the list itself, so it lies above the controls
    // it covers.
    EXPECT_EQ(WindowFromPoint(POINT { (dropped.left + dropped.right) / 2, dropped.bottom - 4 }), list);
    RECT entry;
    // LB_GETITEMRECT gives entry 2's rectangle in the list's client coordinates, which is what the
    // tap expects.
    SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&entry));
    m_kit.Tap(list, POINT { (entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2 });
    EXPECT_FALSE(SendMessage(type, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(SendMessage(type, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(CUiTestKit::Text(type), L"7z - LZMA");
    EXPECT_EQ(SendMessage(type, CB_GETITEMDATA, 2, 0), 20);
    auto notes = m_gallery.Notifications();
    std::vector<WORD> codes;
    // Focus notifications are left out, so only the drop-down's own sequence and its order are
    // compared.
    for (auto [id, code] : notes)
        if (id == Gallery::kType && code != CBN_SETFOCUS && code != CBN_KILLFOCUS)
            codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<WORD> { CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP }));
    // Closed, the arrows choose; the program's CB_SETCURSEL tells nobody.
    int changes = CountNotifications(m_gallery, Gallery::kType, CBN_SELCHANGE);
    m_kit.Key(VK_DOWN);
    EXPECT_EQ(SendMessage(type, CB_GETCURSEL, 0, 0), 3);
    // CB_SETCURSEL moves the selection to 5 without a notification, so the count has risen only by
    // the one from the Down key.
    m_kit.OnUiThread([&] { SendMessage(type, CB_SETCURSEL, 5, 0); });
    EXPECT_EQ(CUiTestKit::Text(type), L"GZip");
    EXPECT_EQ(CountNotifications(m_gallery, Gallery::kType, CBN_SELCHANGE), changes + 1);
    // F4 opens, the arrows walk the open list, Escape closes it as it was.
    m_kit.Key(VK_F4);
    EXPECT_TRUE(SendMessage(type, CB_GETDROPPEDSTATE, 0, 0));
    // In the open list, Up moves the selection from 5 to 4 at once.
    m_kit.Key(VK_UP);
    EXPECT_EQ(SendMessage(type, CB_GETCURSEL, 0, 0), 4);
    m_kit.Key(VK_ESCAPE);
    EXPECT_FALSE(SendMessage(type, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(m_kit.Finished()) << "Back closed the list, not the dialog";
    // Escape restored the selection the list had when it opened.
    EXPECT_EQ(SendMessage(type, CB_GETCURSEL, 0, 0), 5) << "a cancelled list changes nothing";
    EXPECT_EQ(CUiTestKit::Text(type), L"GZip");
    m_kit.Key(VK_F4);
    m_kit.Key(VK_UP);
    // F4 and Up choose 4 again, and Enter accepts it inside the list instead of reaching the
    // dialog's default button.
    m_kit.Key(VK_RETURN);
    EXPECT_FALSE(m_kit.Finished()) << "Enter chose in the list, it did not end the dialog";
    EXPECT_EQ(SendMessage(type, CB_GETCURSEL, 0, 0), 4);
}

TEST_F(ControlTest, EditableComboKeepsTypedTextAndItsDropDownClosesOnATapOutside)
{
    HWND folder = Item(Gallery::kFolder);
    HWND notes = Item(Gallery::kNotes);
    EXPECT_EQ(CUiTestKit::Text(folder), Gallery::Folders()[1]);
    // The edit part of a drop-down combo box is its child with id 1001.
    HWND edit = GetDlgItem(folder, 1001);
    ASSERT_NE(edit, nullptr);
    m_kit.Tap(edit);
    m_kit.Chord({ VK_CONTROL }, 'A');
    m_kit.Type(L"\\新建文件夹\\");
    EXPECT_EQ(CUiTestKit::Text(folder), L"\\新建文件夹\\");
    // "\新建文件夹\" is seven units, so seven CBN_EDITCHANGE notifications.
    EXPECT_EQ(CountNotifications(m_gallery, Gallery::kFolder, CBN_EDITCHANGE), 7);
    // The arrow opens the list; a tap outside it closes it and goes no further.
    RECT field;
    GetClientRect(folder, &field);
    // Three pixels in from the right edge lands on the drop-down arrow.
    m_kit.Tap(folder, POINT { field.right - 3, field.bottom / 2 });
    ASSERT_TRUE(SendMessage(folder, CB_GETDROPPEDSTATE, 0, 0));
    HWND list = m_kit.Find(CUiQuery { 0, L"ComboLBox" });
    ASSERT_NE(list, nullptr);
    RECT below;
    GetWindowRect(list, &below);
    // The tap is 20 pixels below the open list. It only closes the list: the notes field below
    // does not get the focus.
    m_kit.TapScreen(POINT { 20, below.bottom + 20 });
    EXPECT_FALSE(SendMessage(folder, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(CUiTestKit::Text(folder), L"\\新建文件夹\\");
    // Typed text does not change the current selection, which is still the entry 1 that the field
    // started with.
    EXPECT_EQ(SendMessage(folder, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(CountNotifications(m_gallery, Gallery::kFolder, CBN_SELENDCANCEL), 1);
    EXPECT_NE(m_kit.Focus(), notes);
    // Typing more keeps going; choosing an entry replaces the text.
    m_kit.Type(L"x");
    EXPECT_EQ(CUiTestKit::Text(folder), L"\\新建文件夹\\x");
    m_kit.Tap(folder, POINT { field.right - 3, field.bottom / 2 });
    RECT entry;
    SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&entry));
    // Choosing entry 0 replaces the typed text with that entry's text.
    m_kit.Tap(list, POINT { entry.right / 2, (entry.top + entry.bottom) / 2 });
    EXPECT_EQ(CUiTestKit::Text(folder), Gallery::Folders()[0]);
    EXPECT_EQ(SendMessage(folder, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(ControlTest, ComboAndListMessagesAsTheDialogsUseThem)
{
    // A sorted editable box, as the search dialog has one.
    HWND sorted = m_kit.OnUiThread([&] {
        return CreateWindowEx(0, WC_COMBOBOX, L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_SORT, 10, 10, 200, 200,
                              m_dialog, reinterpret_cast<HMENU>(1999), nullptr, nullptr);
    });
    ASSERT_NE(sorted, nullptr);
    auto send = [&](UINT message, WPARAM wParam, const wchar_t* text) {
        return m_kit.OnUiThread([&] { return SendMessage(sorted, message, wParam, reinterpret_cast<LPARAM>(text)); });
    };
    for (const wchar_t* pattern : { L"*.zip", L"*.TXT", L"*.doc", L"a*" })
        send(CB_ADDSTRING, 0, pattern);
    // The sorted order ignores case, and '*' sorts before letters.
    EXPECT_EQ(CUiTestKit::Items(sorted), (std::vector<std::wstring> { L"*.doc", L"*.TXT", L"*.zip", L"a*" }));
    EXPECT_EQ(send(CB_FINDSTRING, static_cast<WPARAM>(-1), L"*.t"), 1) << "prefix, any case";
    EXPECT_EQ(send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), L"*.txt"), 1);
    EXPECT_EQ(send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), L"*.tx"), CB_ERR);
    // The search starts after index 2, finds no match at 3 ("a*"), and wraps to index 0 ("*.doc").
    EXPECT_EQ(send(CB_FINDSTRING, 2, L"*."), 0) << "the search wraps after the start";
    // CB_INSERTSTRING ignores CBS_SORT. The list becomes *.doc, inserted, *.TXT, *.zip, a*.
    EXPECT_EQ(send(CB_INSERTSTRING, 1, L"inserted"), 1) << "insertion keeps the place asked for";
    // Deleting answers the number of entries left: inserted, *.TXT, *.zip and a*, which is 4.
    EXPECT_EQ(send(CB_DELETESTRING, 0, nullptr), 4);
    EXPECT_EQ(send(CB_DELETESTRING, 9, nullptr), CB_ERR);
    // The prefix "A" matches "a*" at index 3 regardless of case, and selecting it also sets the
    // edit text.
    EXPECT_EQ(send(CB_SELECTSTRING, static_cast<WPARAM>(-1), L"A"), 3);
    EXPECT_EQ(CUiTestKit::Text(sorted), L"a*");
    // Entry 0 is now "inserted", 8 characters long.
    EXPECT_EQ(send(CB_GETLBTEXTLEN, 0, nullptr), 8);
    send(CB_RESETCONTENT, 0, nullptr);
    EXPECT_EQ(send(CB_GETCOUNT, 0, nullptr), 0);
    EXPECT_EQ(send(CB_GETCURSEL, 0, nullptr), CB_ERR);
    EXPECT_EQ(CUiTestKit::Text(sorted), L"");
    // With no entries, even index 0 is out of range.
    EXPECT_EQ(send(CB_SETCURSEL, 0, nullptr), CB_ERR);
}

TEST_F(ControlTest, ListBoxSelectsByTapsKeysAndLettersAndScrolls)
{
    HWND list = Item(Gallery::kList);
    EXPECT_EQ(CUiTestKit::Items(list), Gallery::Identifiers());
    RECT entry;
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&entry));
    m_kit.Tap(list, POINT { entry.right / 2, (entry.top + entry.bottom) / 2 });
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    // Entry 1 carries the item data 10, which the gallery set.
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 10);
    EXPECT_EQ(CountNotifications(m_gallery, Gallery::kList, LBN_SELCHANGE), 1);
    m_kit.Key(VK_DOWN);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    m_kit.Type(L"f");
    // From entry 2, "f" finds the next entry that starts with f, at index 7.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 7) << "a letter jumps to the next entry beginning with it";
    m_kit.Key(VK_END);
    // End moves to the last entry, index 9.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 9);
    // The last entry was scrolled into view, and the scroll bar follows.
    int top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
    EXPECT_GT(top, 0);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), top);
    // Four changes: the tap, Down, "f" and End.
    EXPECT_EQ(CountNotifications(m_gallery, Gallery::kList, LBN_SELCHANGE), 4);
    // The program's own selection tells nobody.
    m_kit.OnUiThread([&] { SendMessage(list, LB_SETCURSEL, 0, 0); });
    EXPECT_EQ(CountNotifications(m_gallery, Gallery::kList, LBN_SELCHANGE), 4);
    // Selecting entry 0 from the program also scrolls it back into view.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
    // The scroll bar's down arrow moves the view, not the selection.
    RECT window;
    GetWindowRect(list, &window);
    // The bottom of the scroll bar column is its down arrow, which scrolls one line.
    m_kit.TapScreen(POINT { window.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2, window.bottom - 4 });
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
}
