// Windows: creation and destruction sequences, geometry, the tree, text and
// data slots, subclassing, enabling, focus, activation and capture.
#include "GuiTestSupport.h"

#include "platform/base/LastError.h"

namespace {

using Messages = std::vector<UINT>;

// The codes the lifecycle test keeps when it reads the recorder's log. Any other message the
// window gets is left out, so the comparison checks only the order of these thirteen.
const Messages kLifecycle = { WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS,
                              WM_WINDOWPOSCHANGED, WM_PAINT, WM_ERASEBKGND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY };

}

class WindowTest : public CGuiTest { };

// The expected list is kLifecycle itself: each of these messages arrives exactly once, in this
// order, from creation through the first paint to the close.
TEST_F(WindowTest, CreationShowPaintAndDestructionComeInWin32Order)
{
    HWND hwnd = m_recorder.Create(WS_OVERLAPPED | WS_VISIBLE, RECT { 0, 0, 200, 100 }, nullptr, 0, L"Main");
    ASSERT_NE(hwnd, nullptr);
    // WM_PAINT is produced only when the queue is read, so without this pump the window would be
    // destroyed before painting and WM_PAINT and WM_ERASEBKGND would be missing.
    Pump();
    // Default handling of WM_CLOSE destroys the window, so the handle is already dead when
    // SendMessage returns.
    SendMessage(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(m_recorder.Messages(hwnd, kLifecycle),
              (Messages { WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS,
                          WM_WINDOWPOSCHANGED, WM_PAINT, WM_ERASEBKGND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY }));
}

// A child lives inside the parent's teardown: the parent's WM_DESTROY comes first, the child is
// fully destroyed, and only then does the parent get WM_NCDESTROY. An owned popup is destroyed
// completely before any of that.
TEST_F(WindowTest, ChildrenAreDestroyedBetweenTheParentsDestroyAndNcDestroy)
{
    HWND parent = m_recorder.Create(WS_OVERLAPPED, RECT { 0, 30, 200, 200 });
    HWND child = m_recorder.Create(WS_CHILD | WS_VISIBLE, RECT { 10, 10, 50, 50 }, parent, 0, L"", 7);
    HWND owned = m_recorder.Create(WS_POPUP, RECT { 0, 30, 20, 50 }, parent);
    // Creation traffic is dropped so the log holds only what DestroyWindow causes.
    m_recorder.Clear();
    DestroyWindow(parent);
    std::vector<std::pair<HWND, UINT>> expected = {
        { owned, WM_DESTROY }, { owned, WM_NCDESTROY },   // owned windows go first
        { parent, WM_DESTROY }, { child, WM_DESTROY }, { child, WM_NCDESTROY }, { parent, WM_NCDESTROY },
    };
    std::vector<std::pair<HWND, UINT>> actual;
    // The log holds (window, message) pairs for every recorded window in arrival order; only the
    // two destroy codes are kept for the comparison.
    for (auto& entry : m_recorder.Log()) {
        if (entry.second == WM_DESTROY || entry.second == WM_NCDESTROY)
            actual.push_back(entry);
    }
    EXPECT_EQ(actual, expected);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(owned));
}

// Answering -1 to WM_CREATE makes CreateWindowEx return null. The half-made window still gets
// WM_DESTROY and WM_NCDESTROY, and it never reaches the point where WS_VISIBLE would show it.
TEST_F(WindowTest, CreateFailsWhenWmCreateAnswersMinusOne)
{
    m_recorder.SetHandler([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CREATE)
            return -1;
        return std::nullopt;
    });
    HWND hwnd = m_recorder.Create(WS_OVERLAPPED | WS_VISIBLE, RECT { 0, 0, 10, 10 });
    EXPECT_EQ(hwnd, nullptr);
    // No handle came back, so the messages are looked up with a null window.
    EXPECT_EQ(m_recorder.Messages(nullptr, { WM_DESTROY, WM_NCDESTROY }), (Messages { WM_DESTROY, WM_NCDESTROY }));
    EXPECT_EQ(m_recorder.Count(WM_SHOWWINDOW), 0);
}

TEST_F(WindowTest, UnknownClassAndMissingParentFail)
{
    // The last error is cleared first so the check below reads the code this failing call set, not
    // an older one.
    SetLastError(0);
    EXPECT_EQ(CreateWindowEx(0, L"NoSuchClass", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 1407u);
    // WS_CHILD without a parent window is refused.
    EXPECT_EQ(m_recorder.Create(WS_CHILD, RECT { 0, 0, 1, 1 }, nullptr), nullptr);
}

TEST_F(WindowTest, DefaultSizeFillsTheApplicationArea)
{
    HWND hwnd = m_recorder.CreateDefaultSize(0, L"");
    RECT rect;
    GetWindowRect(hwnd, &rect);
    // The title strip takes the top 26 pixels at 96 dpi.
    EXPECT_EQ(rect, (RECT { 0, 26, 480, 640 }));
}

TEST_F(WindowTest, CoordinatesOfNestedWindows)
{
    // Worked offsets: the top window's client area starts at (21, 41) because of the 1-pixel
    // border. The child starts at (31, 46) and the grandchild at (34, 50), so the grandchild spans
    // 34..44 by 50..60 on screen.
    HWND top = m_recorder.Create(WS_POPUP | WS_VISIBLE | WS_BORDER, RECT { 20, 40, 220, 240 });
    HWND child = m_recorder.Create(WS_CHILD | WS_VISIBLE, RECT { 10, 5, 110, 105 }, top);
    HWND grandchild = m_recorder.Create(WS_CHILD | WS_VISIBLE, RECT { 3, 4, 13, 14 }, child);
    RECT client;
    GetClientRect(top, &client);
    EXPECT_EQ(client, (RECT { 0, 0, 198, 198 })); // the border takes a pixel on each side
    RECT rect;
    GetWindowRect(grandchild, &rect);
    EXPECT_EQ(rect, (RECT { 20 + 1 + 10 + 3, 40 + 1 + 5 + 4, 44, 60 }));
    POINT point { 0, 0 };
    ClientToScreen(grandchild, &point);
    // (34, 50) less the top client origin (21, 41) gives (13, 9). Mapping (1, 1) from the
    // grandchild into the child adds its offset (3, 4) to give (4, 5).
    EXPECT_EQ(point, (POINT { 34, 50 }));
    ScreenToClient(top, &point);
    EXPECT_EQ(point, (POINT { 13, 9 }));
    POINT mapped { 1, 1 };
    MapWindowPoints(grandchild, child, &mapped, 1);
    EXPECT_EQ(mapped, (POINT { 4, 5 }));
    EXPECT_EQ(WindowFromPoint(POINT { 35, 51 }), grandchild);
    // (32, 47) is inside the child (31..131, 46..146) but outside the grandchild.
    EXPECT_EQ(WindowFromPoint(POINT { 32, 47 }), child);
    // ChildWindowFromPoint takes the parent's client coordinates: (12, 6) falls in the child's
    // 10..110 by 5..105. (150, 150) hits no child, so the parent itself is returned.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT { 12, 6 }), child);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT { 150, 150 }), top);

    // A disabled child answers for its parent.
    EnableWindow(grandchild, FALSE);
    // (35, 51) is still inside the grandchild, but the hit now goes to the child that contains it.
    EXPECT_EQ(WindowFromPoint(POINT { 35, 51 }), child);
}

TEST_F(WindowTest, MovingSendsMoveAndSizeOnlyForWhatChanged)
{
    HWND hwnd = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 100, 100 });
    m_recorder.Clear();
    struct Case {
        RECT rect;
        Messages expected;
    };
    // The rectangles are left, top, right, bottom; MoveWindow gets width and height. First case:
    // only the left changes, so only WM_MOVE. Second case: the corner stays at (10, 30) and the
    // size grows from 100×70 to 120×90, so only WM_SIZE. Third case: both change. Fourth case: the
    // same rectangle again sends neither.
    const Case cases[] = {
        { { 10, 30, 110, 100 }, { WM_MOVE } },
        { { 10, 30, 130, 120 }, { WM_SIZE } },
        { { 0, 40, 50, 60 }, { WM_MOVE, WM_SIZE } },
        { { 0, 40, 50, 60 }, {} },
    };
    for (const Case& c : cases) {
        m_recorder.Clear();
        MoveWindow(hwnd, c.rect.left, c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top, TRUE);
        EXPECT_EQ(m_recorder.Messages(hwnd, { WM_MOVE, WM_SIZE }), c.expected);
        RECT now;
        GetWindowRect(hwnd, &now);
        EXPECT_EQ(now, c.rect);
    }
}

TEST_F(WindowTest, ZOrderAndSiblings)
{
    HWND parent = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 300, 300 });
    HWND a = m_recorder.Create(WS_CHILD | WS_VISIBLE, RECT { 0, 0, 100, 100 }, parent, 0, L"a", 1);
    HWND b = m_recorder.Create(WS_CHILD | WS_VISIBLE, RECT { 50, 50, 150, 150 }, parent, 0, L"b", 2);
    // The newer child lies on top.
    EXPECT_EQ(GetWindow(parent, GW_CHILD), b);
    // At (60, 90) the children overlap (a covers 0..100, b covers 50..150), so the hit test shows
    // which one is on top.
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
    EXPECT_EQ(WindowFromPoint(POINT { 60, 90 }), b);
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), a);
    EXPECT_EQ(WindowFromPoint(POINT { 60, 90 }), a);
    // HWND_BOTTOM puts a under b again, so b is once more the first child.
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), b);
    // The ids are the last arguments given to Create above.
    EXPECT_EQ(GetDlgItem(parent, 1), a);
    EXPECT_EQ(GetDlgCtrlID(b), 2);
    EXPECT_TRUE(IsChild(parent, a));
    EXPECT_FALSE(IsChild(a, parent));
    EXPECT_EQ(GetParent(a), parent);

    ShowWindow(b, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(b));
    EXPECT_EQ(WindowFromPoint(POINT { 60, 90 }), a);
    // Hiding the parent hides the children with it.
    ShowWindow(parent, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(a));
    EXPECT_EQ(WindowFromPoint(POINT { 60, 90 }), nullptr);
}

TEST_F(WindowTest, TextUserDataExtraAndClassName)
{
    HWND hwnd = m_recorder.Create(WS_POPUP, RECT { 0, 30, 10, 40 }, nullptr, 0, L"文件夹 1");
    wchar_t text[16];
    // The title has five characters. A buffer of 3 gets two of them plus the terminator.
    EXPECT_EQ(GetWindowText(hwnd, text, 16), 5);
    EXPECT_STREQ(text, L"文件夹 1");
    EXPECT_EQ(GetWindowText(hwnd, text, 3), 2); // cut to the buffer, terminated
    EXPECT_STREQ(text, L"文件");
    EXPECT_TRUE(SetWindowText(hwnd, L"Kelbra"));
    EXPECT_EQ(GetWindowTextLength(hwnd), 6);
    EXPECT_EQ(GetClassName(hwnd, text, 16), 12);
    EXPECT_STREQ(text, L"TestRecorder");

    // The user-data slot holds a full pointer; the 32-bit accessors refuse it.
    auto* marker = reinterpret_cast<LONG_PTR*>(&text);
    // The slot's previous value is kept and written back below, so whatever put it there finds it
    // again.
    LONG_PTR recorder = GetWindowLongPtr(hwnd, GWLP_USERDATA);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(marker));
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(marker));
    EXPECT_EQ(GetWindowLong(hwnd, GWL_USERDATA), 0);
    EXPECT_EQ(GetLastError(), 1413u);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, recorder);
    // The style is still readable through the 32-bit accessor.
    EXPECT_EQ(GetWindowLong(hwnd, GWL_STYLE) & WS_POPUP, static_cast<LONG>(WS_POPUP));

    // Class and title together, the title alone, a wrong title, and an unknown class with any
    // title.
    EXPECT_EQ(FindWindow(L"TestRecorder", L"Kelbra"), hwnd);
    EXPECT_EQ(FindWindow(nullptr, L"Kelbra"), hwnd);
    EXPECT_EQ(FindWindow(L"TestRecorder", L"Other"), nullptr);
    EXPECT_EQ(FindWindow(L"NoSuchClass", nullptr), nullptr);

    EXPECT_TRUE(SetProp(hwnd, L"pane", reinterpret_cast<HANDLE>(2)));
    EXPECT_EQ(GetProp(hwnd, L"pane"), reinterpret_cast<HANDLE>(2));
    // RemoveProp hands back the stored value and clears the entry.
    EXPECT_EQ(RemoveProp(hwnd, L"pane"), reinterpret_cast<HANDLE>(2));
    EXPECT_EQ(GetProp(hwnd, L"pane"), nullptr);
}

namespace {

// A subclassing chain: each procedure tags WM_USER's answer and passes it on.
WNDPROC g_previousInner = nullptr;
// Each slot holds the procedure that was in place before its own hook, so each hook calls on down
// the chain.
WNDPROC g_previousOuter = nullptr;

// With the class procedure answering 1, this makes 12, and the outer hook turns that into 123.
LRESULT CALLBACK InnerSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        return CallWindowProc(g_previousInner, hwnd, message, wParam, lParam) * 10 + 2;
    return CallWindowProc(g_previousInner, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK OuterSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        return CallWindowProc(g_previousOuter, hwnd, message, wParam, lParam) * 10 + 3;
    if (message == WM_USER + 1)
        return 99; // swallowed here, never reaches the class procedure
    return CallWindowProc(g_previousOuter, hwnd, message, wParam, lParam);
}

}

TEST_F(WindowTest, SubclassingChainsThroughTheProcedureSlot)
{
    m_recorder.SetHandler([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER)
            return 1;
        return std::nullopt;
    });
    HWND hwnd = m_recorder.Create(WS_POPUP, RECT { 0, 30, 10, 40 });
    // Setting the slot returns what was there before. The first hook replaces the class procedure.
    g_previousInner = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InnerSubclass)));
    EXPECT_EQ(g_previousInner, &CRecorder::Proc);
    // The outer hook is installed last, so it runs first and calls the inner one.
    g_previousOuter = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OuterSubclass)));
    EXPECT_EQ(g_previousOuter, &InnerSubclass);
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 123);
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 1, 0, 0), 99);
    // The recorder never logged WM_USER + 1, which shows the outer hook stopped it.
    EXPECT_EQ(m_recorder.Count(WM_USER + 1), 0);
    // Posted messages go through the chain too.
    m_recorder.Clear();
    // Dispatching a posted message calls whatever procedure is in the slot at that time, so both
    // hooks run and the recorder sees it once.
    PostMessage(hwnd, WM_USER, 0, 0);
    Pump();
    EXPECT_EQ(m_recorder.Count(WM_USER), 1);
    // Unhooking restores the class procedure.
    SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previousInner));
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 1);
}

TEST_F(WindowTest, FocusMovesWithKillAndSetFocus)
{
    HWND top = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 200, 200 });
    HWND a = m_recorder.Create(WS_CHILD | WS_VISIBLE, RECT { 0, 0, 10, 10 }, top);
    HWND b = m_recorder.Create(WS_CHILD | WS_VISIBLE, RECT { 20, 0, 30, 10 }, top);
    // A new visible top-level window becomes active and takes the focus itself.
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);
    SetFocus(a);
    m_recorder.Clear();
    // SetFocus returns the window that had the focus. The full, unfiltered log must hold just the
    // kill on a followed by the set on b.
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    auto log = m_recorder.Log();
    std::vector<std::pair<HWND, UINT>> expected = { { a, WM_KILLFOCUS }, { b, WM_SETFOCUS } };
    EXPECT_EQ(log, expected);

    // Disabling the focus window takes the focus away.
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(IsWindowEnabled(b));
    // The focus is killed before WM_ENABLE tells b it was disabled.
    EXPECT_EQ(m_recorder.Messages(b, { WM_KILLFOCUS, WM_ENABLE }), (Messages { WM_KILLFOCUS, WM_ENABLE }));
    EXPECT_TRUE(EnableWindow(b, TRUE)); // answers that it was disabled
    EXPECT_TRUE(IsWindowEnabled(b));
}

// A popup created with first as its parent is owned by it. The newer one becomes active,
// foreground and topmost.
TEST_F(WindowTest, ActivationFollowsTheTopLevelWindows)
{
    HWND first = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 200, 200 }, nullptr, 0, L"first");
    HWND second = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 200, 200 }, first, 0, L"second");
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetForegroundWindow(), second);
    EXPECT_EQ(GetTopWindow(nullptr), second);
    m_recorder.Clear();
    // Closing the owned window gives the activation back to its owner.
    DestroyWindow(second);
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetForegroundWindow(), first);
    // First gets exactly one WM_ACTIVATE when the activation comes back to it.
    EXPECT_EQ(m_recorder.Messages(first, { WM_ACTIVATE }), (Messages { WM_ACTIVATE }));
}

TEST_F(WindowTest, CaptureRoutesThePointerAndReportsItsLoss)
{
    HWND top = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 480, 400 });
    HWND left = m_recorder.Create(WS_CHILD | WS_VISIBLE, RECT { 0, 0, 100, 100 }, top);
    HWND right = m_recorder.Create(WS_CHILD | WS_VISIBLE, RECT { 200, 0, 300, 100 }, top);
    // Creation and paint traffic is handled first, so the Clear below leaves a log with only the
    // pointer messages.
    Pump();
    SetCapture(left);
    EXPECT_EQ(GetCapture(), left);
    m_recorder.Clear();
    // The right child spans screen x 200..300 and y 30..130, so the press lands on it, yet the
    // capture sends the input to left.
    InjectPointerDown(250, 50); // over the right child
    InjectPointerMove(260, 60);
    InjectPointerUp(260, 60);
    Pump();
    EXPECT_EQ(m_recorder.Count(WM_LBUTTONDOWN, left), 1);
    EXPECT_EQ(m_recorder.Count(WM_LBUTTONUP, left), 1);
    EXPECT_EQ(m_recorder.Count(WM_LBUTTONDOWN, right), 0);
    m_recorder.Clear();
    SetCapture(right);
    Pump();
    // Moving the capture tells the window that lost it.
    EXPECT_EQ(m_recorder.Count(WM_CAPTURECHANGED, left), 1);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(m_recorder.Count(WM_CAPTURECHANGED, right), 1);
    // Without capture the window under the stylus gets it, in client coordinates.
    m_recorder.Clear();
    LPARAM where = 0;
    m_recorder.SetHandler([&](HWND hwnd, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (hwnd == right && message == WM_LBUTTONDOWN)
            where = lParam;
        return std::nullopt;
    });
    InjectTap(250, 50);
    Pump();
    EXPECT_EQ(m_recorder.Count(WM_LBUTTONDOWN, right), 1);
    // Screen (250, 50) less the right child's screen origin (200, 30) gives client (50, 20),
    // packed with x in the low word.
    EXPECT_EQ(where, MAKELPARAM(50, 20));
}

TEST_F(WindowTest, DisabledOwnerTakesNoInput)
{
    HWND owner = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 30, 480, 400 });
    Pump();
    EnableWindow(owner, FALSE);
    m_recorder.Clear();
    InjectTap(100, 100);
    Pump();
    // Counting without a window checks every recorded window: the tap reaches none of them.
    EXPECT_EQ(m_recorder.Count(WM_LBUTTONDOWN), 0);
}
