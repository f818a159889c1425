// Popup menus: building and querying them, and TrackPopupMenuEx answering the
// command chosen with taps and keys, filling itself through WM_INITMENUPOPUP,
// opening submenus and posting WM_COMMAND to its owner.
#include "GuiTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Waits (on another thread) until the menu is open, then runs the action —
// the way a user looks at the menu before tapping it.
class CMenuDriver {
public:
    // The thread starts in the member initialiser while the test thread blocks in
    // TrackPopupMenuEx. It polls GetMenuItemRect once per millisecond, up to 2000 times, until the
    // menu is laid out, then runs the action with the item's rectangle.
    CMenuDriver(HMENU menu, UINT position, std::function<void(RECT)> action)
        : m_thread([=, this] {
            RECT item {};
            for (int i = 0; i < 2000 && !GetMenuItemRect(nullptr, menu, position, &item); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // If the menu never appeared, the rectangle is still empty; the action runs anyway,
            // with that empty rectangle.
            m_found = !IsRectEmpty(&item);
            action(item);
        })
    {
    }
    // Joining here makes each test's scope block wait until the action has finished before results
    // are checked.
    ~CMenuDriver() { m_thread.join(); }
    bool Found() const { return m_found; }

private:
    // Declared before m_thread, so it is initialised before the thread that stores into it starts.
    std::atomic<bool> m_found { false };
    std::thread m_thread;
};

// The integer midpoint: {10, 20, 110, 40} is tapped at (60, 30).
void TapCentre(const RECT& rect) { InjectTap((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2); }

// Positions are 0 Open (101), 1 a separator, 2 the grayed Rename (102) and 3 Delete (103); the '&'
// marks the letters that choose Open and Delete.
HMENU BuildFileMenu()
{
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 101, L"&Open");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | MF_GRAYED, 102, L"Rename");
    AppendMenu(menu, MF_STRING, 103, L"&Delete");
    return menu;
}

}

class MenuTest : public CGuiTest {
protected:
    HWND MakeOwner()
    {
        HWND owner = m_recorder.Create(WS_POPUP | WS_VISIBLE, RECT { 0, 26, 480, 640 }, nullptr, 0, L"Owner");
        Pump();
        return owner;
    }
};

TEST_F(MenuTest, BuildingAndQuerying)
{
    HMENU menu = BuildFileMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 201, L"Large");
    AppendMenu(sub, MF_STRING, 202, L"Small");
    AppendMenu(sub, MF_STRING, 203, L"List");
    // Inserting by command puts View before Delete: View moves to position 3, Delete to 4, and the
    // menu has five items.
    InsertMenu(menu, 103, MF_BYCOMMAND | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"View");
    EXPECT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(GetSubMenu(menu, 3), sub);
    EXPECT_EQ(GetMenuItemID(menu, 3), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuItemID(menu, 4), 103u);
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);
    // A popup item reports MF_POPUP with its submenu's item count in the high byte, so three items
    // give 3 << 8.
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION), MF_POPUP | (3u << 8));

    // By command, items in submenus are found too.
    EXPECT_TRUE(CheckMenuRadioItem(sub, 201, 203, 202, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(menu, 202, MF_BYCOMMAND) & (MF_CHECKED | MFT_RADIOCHECK), MF_CHECKED | MFT_RADIOCHECK);
    EXPECT_EQ(GetMenuState(menu, 201, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // Both calls return the state the item had before, which is why the second one sees
    // MF_CHECKED.
    EXPECT_EQ(CheckMenuItem(menu, 101, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 101, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(menu, 102, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    wchar_t text[16];
    // The count excludes the terminator: "&Delete" is 7 characters.
    EXPECT_EQ(GetMenuString(menu, 103, text, 16, MF_BYCOMMAND), 7);
    EXPECT_STREQ(text, L"&Delete");

    // Removing keeps the submenu alive; deleting destroys it.
    EXPECT_TRUE(RemoveMenu(menu, 3, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(sub));
    InsertMenu(menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"View");
    EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub));
    // Emptying a menu the way the soft-key popup is rebuilt.
    while (GetMenuItemCount(menu) > 0)
        DeleteMenu(menu, 0, MF_BYPOSITION);
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    EXPECT_TRUE(DestroyMenu(menu));
    // The handle is gone after the first DestroyMenu, so a second one fails.
    EXPECT_FALSE(DestroyMenu(menu));
}

TEST_F(MenuTest, TapOnAnItemReturnsItsCommand)
{
    HWND owner = MakeOwner();
    HMENU menu = BuildFileMenu();
    UINT command = 0;
    {
        CMenuDriver driver(menu, 3, TapCentre);
        // With TPM_RETURNCMD, the result is the chosen command id, not a success flag.
        command = static_cast<UINT>(TrackPopupMenuEx(menu, TPM_RETURNCMD, 50, 100, owner, nullptr));
    }
    EXPECT_EQ(command, 103u);
    // With TPM_RETURNCMD nothing is posted to the owner.
    Pump();
    EXPECT_EQ(m_recorder.Count(WM_COMMAND, owner), 0);
    DestroyMenu(menu);
}

TEST_F(MenuTest, TapsOnSeparatorsAndGrayedItemsDoNothingAndOutsideDismisses)
{
    HWND owner = MakeOwner();
    HMENU menu = BuildFileMenu();
    // Starts at 1, so a 0 afterwards can only have come from the call.
    UINT command = 1;
    {
        // Position 2 is the grayed Rename, and position 1 is the separator. Neither tap closes the
        // menu, so only the tap outside ends it, with no command.
        CMenuDriver driver(menu, 2, [&](RECT grayed) {
            TapCentre(grayed);
            RECT separator;
            GetMenuItemRect(nullptr, menu, 1, &separator);
            TapCentre(separator);
            InjectTap(470, 600); // outside the menu
        });
        command = static_cast<UINT>(TrackPopupMenuEx(menu, TPM_RETURNCMD, 50, 100, owner, nullptr));
    }
    EXPECT_EQ(command, 0u);
    DestroyMenu(menu);
}

TEST_F(MenuTest, KeysMoveChooseAndDismiss)
{
    HWND owner = MakeOwner();
    struct Case {
        std::vector<UINT> keys;
        UINT expected;
    };
    // Down from no selection reaches Open first. Three Downs go Open, Rename, Delete, so the
    // grayed item is highlighted but Return on it chooses nothing, and Escape then closes the menu
    // with 0.
    const Case cases[] = {
        { { VK_DOWN, VK_RETURN }, 101 },
        { { VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN }, 103 },  // the separator is skipped
        { { VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE }, 0 },   // the grayed item cannot be chosen
        { { VK_UP, VK_RETURN }, 103 },                       // up from nothing wraps to the end
        { { VK_ESCAPE }, 0 },
        { { 'D' }, 103 },                                    // the '&' letter
    };
    for (const Case& c : cases) {
        HMENU menu = BuildFileMenu();
        // Keys typed before the menu opens wait in the queue for its loop.
        for (UINT key : c.keys)
            InjectKey(key);
        // The keys injected above are already queued, and the menu's own loop consumes them.
        UINT command = static_cast<UINT>(TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 100, owner, nullptr));
        EXPECT_EQ(command, c.expected) << c.keys.size();
        // Handles whatever the menu loop left in the queue before the next case.
        Pump();
        DestroyMenu(menu);
    }
}

TEST_F(MenuTest, MenusBuiltOnTheFlyAndPostedCommands)
{
    HWND owner = MakeOwner();
    HMENU menu = CreatePopupMenu(); // empty until it opens
    int initCalls = 0;
    m_recorder.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        // LOWORD(lParam) is the menu's position in its parent, 0 for the top-level one. Returning
        // 0 marks the message as handled.
        if (message == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wParam) == menu) {
            ++initCalls;
            EXPECT_EQ(LOWORD(lParam), 0);
            AppendMenu(menu, MF_STRING, 32772, L"向上");
            AppendMenu(menu, MF_STRING, 40002, L"关于 Kelbra");
            return 0;
        }
        return std::nullopt;
    });
    BOOL result;
    {
        // Position 1 exists only once the handler has appended, so the tap proves the menu was
        // filled before layout; it chooses 40002.
        CMenuDriver driver(menu, 1, TapCentre);
        result = TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_BOTTOMALIGN, 20, 600, owner, nullptr);
    }
    // Without TPM_RETURNCMD, the result only reports success.
    EXPECT_TRUE(result);
    EXPECT_EQ(initCalls, 1);
    // Without TPM_RETURNCMD the command is posted to the owner.
    UINT posted = 0;
    m_recorder.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_COMMAND)
            posted = LOWORD(wParam);
        return std::nullopt;
    });
    // The command was posted, not sent, so it reaches the handler only when the queue is pumped
    // here.
    Pump();
    EXPECT_EQ(posted, 40002u);
    EXPECT_EQ(m_recorder.Messages(owner, { WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP }),
              (std::vector<UINT> { WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP }));
    DestroyMenu(menu);
}

TEST_F(MenuTest, SubmenusOpenOnTapAndTheirItemsCanBeChosen)
{
    HWND owner = MakeOwner();
    HMENU menu = CreatePopupMenu();
    HMENU view = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1, L"First");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"视图");
    AppendMenu(view, MF_STRING, 32832, L"主页");
    AppendMenu(view, MF_STRING, 32833, L"文件夹 1");
    std::vector<std::pair<HMENU, WORD>> opened;
    m_recorder.SetHandler([&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_INITMENUPOPUP)
            opened.emplace_back(reinterpret_cast<HMENU>(wParam), LOWORD(lParam));
        return std::nullopt;
    });
    UINT command = 0;
    {
        // Taps the submenu item at position 1, then polls until the submenu itself is laid out
        // before tapping its second item, 32833.
        CMenuDriver driver(menu, 1, [&](RECT submenuItem) {
            TapCentre(submenuItem);
            RECT item {};
            for (int i = 0; i < 2000 && !GetMenuItemRect(nullptr, view, 1, &item); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            TapCentre(item);
        });
        command = static_cast<UINT>(TrackPopupMenuEx(menu, TPM_RETURNCMD, 20, 100, owner, nullptr));
    }
    EXPECT_EQ(command, 32833u);
    ASSERT_EQ(opened.size(), 2u);
    // The first entry is the top-level menu; the second is view at position 1 of its parent.
    EXPECT_EQ(opened[1], std::make_pair(view, WORD(1)));
    DestroyMenu(menu);
}

TEST_F(MenuTest, MenusStayOnTheScreen)
{
    HWND owner = MakeOwner();
    HMENU menu = BuildFileMenu();
    RECT item {};
    {
        CMenuDriver driver(menu, 0, [&](RECT first) {
            item = first;
            InjectKey(VK_ESCAPE);
        });
        // Asked to open right of the screen's right edge, below its bottom.
        TrackPopupMenuEx(menu, TPM_RETURNCMD, 470, 630, owner, nullptr);
    }
    // Only the first item's rectangle is checked, taken while the menu was open: it must lie
    // within the 480 × 640 screen.
    EXPECT_GE(item.left, 0);
    EXPECT_LE(item.right, 480);
    EXPECT_LE(item.bottom, 640);
    // Right- and bottom-aligned at a point, the menu ends at that point.
    {
        // Position 3 is the last item, so its right and bottom edges are the menu's.
        CMenuDriver driver(menu, 3, [&](RECT last) {
            item = last;
            InjectKey(VK_ESCAPE);
        });
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 300, 500, owner, nullptr);
    }
    // The last item ends one pixel short of the given point: 299 and 499.
    EXPECT_EQ(item.right, 300 - 1);
    EXPECT_EQ(item.bottom, 500 - 1);
    DestroyMenu(menu);
}
