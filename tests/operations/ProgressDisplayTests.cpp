// The progress dialog's figures: texts of sizes, times and speeds, the bar's
// shift for large totals and its rate of moves, the remaining time, the
// status line and titles, and time spent paused.
#include "core/StringConvert.h"
#include "operations/ProgressDisplay.h"
#include "tests/core/StringPrinter.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Keeps only the last text each view call received, but counts the writes of the total and the
// status so a test can tell an unchanged text was not sent again; positions keeps every bar move
// so their number can be checked.
struct CRecordingView final : IProgressView {
    std::optional<UInt32> range;
    std::vector<UInt32> positions;
    std::optional<CWideString> total, elapsed, remaining, speed, status, title, windowTitle;
    int totalWrites = 0;
    int statusWrites = 0;

    void SetBarRange(UInt32 maximum) override { range = maximum; }
    void SetBarPosition(UInt32 position) override { positions.push_back(position); }
    void ShowTotal(CWideString const& text) override
    {
        total = text;
        ++totalWrites;
    }
    void ShowElapsed(CWideString const& text) override { elapsed = text; }
    void ShowRemaining(CWideString const& text) override { remaining = text; }
    void ShowSpeed(CWideString const& text) override { speed = text; }
    void ShowStatus(CWideString const& text) override
    {
        status = text;
        ++statusWrites;
    }
    void ShowTitle(CWideString const& text) override { title = text; }
    void ShowWindowTitle(CWideString const& text) override { windowTitle = text; }
};

// The clock belongs to the test, starting at 1000 ms, so the elapsed time a display sees is the
// sum of the Tick steps: Tick(2000) after Start gives 00:00:02.
struct CDisplayRun {
    CProgressState state;
    CProgressDisplay display;
    CRecordingView view;
    UInt64 now = 1000;

    CDisplayRun()
    {
        display.TitleParts().operationTitle = L"正在压缩...";
        display.TitleParts().pausedWord = L"暂定";
        // Start takes the clock's current value as the base from which elapsed time is measured,
        // so it must come before any Tick.
        display.Start(now);
    }
    // A step of 300 ms keeps the elapsed time under one second for tests that only look at the
    // texts.
    void Tick(UInt64 advanceMs = 300)
    {
        now += advanceMs;
        display.Tick(state, now, view);
    }
};

TEST(ProgressTextsTest, SizesTakeTheLargestUnitBelowTenThousand)
{
    struct Case {
        UInt64 bytes;
        const wchar_t* text;
    } const cases[] = {
        { 0, L"0 B" },
        { 9999, L"9999 B" },
        { 10000, L"9 KB" }, // truncated, not rounded
        { 10000ull * 1024 - 1, L"9999 KB" },
        { 10000ull * 1024, L"9 MB" },
        { 1ull << 30, L"1024 MB" },
        { 10000ull << 30, L"9 TB" },
        { 10000ull << 40, L"9 PB" },
        { ~0ull, L"16383 PB" }, // nothing larger than P
    };
    // Sizes divide by 1024 and truncate until the figure is below 10000: 10000 / 1024 = 9.77 gives
    // 9 KB, and 1 << 30 is 1048576 KB, still too large, so it becomes 1024 MB; the largest value
    // is 16383.99 PB, shown as 16383.
    for (auto const& c : cases)
        EXPECT_EQ(ProgressSizeText(c.bytes), CWideString(c.text)) << c.bytes;
}

TEST(ProgressTextsTest, TimesCountHoursPastOneDay)
{
    // Hours are not folded into days, and they take more than two digits when needed.
    EXPECT_EQ(ProgressTimeText(0), CWideString(L"00:00:00"));
    EXPECT_EQ(ProgressTimeText(3661), CWideString(L"01:01:01"));
    EXPECT_EQ(ProgressTimeText(26 * 3600 + 5), CWideString(L"26:00:05"));
    EXPECT_EQ(ProgressTimeText(1000 * 3600ull), CWideString(L"1000:00:00"));
}

TEST(ProgressTextsTest, SpeedUnitsChangeAtTenTimes1024)
{
    // The speed switches units at 10240 B/s, unlike sizes at 10000: 10239 stays in bytes, 10240 /
    // 1024 gives exactly 10 KB/s.
    EXPECT_EQ(SpeedText(SpeedFigure(10239)), CWideString(L"10239 B/s"));
    EXPECT_EQ(SpeedText(SpeedFigure(10240)), CWideString(L"10 KB/s"));
    EXPECT_EQ(SpeedText(SpeedFigure(10240ull * 1024 - 1)), CWideString(L"10239 KB/s"));
    EXPECT_EQ(SpeedText(SpeedFigure(10240ull * 1024)), CWideString(L"10 MB/s"));
}

TEST(ProgressTextsTest, LongTextsKeepBothEnds)
{
    CWideString const exact(CWideString(L"a").Left(1)); // one character stays as it is
    EXPECT_EQ(ShortenText(exact, 68), exact);
    CWideString text;
    // The letters cycle through A to Z so that the head, the tail and the middle differ and the
    // checks can tell which part was kept.
    for (int i = 0; i < 100; ++i)
        text += static_cast<wchar_t>(L'A' + i % 26);
    CWideString const shortened = ShortenText(text, 68);
    // For a limit of 68 each end keeps 34 characters around a five-character " ... ", so the
    // result is 73 long, which is more than the limit itself.
    EXPECT_EQ(shortened.Length(), 34 + 5 + 34);
    EXPECT_EQ(shortened.Left(34), text.Left(34));
    EXPECT_EQ(shortened.Mid(34, 5), CWideString(L" ... "));
    EXPECT_EQ(shortened.Right(34), text.Right(34));
    EXPECT_EQ(ShortenText(text.Left(68), 68), text.Left(68));
}

TEST(ProgressDisplayTest, WithoutATotalTheSizeFieldShowsWhatIsDone)
{
    CDisplayRun run;
    run.state.SetCompleted(5000);
    // With no total set, the size field shows the completed bytes, the bar stays at 0 and the
    // remaining time is blank.
    run.Tick(1000);
    EXPECT_EQ(run.view.total, CWideString(L"5000 B"));
    ASSERT_FALSE(run.view.positions.empty());
    EXPECT_EQ(run.view.positions.back(), 0u);
    EXPECT_EQ(run.view.remaining, CWideString());
    EXPECT_EQ(run.view.title, CWideString(L"0% 正在压缩..."));
    run.state.SetCompleted(20000);
    run.Tick(1000);
    // 20000 / 1024 = 19.53, truncated to 19.
    EXPECT_EQ(run.view.total, CWideString(L"19 KB"));
    EXPECT_EQ(run.view.positions.back(), 0u);
}

TEST(ProgressDisplayTest, ATotalOfZeroDividesByOne)
{
    CDisplayRun run;
    run.state.SetTotal(0);
    run.Tick();
    // A total of zero gives 0% and a range of 0 instead of a division by zero.
    EXPECT_EQ(run.view.title, CWideString(L"0% 正在压缩..."));
    EXPECT_EQ(run.view.range, 0u);
}

TEST(ProgressDisplayTest, TotalsAbove31BitsShiftRangeAndPositionsAlike)
{
    struct Case {
        UInt64 total;
        int shift;
    } const cases[] = {
        { 0x7FFFFFFF, 0 },
        { 0x80000000, 1 },
        { 3ull << 30, 1 },
        { 1ull << 40, 10 },
        { ~0ull - 1, 33 }, // all ones would mean "no total"
    };
    // The shift is the smallest one that brings the total under 31 bits: 1 << 40 shifted by 9 is
    // still 1 << 31, so 10 is needed, and 2^64 - 2 shifted by 33 is exactly 0x7FFFFFFF. The
    // position uses the same shift, so half the total stays at half the bar.
    for (auto const& c : cases) {
        CDisplayRun run;
        run.state.SetTotal(c.total);
        run.state.SetCompleted(c.total / 2);
        run.Tick();
        EXPECT_EQ(run.display.BarShift(), c.shift) << c.total;
        ASSERT_TRUE(run.view.range.has_value());
        EXPECT_LE(*run.view.range, 0x7FFFFFFFu);
        EXPECT_EQ(*run.view.range, static_cast<UInt32>(c.total >> c.shift));
        EXPECT_EQ(run.view.positions.back(), static_cast<UInt32>((c.total / 2) >> c.shift));
    }
}

TEST(ProgressDisplayTest, TheBarMovesAbout1024TimesAndAlwaysReachesTheEnd)
{
    CDisplayRun run;
    UInt64 const total = 10'000'000;
    run.state.SetTotal(total);
    // 10,001 ticks, one per 1000 bytes; 10,000,000 fits in 31 bits, so positions are in bytes and
    // the last one equals the total.
    for (UInt64 done = 0; done <= total; done += 1000) {
        run.state.SetCompleted(done);
        run.Tick(1);
    }
    EXPECT_LE(run.view.positions.size(), 1026u);
    EXPECT_GE(run.view.positions.size(), 900u); // it does move along
    EXPECT_EQ(run.view.positions.back(), total);
    // Going back is shown at once.
    run.state.SetCompleted(10);
    run.Tick(1);
    EXPECT_EQ(run.view.positions.back(), 10u);
}

TEST(ProgressDisplayTest, RemainingTimeAndSpeedFollowTheElapsedTime)
{
    CDisplayRun run;
    run.state.SetTotal(100'000);
    run.state.SetCompleted(25'000);
    // After 2 s for 25000 of 100000 bytes, the remaining time is 2 s × 75000 / 25000 = 6 s, and
    // the speed is 12500 B/s, above 10240, so 12500 / 1024 = 12.2 is shown as 12 KB/s.
    run.Tick(2000);
    EXPECT_EQ(run.view.elapsed, CWideString(L"00:00:02"));
    EXPECT_EQ(run.view.remaining, CWideString(L"00:00:06")); // 2 s for a quarter, 6 s for the rest
    EXPECT_EQ(run.view.speed, CWideString(L"12 KB/s"));      // 12500 B/s
    EXPECT_EQ(run.view.title, CWideString(L"25% 正在压缩..."));
    // Within the same second nothing but the bar and the title moves.
    run.state.SetCompleted(100'000);
    run.Tick(100);
    EXPECT_EQ(run.view.remaining, CWideString(L"00:00:06"));
    EXPECT_EQ(run.view.title, CWideString(L"100% 正在压缩..."));
    // Only when the elapsed time reaches 3 s is the remaining time worked out again, now from a
    // completed total.
    run.Tick(900);
    EXPECT_EQ(run.view.remaining, CWideString(L"00:00:00"));
}

TEST(ProgressDisplayTest, PausedTimeIsNotCountedAndTheTitleSaysPaused)
{
    CDisplayRun run;
    run.state.SetTotal(1000);
    run.state.SetCompleted(500);
    run.Tick(1000);
    // TogglePause returns true when it pauses and false when it resumes.
    EXPECT_TRUE(run.state.TogglePause());
    // The pause begins 1500 ms after the start; the next 60 s of ticks are not counted, and 500 ms
    // after resuming the elapsed time is 1000 + 500 + 500 = 2000 ms.
    run.display.PauseChanged(true, run.now += 500);
    run.display.ShowTitles(true, run.view);
    EXPECT_EQ(run.view.title, CWideString(L"暂定 50% 正在压缩..."));
    auto const elapsedWhenPaused = run.display.ElapsedMs();
    run.Tick(60'000); // ticks do nothing while paused
    EXPECT_EQ(run.display.ElapsedMs(), elapsedWhenPaused);
    EXPECT_FALSE(run.state.TogglePause());
    run.display.PauseChanged(false, run.now);
    run.Tick(500);
    EXPECT_EQ(run.display.ElapsedMs(), 2000u);
    EXPECT_EQ(run.view.elapsed, CWideString(L"00:00:02"));
}

TEST(ProgressDisplayTest, StatusLineAndTitlesShortenLongTexts)
{
    CDisplayRun run;
    run.display.TitleParts().hasTitleWindow = true;
    run.display.TitleParts().operationLine = L"正在复制... ";
    run.display.TitleParts().caption = L"Kelbra";
    CWideString longName;
    for (int i = 0; i < 40; ++i)
        longName += static_cast<wchar_t>(L'a' + i % 26);
    CWideString longStatus;
    for (int i = 0; i < 80; ++i)
        longStatus += static_cast<wchar_t>(L'0' + i % 10);
    run.state.SetCurrentName(longName);
    run.state.SetStatusText(longStatus);
    run.Tick();
    // The status line is cut to 68 characters and the current name to 36 before it is added after
    // the operation title and a blank; with hasTitleWindow the window title is built from the
    // operation line and the caption.
    EXPECT_EQ(run.view.status, ShortenText(longStatus, 68));
    EXPECT_EQ(run.view.title, CWideString(L"0% 正在压缩... ") + ShortenText(longName, 36));
    EXPECT_EQ(run.view.windowTitle, CWideString(L"0% 正在复制... Kelbra"));
    // Unchanged texts are not written again.
    run.Tick();
    // The second tick sees the same texts, so neither count rises above one.
    EXPECT_EQ(run.view.statusWrites, 1);
    EXPECT_EQ(run.view.totalWrites, 1); // "0 B" done, no total
}

TEST(ProgressStateTest, CancelEndsTheWaitOfAPausedWorker)
{
    CProgressState state;
    // Running, CheckBreak returns S_OK; once cancelled, even while paused, it returns E_ABORT
    // instead of staying in the pause.
    EXPECT_EQ(state.CheckBreak(), S_OK);
    state.TogglePause();
    state.Cancel();
    EXPECT_EQ(state.CheckBreak(), E_ABORT);
}

}
