// The log: which levels reach the view and the file, the file's form and size
// limit, the view's line limit, row breaking and painting.
#include "engine/RegistryOverride.h"
#include "platform/gui/GuiTestSupport.h"
#include "platform/system/SystemTestSupport.h"
#include "shell/LogFile.h"
#include "shell/LogService.h"
#include "shell/LogView.h"
#include "shell/Settings.h"
#include "shell/Theme.h"
#include "shell/WideFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The file's bytes as UTF-16LE text after the byte-order mark ("" when missing).
std::string FileBytes(std::string const& path) { return HostExists(path) ? ReadHostFile(path) : std::string(); }

// Rebuilds wide text from little-endian byte pairs starting at `from`, so the default of 2 skips
// the byte-order mark. A trailing odd byte is dropped because the loop needs both bytes of a pair:
// FF FE 6F 00 gives L"o".
std::wstring Utf16Text(std::string const& bytes, std::size_t from = 2)
{
    std::wstring text;
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

// "[hh:mm:ss] " followed by `rest`.
bool IsStamped(std::wstring const& text, std::wstring const& rest)
{
    // The stamp takes exactly 11 characters, so the text must be 11 longer than `rest` and must
    // equal it from index 11 on; "[12:34:56] x" passes for rest "x" with 12 characters.
    if (text.size() != 11 + rest.size() || text.substr(11) != rest)
        return false;
    // Indices 1-2, 4-5 and 7-8 are the two digits of each field; the other five of the first
    // eleven positions hold the brackets, colons and space checked below.
    for (std::size_t i : { 1, 2, 4, 5, 7, 8 }) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
    }
    return text[0] == L'[' && text[3] == L':' && text[6] == L':' && text[9] == L']' && text[10] == L' ';
}

}

// BreakIntoRows returns the start index of each row. For "aaa bbb ccc" at limit 5 the last space
// inside the first five characters is at 3, so rows start at 0, 4 and 8; at limit 7 "aaa bbb" fits
// whole and the next row starts after the space at 7.
TEST(LogRows, BreakAtTheLastSpaceBeforeTheLimit)
{
    struct {
        const wchar_t* text;
        int limit;
        std::vector<int> starts;
    } const cases[] = {
        { L"short", 10, { 0 } },
        { L"aaa bbb ccc", 5, { 0, 4, 8 } },
        { L"aaa bbb ccc", 7, { 0, 8 } },       // "aaa bbb" fits, then "ccc"
        { L"aaaaaaaaaaaa bb", 5, { 0, 13 } },  // a row without space runs to its first space
        { L"", 5, { 0 } },
    };
    // The table has no case names, so the text is printed with any failure.
    for (auto const& c : cases)
        EXPECT_EQ(CLogView::BreakIntoRows(c.text, c.limit), c.starts) << testing::PrintToString(std::wstring(c.text));
    // 200 characters without a space on a narrow screen: one unbroken row.
    EXPECT_EQ(CLogView::BreakIntoRows(std::wstring(200, L'x'), 12).size(), 1u);
}

// FormatWide follows the platform's wide printf: %s and %c take wide arguments, %S and %C narrow
// ones, and the l and h prefixes force wide or narrow. 1ull << 40 prints as 1099511627776, and the
// 5000-character argument comes back whole rather than cut to a fixed buffer.
TEST(WideFormat, WideAndNarrowConversionsAsOnThePlatform)
{
    EXPECT_EQ(FormatWide(L"%s, %d%%", L"名称", 42), L"名称, 42%");
    EXPECT_EQ(FormatWide(L"[%S] %c%C", "narrow", L'中', 'x'), L"[narrow] 中x");
    EXPECT_EQ(FormatWide(L"%ls|%hs|%5s|%-3d|", L"w", "n", L"ab", 7), L"w|n|   ab|7  |");
    EXPECT_EQ(FormatWide(L"%I64u %I64d %x", 1ull << 40, -5ll, 255u), L"1099511627776 -5 ff");
    std::wstring const longText(5000, L'z');
    EXPECT_EQ(FormatWide(L"%s", longText.c_str()), longText);
}

// Each test gets reset settings, built theme fonts and a visible 240 by 200 log view at (0, 100)
// that the log service writes into.
class LogTest : public CGuiTest {
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        ResetSettingsForTesting();
        CTheme::Instance().BuildFonts();
        ASSERT_TRUE(m_view.Create(0, CLogView::kClassName, L"", WS_VISIBLE | WS_VSCROLL, 0, 100, 240, 200, nullptr, nullptr,
                                  nullptr));
        // From here on the service adds the lines it shows to m_view, which the tests read back
        // through Lines().
        LogService().SetView(&m_view);
    }
    void TearDown() override
    {
        // The service is unhooked before the window is destroyed, so it does not keep pointing at
        // this view between tests.
        LogService().SetView(nullptr);
        if (m_view.Handle())
            DestroyWindow(m_view.Handle());
        // Reset again so that settings a test changed do not carry into the next test.
        ResetSettingsForTesting();
        CGuiTest::TearDown();
    }

    // The log file is looked for in the test folder, the same folder the registry override uses.
    std::string LogFile() const { return m_folder.HostOf("Kelbra.log"); }
    std::vector<std::wstring> ViewTexts() const
    {
        std::vector<std::wstring> texts;
        for (auto const& line : m_view.Lines())
            texts.push_back(line.text);
        return texts;
    }

    CTestFolder m_folder;
    // Must stay declared after m_folder: members are built in declaration order, and this one
    // reads m_folder.Host().
    CRegistryOverride m_registry { m_folder.Host() };
    CLogView m_view;
};

// Each row sets Log.Debug, Log.DebugLog and Log.bShow, logs one message at `level`, and says
// whether it reaches the view and the file. In the table the file is written only with DebugLog
// on, level 3 also needs Debug, level 4 needs DebugLog even for the view, and level 1 shows with
// bShow off.
TEST_F(LogTest, LevelsReachTheViewAndTheFileByTheSettings)
{
    struct {
        int debug;
        int debugLog;
        int show;
        int level;
        bool inView;
        bool inFile;
    } const cases[] = {
        { 0, 0, 1, 3, false, false }, // debug detail needs Log.Debug
        { 0, 1, 1, 3, false, false },
        { 1, 1, 0, 3, false, true },  // accepted, written, but the view is off
        { 1, 0, 1, 3, true, false },
        { 0, 0, 0, 1, true, false },  // information is shown even with the view off
        { 0, 0, 0, 2, false, false },
        { 0, 1, 1, 2, true, true },
        { 0, 0, 1, 4, false, false }, // file-only detail needs Log.DebugLog
        { 0, 1, 1, 4, true, true },
        { 0, 0, 1, 0, true, false },
    };
    CSettings& settings = Settings();
    settings.Log.bShowTimeStamp = 0;
    int row = 0;
    for (auto const& c : cases) {
        // The trace shows the 0-based row, but row is raised before logging, so the messages are
        // numbered from 1.
        SCOPED_TRACE(row++);
        settings.Log.Debug = c.debug;
        settings.Log.DebugLog = c.debugLog;
        settings.Log.bShow = c.show;
        // The view and the file keep what earlier rows added, so each row compares with counts
        // taken just before its own message.
        std::size_t const linesBefore = m_view.Lines().size();
        std::size_t const fileBefore = FileBytes(LogFile()).size();
        LogService().Log(c.level, L"message %d", row);
        std::size_t const linesAfter = m_view.Lines().size();
        // Exactly one more line means the message was shown; for the file it is enough that it
        // grew.
        EXPECT_EQ(linesAfter == linesBefore + 1, c.inView);
        if (c.inView) {
            EXPECT_EQ(m_view.Lines().back().level, c.level);
        }
        EXPECT_EQ(FileBytes(LogFile()).size() > fileBefore, c.inFile);
    }
}

// The first message is logged without a time stamp and the second with one, so the file must hold
// a plain line and then a stamped line, both ending in CR LF.
TEST_F(LogTest, TheFileIsUtf16WithAByteOrderMarkAndCrLfLines)
{
    CSettings& settings = Settings();
    settings.Log.DebugLog = 1;
    settings.Log.bShowTimeStamp = 0;
    LogService().Log(1, L"解压完成 %s", L"a.zip");
    settings.Log.bShowTimeStamp = 1;
    LogService().LogString(2, 20037, L"\\b.zip");
    std::string const bytes = FileBytes(LogFile());
    // The two mark bytes must be there before they are indexed.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    std::wstring const text = Utf16Text(bytes);
    std::wstring const first = L"解压完成 a.zip\r\n";
    // ASSERT stops the test on a mismatch, so the substr below cannot start past the end of the
    // text.
    ASSERT_EQ(text.substr(0, first.size()), first);
    EXPECT_TRUE(IsStamped(text.substr(first.size()), L"\\b.zip, 无法更新。\r\n"));
    // The view carries the same time stamp form, without the line end.
    EXPECT_TRUE(IsStamped(m_view.Lines().back().text, L"\\b.zip, 无法更新。"));
}

TEST_F(LogTest, AFileOverTheLimitStartsAnewAndALimitOfZeroNeverDoes)
{
    CSettings& settings = Settings();
    settings.Log.DebugLog = 1;
    settings.Log.bShowTimeStamp = 0;
    settings.Log.dwMaxSize = 100;
    WriteHostFile(LogFile(), std::string(101, 'x'));
    // 101 bytes is over the 100-byte limit, so the file starts anew: the 2 mark bytes plus
    // "one\r\n" as 5 UTF-16 units, 12 bytes in all.
    LogService().Log(1, L"one");
    EXPECT_EQ(FileBytes(LogFile()), std::string("\xFF\xFE", 2) + std::string("o\0n\0e\0\r\0\n\0", 10));

    // Exactly at the limit the file is kept.
    WriteHostFile(LogFile(), std::string(100, 'x'));
    // At exactly 100 bytes the file is kept, and "two\r\n" adds 5 units or 10 bytes, with no
    // second byte-order mark.
    LogService().Log(1, L"two");
    EXPECT_EQ(FileBytes(LogFile()).size(), 100u + 10u);

    // A limit of 0 never starts the file anew: 50 lines of "grows\r\n", 7 units or 14 bytes each,
    // add 700 bytes.
    settings.Log.dwMaxSize = 0;
    std::size_t size = FileBytes(LogFile()).size();
    for (int i = 0; i < 50; ++i)
        LogService().Log(1, L"grows");
    EXPECT_EQ(FileBytes(LogFile()).size(), size + 50 * 14);
}

TEST_F(LogTest, MessagesAreCutToTheBufferAndInsertsExpanded)
{
    CSettings& settings = Settings();
    settings.Log.bShowTimeStamp = 0;
    std::wstring const longText(3000, L'y');
    LogService().Log(1, L"%s", longText.c_str());
    // The 3000-character message is cut to kBufferLength - 1 characters before it reaches the
    // view.
    EXPECT_EQ(m_view.Lines().back().text.size(), CLogService::kBufferLength - 1);

    // Inserts are taken by their number, each with its type.
    LogService().LogMessage(1, L"%2 before %1, %3!d! times", L"first", L"second", 3);
    EXPECT_EQ(m_view.Lines().back().text, L"second before first, 3 times");
    // Inserts are not cut to the buffer.
    LogService().LogMessage(1, L"%1!s!", longText.c_str());
    EXPECT_EQ(m_view.Lines().back().text.size(), longText.size());
    // The count taken first shows that the unusable !q! format adds no line at all.
    std::size_t const count = m_view.Lines().size();
    LogService().LogMessage(1, L"%1!q!", 5); // an insert format that cannot be used logs nothing
    EXPECT_EQ(m_view.Lines().size(), count);
}

// Initialise leaves the banner as the one line, at level 1.
TEST_F(LogTest, TheViewStartsWithTheBannerAndKeepsTheLatest1024Lines)
{
    m_view.Initialise();
    auto lines = m_view.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, L"Kelbra v.3.1.6 (build 3162)");
    EXPECT_EQ(lines[0].level, 1);

    for (int i = 1; i < 1024; ++i)
        m_view.AddLine(0, std::to_wstring(i));
    EXPECT_EQ(m_view.Lines().size(), 1024u);
    // The 1025th line makes the view drop its 64 oldest, the banner and "1" to "63", leaving 961
    // lines from "64" to "1024".
    m_view.AddLine(0, L"1024");
    lines = m_view.Lines();
    ASSERT_EQ(lines.size(), 961u);
    EXPECT_EQ(lines.front().text, L"64");
    EXPECT_EQ(lines.back().text, L"1024");
}

// An error line at level 2 and then an information line at level 1, eight characters each, take
// one row apiece in the 240-pixel view.
TEST_F(LogTest, RowsArePaintedFromTheBottomInTheirLevelsColours)
{
    Settings().Log.bShowTimeStamp = 0;
    LogService().Log(2, L"XXXXXXXX");
    LogService().Log(1, L"XXXXXXXX");
    // Lets the view handle its pending messages, so it has painted before any pixel is read.
    Pump();
    RECT client {};
    GetClientRect(m_view.Handle(), &client);
    int const rows = m_view.TotalRows();
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(m_view.FirstVisibleRow(), rows) << "the view follows the newest line";
    // The scroll bar: a page of rows over the rows and one page more.
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0 };
    ASSERT_TRUE(GetScrollInfo(m_view.Handle(), SB_VERT, &info));
    EXPECT_GT(info.nPage, 0u);
    // nMax is nPage + rows - 1, so the range covers every row plus one page. With 2 rows and a
    // 10-row page it runs from 0 to 11, and position 2, one past the last row, can be reached.
    EXPECT_EQ(info.nMax, static_cast<int>(info.nPage) + rows - 1);
    EXPECT_EQ(info.nPos, rows);
    POINT origin { 0, 0 };
    ClientToScreen(m_view.Handle(), &origin);
    // Count the pixels of the two rows above the bottom that lean towards a
    // level's colour (glyph edges are smoothed, so few match it exactly).
    auto count = [&](auto isLike) {
        int found = 0;
        // Samples every pixel in the bottom 60 pixel lines of the client area and counts those the
        // predicate accepts.
        for (int y = client.bottom - 60; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                found += isLike(ScreenColor(origin.x + x, origin.y + y)) ? 1 : 0;
        return found;
    };
    EXPECT_GT(count([](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 120 && GetBValue(c) < 120; }), 10)
        << "a red error row";
    EXPECT_GT(count([](COLORREF c) { return GetBValue(c) > 90 && GetRValue(c) < 60 && GetGValue(c) < 60; }), 10)
        << "a dark blue information row";
    // Nothing above them.
    for (int x = 0; x < client.right; x += 3)
        EXPECT_EQ(ScreenColor(origin.x + x, origin.y + 5), RGB(255, 255, 255));

    EXPECT_TRUE(SaveScreenshot(ScreenshotPath("kelbra-log-rows.png")));

    // Scrolling back moves the newest row below the bottom.
    SendMessage(m_view.Handle(), WM_VSCROLL, SB_LINEUP, 0);
    Pump();
    // One line up from position rows leaves rows - 1, and the scroll bar's position moves with it.
    EXPECT_EQ(m_view.FirstVisibleRow(), rows - 1);
    EXPECT_EQ(GetScrollPos(m_view.Handle(), SB_VERT), rows - 1);
    SendMessage(m_view.Handle(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(m_view.FirstVisibleRow(), 0);
    // SB_BOTTOM stops at rows - 1, the last row, and not at the newest-line position rows.
    SendMessage(m_view.Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(m_view.FirstVisibleRow(), rows - 1);
    // A thumb position of 500 is clamped to rows.
    SendMessage(m_view.Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 500), 0);
    EXPECT_EQ(m_view.FirstVisibleRow(), rows) << "limited to the last row";
}
