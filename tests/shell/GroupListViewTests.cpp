// The grouped command list on the headless screen: taps expand and collapse
// groups and send commands to the main window, Up and Down wrap through the
// visible rows, Enter acts on the selected row (the last one before any
// selection), and the scroll bar and the keys keep the selection in view.
#include "resources/ProgramResources.h"
#include "shell/GroupListView.h"
#include "shell/Scaling.h"
#include "shell/SharedImages.h"
#include "shell/Theme.h"
#include "support/UiTestKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr wchar_t kMainClass[] = L"GroupListTestMain";
constexpr wchar_t kFrameClass[] = L"GroupListTestFrame";

// What reached the main window: commands and forwarded keys.
struct CReceived {
    std::mutex lock;
    std::vector<UINT> commands;
    std::vector<UINT> keys;
};
CReceived g_received;

LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND || message == WM_KEYDOWN) {
        std::lock_guard guard(g_received.lock);
        (message == WM_COMMAND ? g_received.commands : g_received.keys).push_back(static_cast<UINT>(wParam));
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Three groups: A carries command 100, B holds two rows (201, 202), C carries
// 300 and has a title too long for its row (it ends in an ellipsis).
void BuildThreeGroups(CGroupListView& view)
{
    view.AddGroup(L"A", L"a", 100);
    CCommandGroup& b = view.AddGroup(L"B", L"b", 0);
    view.AddRow(b, L"b1", L"first", 201);
    view.AddRow(b, L"b2", L"second", 202);
    view.AddGroup(L"C, a title far longer than the row is wide", L"c", 300);
}

class GroupListViewTest : public ::testing::Test {
protected:
    void TearDown() override { Stop(); }

    void Stop()
    {
        if (m_kit)
            m_kit->OnUiThread([this] { DestroyWindow(m_main); });
        m_kit.reset();
        m_view.reset();
        std::lock_guard guard(g_received.lock);
        g_received.commands.clear();
        g_received.keys.clear();
    }

    // The view as the main frame holds it: a child of a child of the main
    // window, `rows` rows high.
    void Start(std::function<void(CGroupListView&)> const& build, int rows = 5)
    {
        Stop();
        m_view.emplace();
        m_kit.emplace();
        m_kit->Start([this, build, rows] {
            RegisterProgramResources();
            CTheme::Instance().BuildFonts();
            BuildSharedImageLists();
            WNDCLASS main {};
            main.lpfnWndProc = MainProc;
            main.lpszClassName = kMainClass;
            RegisterClass(&main);
            WNDCLASS frame {};
            frame.lpfnWndProc = DefWindowProc;
            frame.lpszClassName = kFrameClass;
            RegisterClass(&frame);
            // In the application area, below the title strip, as the program's main window.
            m_main = CreateWindowEx(0, kMainClass, L"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
            HWND frameWindow = CreateWindowEx(0, kFrameClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 480, 600, m_main,
                                              nullptr, nullptr, nullptr);
            build(*m_view);
            m_view->Create(0, L"GroupListTestView", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 0, 0, frameWindow,
                          nullptr, nullptr);
            MoveWindow(m_view->Handle(), 0, 0, 400, rows * ScaleY(40), TRUE);
        });
        m_kit->WaitIdle();
    }

    HWND View() const { return m_view->Handle(); }
    int RowHeight() { return m_kit->OnUiThread([] { return ScaleY(40); }); }
    void TapRow(int visibleRow) { m_kit->Tap(View(), POINT { 200, visibleRow * RowHeight() + RowHeight() / 2 }); }
    void FocusWithoutSelection()
    {
        m_kit->OnUiThread([this] { SetFocus(View()); });
        m_kit->WaitIdle();
    }
    int Selected() { return m_kit->OnUiThread([this] { return m_view->SelectedRow(); }); }
    int Visible() { return m_kit->OnUiThread([this] { return m_view->VisibleRowCount(); }); }
    int Position() { return m_kit->OnUiThread([this] { return m_view->ScrollPosition(); }); }
    std::vector<UINT> Commands()
    {
        std::lock_guard guard(g_received.lock);
        return g_received.commands;
    }

    std::optional<CGroupListView> m_view; // outlives the kit, which ends the window's thread
    HWND m_main = nullptr;
    std::optional<CUiTestKit> m_kit;
};

TEST_F(GroupListViewTest, TappingAGroupExpandsItAndTappingAgainCollapsesIt)
{
    Start(BuildThreeGroups);
    EXPECT_EQ(Visible(), 3) << "groups start collapsed";
    TapRow(1);
    EXPECT_EQ(Visible(), 5);
    EXPECT_EQ(Selected(), 1);
    EXPECT_TRUE(Commands().empty()) << "a group with rows sends nothing";
    CUiTestKit::Screenshot("group-list-expanded");

    TapRow(3); // b2
    EXPECT_EQ(Commands(), std::vector<UINT> { 202 });
    EXPECT_TRUE(m_kit->OnUiThread([this] { return m_view->Group(1).rows[1].selected; }));

    TapRow(1);
    EXPECT_EQ(Visible(), 3);
    EXPECT_FALSE(m_kit->OnUiThread([this] { return m_view->Group(1).rows[1].selected; }))
        << "collapsing clears the rows' selection";
    EXPECT_TRUE(m_kit->OnUiThread([this] { return m_view->Group(1).selected; }));

    TapRow(0);
    EXPECT_EQ(Commands(), (std::vector<UINT> { 202, 100 }));
    TapRow(4); // below the last row
    EXPECT_EQ(Selected(), -1);
    EXPECT_FALSE(m_kit->OnUiThread([this] { return m_view->Group(0).selected; }));
}

TEST_F(GroupListViewTest, KeysWrapAndEnterActsOnTheSelectedRow)
{
    struct Case {
        const char* why;
        std::vector<UINT> keys;
        int selected;
        int visible;
        std::vector<UINT> commands;
    } const cases[] = {
        { "Down before any selection selects the first row", { VK_DOWN }, 0, 3, {} },
        { "Up before any selection selects the last row", { VK_UP }, 2, 3, {} },
        { "Enter before any selection acts on the last row", { VK_RETURN }, 2, 3, { 300 } },
        { "Down past the last row wraps to the first", { VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN }, 0, 3, {} },
        { "Up from the first row wraps to the last", { VK_DOWN, VK_UP }, 2, 3, {} },
        { "Enter on a group without command expands it", { VK_DOWN, VK_DOWN, VK_RETURN }, 1, 5, {} },
        { "Enter on a child row sends its command", { VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_DOWN, VK_RETURN }, 3, 5,
          { 202 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.why);
        Start(BuildThreeGroups);
        FocusWithoutSelection();
        for (UINT key : c.keys)
            m_kit->Key(key);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(Visible(), c.visible);
        EXPECT_EQ(Commands(), c.commands);
    }
}

TEST_F(GroupListViewTest, LeftAndRightGoToTheMainWindow)
{
    Start(BuildThreeGroups);
    FocusWithoutSelection();
    m_kit->Key(VK_LEFT);
    m_kit->Key(VK_RIGHT);
    std::lock_guard guard(g_received.lock);
    EXPECT_EQ(g_received.keys, (std::vector<UINT> { VK_LEFT, VK_RIGHT }));
}

TEST_F(GroupListViewTest, TheScrollBarShowsOnlyWhenTheRowsDoNotFit)
{
    struct {
        int groups;
        bool bar;
    } const cases[] = { { 1, false }, { 5, false }, { 6, true }, { 12, true } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.groups);
        // A view five rows high.
        Start([&c](CGroupListView& view) {
            for (int i = 0; i < c.groups; ++i)
                view.AddGroup(std::to_wstring(i).c_str(), L"row", static_cast<UINT>(1000 + i));
        });
        EXPECT_EQ((GetWindowLong(View(), GWL_STYLE) & WS_VSCROLL) != 0, c.bar);
        if (!c.bar) {
            // Every row is reachable and tappable without scrolling.
            FocusWithoutSelection();
            m_kit->Key(VK_UP);
            EXPECT_EQ(Selected(), c.groups - 1);
            EXPECT_EQ(Position(), 0);
            TapRow(c.groups - 1);
            EXPECT_EQ(Commands(), std::vector<UINT> { static_cast<UINT>(1000 + c.groups - 1) });
        }
    }
}

TEST_F(GroupListViewTest, TheSelectionStaysInViewAndTheScrollBarPages)
{
    // Twelve rows in a view five rows high: a page is four rows.
    Start([](CGroupListView& view) {
        for (int i = 0; i < 12; ++i)
            view.AddGroup(std::to_wstring(i).c_str(), L"row", static_cast<UINT>(1000 + i));
    });
    FocusWithoutSelection();
    m_kit->Key(VK_UP);
    EXPECT_EQ(Selected(), 11);
    EXPECT_EQ(Position(), 8) << "the last row is the last of the page";
    CUiTestKit::Screenshot("group-list-scrolled");
    m_kit->Key(VK_DOWN);
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(Position(), 0);

    // The scroll bar's lower arrow, tapped where the user taps it.
    RECT window {};
    GetWindowRect(View(), &window);
    POINT const arrow { window.right - 4, window.bottom - 4 };
    m_kit->TapScreen(arrow);
    EXPECT_EQ(Position(), 1);
    for (int i = 0; i < 20; ++i)
        m_kit->TapScreen(arrow);
    EXPECT_EQ(Position(), 9) << "the position stops at rows − page + 1";
    // A tap lands on the row shown there, not on the first rows.
    TapRow(0);
    EXPECT_EQ(Commands(), std::vector<UINT> { 1009 });
}

}
