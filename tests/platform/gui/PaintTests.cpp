// Painting: invalidation coalesces into one WM_PAINT, BeginPaint clips to the
// update region and erases first, suspended redraw, exposure of what lies
// beneath a hidden window, and UpdateWindow painting at once.
#include "GuiTestSupport.h"

namespace {

// A handler that paints its client area in one colour (or only the update
// region's bounding box it was given).
CRecorder::Handler PaintWith(COLORREF color, RECT* lastPaint = nullptr)
{
    return [color, lastPaint](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(hwnd, &paint);
        if (lastPaint)
            *lastPaint = paint.rcPaint;
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(hdc, &client, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &paint);
        return 0;
    };
}

}

class PaintTest : public CGuiTest { };

TEST_F(PaintTest, ManyInvalidationsMakeOnePaintOfTheirUnion)
{
    RECT painted {};
    m_recorder.SetHandler(PaintWith(RGB(0, 0, 255), &painted));
    HWND hwnd = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 200, 230 });
    Pump();
    EXPECT_EQ(m_recorder.Count(WM_PAINT), 1);
    m_recorder.Clear();
    RECT a { 10, 10, 20, 20 };
    RECT b { 50, 60, 70, 80 };
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, &b, FALSE);
    InvalidateRect(hwnd, &a, TRUE);
    // Nothing paints until the loop turns.
    EXPECT_EQ(m_recorder.Count(WM_PAINT), 0);
    Pump();
    EXPECT_EQ(m_recorder.Count(WM_PAINT), 1);
    EXPECT_EQ(painted, (RECT { 10, 10, 70, 80 }));
    // Erasing was asked for once, so WM_ERASEBKGND came with the paint.
    EXPECT_EQ(m_recorder.Count(WM_ERASEBKGND), 1);
    EXPECT_EQ(ScreenColor(15, 45), RGB(0, 0, 255));
}

TEST_F(PaintTest, BeginPaintClipsToTheUpdateRegion)
{
    COLORREF color = RGB(255, 0, 0);
    m_recorder.SetHandler([&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_ERASEBKGND)
            return 1; // the paint below covers it
        if (message != WM_PAINT)
            return std::nullopt;
        return PaintWith(color)(hwnd, message, 0, 0);
    });
    HWND hwnd = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 200, 230 });
    Pump();
    EXPECT_EQ(ScreenColor(100, 130), RGB(255, 0, 0));
    color = RGB(0, 255, 0);
    RECT area { 10, 10, 20, 20 };
    InvalidateRect(hwnd, &area, FALSE);
    Pump();
    EXPECT_EQ(ScreenColor(15, 45), RGB(0, 255, 0));  // inside the invalidated area
    EXPECT_EQ(ScreenColor(25, 45), RGB(255, 0, 0));  // outside: untouched although the handler filled all
    EXPECT_EQ(ScreenColor(15, 55), RGB(255, 0, 0));
}

TEST_F(PaintTest, ProcedureThatDoesNotValidateGetsOnePaint)
{
    // A procedure that ignores WM_PAINT must not be called forever.
    m_recorder.SetHandler([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return message == WM_PAINT ? std::optional<LRESULT>(0) : std::nullopt;
    });
    HWND hwnd = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 100, 100 });
    Pump();
    EXPECT_EQ(m_recorder.Count(WM_PAINT, hwnd), 1);
}

TEST_F(PaintTest, SetRedrawSuspendsPaintingUntilResumed)
{
    m_recorder.SetHandler(PaintWith(RGB(10, 20, 30)));
    HWND hwnd = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 100, 100 });
    Pump();
    m_recorder.Clear();
    SendMessage(hwnd, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < 5; ++i)
        InvalidateRect(hwnd, nullptr, TRUE);
    Pump();
    EXPECT_EQ(m_recorder.Count(WM_PAINT), 0);
    SendMessage(hwnd, WM_SETREDRAW, TRUE, 0);
    Pump();
    EXPECT_EQ(m_recorder.Count(WM_PAINT), 1);
}

TEST_F(PaintTest, HidingAWindowRepaintsWhatWasBeneath)
{
    CRecorder overRecorder;
    m_recorder.SetHandler(PaintWith(RGB(0, 128, 0)));
    HWND under = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 300, 300 });
    overRecorder.SetHandler(PaintWith(RGB(128, 0, 0)));
    HWND over = overRecorder.Create(WS_POPUP | WS_VISIBLE, RECT { 100, 130, 200, 230 });
    Pump();
    EXPECT_EQ(ScreenColor(150, 180), RGB(128, 0, 0));
    EXPECT_EQ(ScreenColor(50, 80), RGB(0, 128, 0));
    m_recorder.Clear();
    ShowWindow(over, SW_HIDE);
    Pump();
    EXPECT_EQ(m_recorder.Count(WM_PAINT, under), 1);
    EXPECT_EQ(ScreenColor(150, 180), RGB(0, 128, 0));
    DestroyWindow(over);
    // Moving a window off the desktop leaves the desktop colour behind.
    MoveWindow(under, 0, 330, 300, 300, TRUE);
    Pump();
    EXPECT_EQ(ScreenColor(50, 80), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ScreenColor(50, 380), RGB(0, 128, 0));
}

TEST_F(PaintTest, UpdateWindowPaintsImmediately)
{
    m_recorder.SetHandler(PaintWith(RGB(1, 2, 3)));
    HWND hwnd = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 100, 100 });
    EXPECT_EQ(m_recorder.Count(WM_PAINT), 0);
    UpdateWindow(hwnd);
    EXPECT_EQ(m_recorder.Count(WM_PAINT), 1);
    EXPECT_EQ(ScreenColor(50, 60), RGB(1, 2, 3));
    UpdateWindow(hwnd); // nothing left to paint
    EXPECT_EQ(m_recorder.Count(WM_PAINT), 1);
    RECT update;
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
    InvalidateRect(hwnd, nullptr, FALSE);
    EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    ValidateRect(hwnd, nullptr);
    Pump();
    EXPECT_EQ(m_recorder.Count(WM_PAINT), 1);
}

TEST_F(PaintTest, ChildrenAreClippedOutOfTheParentsPaint)
{
    CRecorder childRecorder;
    m_recorder.SetHandler(PaintWith(RGB(200, 200, 0)));
    childRecorder.SetHandler(PaintWith(RGB(0, 0, 200)));
    HWND parent = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 200, 230 });
    HWND child = childRecorder.Create(WS_CHILD | WS_VISIBLE, RECT { 50, 50, 100, 100 }, parent);
    Pump();
    EXPECT_EQ(ScreenColor(75, 105), RGB(0, 0, 200));
    childRecorder.Clear();
    // Repainting the parent does not paint over (or repaint) the child.
    InvalidateRect(parent, nullptr, TRUE);
    Pump();
    EXPECT_EQ(ScreenColor(75, 105), RGB(0, 0, 200));
    EXPECT_EQ(childRecorder.Count(WM_PAINT), 0);
    EXPECT_EQ(ScreenColor(10, 40), RGB(200, 200, 0));
    DestroyWindow(child);
    Pump();
    EXPECT_EQ(ScreenColor(75, 105), RGB(200, 200, 0));
}

TEST_F(PaintTest, ChildrenOfAHiddenParentPaintWhenItShows)
{
    // Dialogs and message boxes build their children before they show.
    CRecorder childRecorder;
    m_recorder.SetHandler(PaintWith(RGB(200, 200, 0)));
    childRecorder.SetHandler(PaintWith(RGB(0, 0, 200)));
    HWND parent = m_recorder.Create(WS_POPUP, RECT { 0, 30, 200, 230 });
    std::vector<HWND> children;
    for (int i = 0; i < 3; ++i)
        children.push_back(childRecorder.Create(WS_CHILD | WS_VISIBLE, RECT { 10 + 60 * i, 10, 60 + 60 * i, 60 }, parent));
    Pump();
    EXPECT_EQ(childRecorder.Count(WM_PAINT), 0);
    ShowWindow(parent, SW_SHOW);
    Pump();
    for (HWND child : children)
        EXPECT_EQ(childRecorder.Count(WM_PAINT, child), 1);
    EXPECT_EQ(ScreenColor(150, 60), RGB(0, 0, 200));
    for (HWND child : children)
        DestroyWindow(child);
}

TEST_F(PaintTest, AChildGoingAwayLeavesTheParentsScrollBarAndFrameDrawn)
{
    // A label editor over a bordered list closes: what it uncovered is
    // painted again, and the border's colour never spreads over the bar.
    CRecorder childRecorder;
    m_recorder.SetHandler(PaintWith(RGB(200, 200, 0)));
    childRecorder.SetHandler(PaintWith(RGB(0, 0, 200)));
    HWND parent = m_recorder.Create(WS_POPUP | WS_VISIBLE | WS_BORDER | WS_VSCROLL, RECT { 0, 30, 200, 230 });
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0 };
    SetScrollInfo(parent, SB_VERT, &info, TRUE);
    HWND child = childRecorder.Create(WS_CHILD | WS_VISIBLE, RECT { 20, 20, 120, 60 }, parent);
    Pump();
    int const barX = 200 - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    int const barY = 30 + 100; // the middle of the bar's track
    COLORREF const bar = ScreenColor(barX, barY);
    COLORREF const frame = GetSysColor(COLOR_WINDOWFRAME);
    EXPECT_NE(bar, frame) << "the bar is drawn in its own colours";
    EXPECT_EQ(ScreenColor(0, 130), frame);
    DestroyWindow(child);
    Pump();
    EXPECT_EQ(ScreenColor(50, 30 + 1 + 40), RGB(200, 200, 0));
    EXPECT_EQ(ScreenColor(barX, barY), bar);
    EXPECT_EQ(ScreenColor(0, 130), frame);
}
