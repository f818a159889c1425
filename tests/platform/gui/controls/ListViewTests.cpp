// The list view: items whose texts and images the owner answers on request,
// selection and focus by taps and keys, sorting with a callback, the four
// view styles, scrolling, columns, label editing and the notifications a
// pane relies on.
#include "ControlTestSupport.h"

#include "platform/gui/AygShell.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/ScrollBar.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <set>

namespace {

constexpr int kListId = 1001;

}

class ListViewTest : public CControlTest {
protected:
    // The owner's data: item parameters index m_names.
    std::vector<std::wstring> m_names;
    int m_textRequests = 0;
    std::set<int> m_requestedItems;
    // Answer of the owner to LVN_BEGINLABELEDIT and LVN_ENDLABELEDIT.
    LRESULT m_refuseEdit = FALSE;

    LRESULT OnNotify(NMHDR& header) override
    {
        switch (header.code) {
        case LVN_GETDISPINFO: {
            auto& info = reinterpret_cast<NMLVDISPINFO&>(header);
            if (info.item.mask & LVIF_TEXT) {
                ++m_textRequests;
                m_requestedItems.insert(info.item.iItem);
                auto index = static_cast<std::size_t>(info.item.lParam);
                std::wstring text = index < m_names.size() ? m_names[index] : L"?";
                if (info.item.iSubItem > 0)
                    text += L"." + std::to_wstring(info.item.iSubItem);
                wcsncpy(info.item.pszText, text.c_str(), static_cast<std::size_t>(info.item.cchTextMax - 1));
            }
            if (info.item.mask & LVIF_IMAGE)
                info.item.iImage = static_cast<int>(info.item.lParam % 2);
            return 0;
        }
        case LVN_BEGINLABELEDIT:
            return m_refuseEdit;
        case LVN_ENDLABELEDIT:
            return EndLabelEdit(reinterpret_cast<NMLVDISPINFO&>(header).item.pszText);
        default:
            return 0;
        }
    }

    HWND MakeList(DWORD style, RECT rect = RECT { 0, 0, 240, 300 })
    {
        return MakeControl(WC_LISTVIEW, style, rect, kListId);
    }

    // Items whose text and image come from the owner; the parameter is the
    // index into m_names.
    void FillCallbackItems(HWND list, int count)
    {
        OnUi([&] { FillCallbackItemsHere(list, count); });
        Idle();
    }

    void FillCallbackItemsHere(HWND list, int count)
    {
        SendMessage(list, WM_SETREDRAW, FALSE, 0);
        SendMessage(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), 0);
        for (int i = 0; i < count; ++i) {
            m_names.push_back(L"Item " + std::to_wstring(i));
            LVITEM item {};
            item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
            item.iItem = i;
            item.pszText = LPSTR_TEXTCALLBACK;
            item.iImage = I_IMAGECALLBACK;
            item.lParam = i;
            EXPECT_EQ(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), i);
        }
        SendMessage(list, WM_SETREDRAW, TRUE, 0);
    }

    void AddColumns(HWND list, std::initializer_list<int> widths)
    {
        int index = 0;
        for (int width : widths) {
            std::wstring title = L"Column " + std::to_wstring(index);
            LVCOLUMN column {};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            column.fmt = index == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT;
            column.cx = width;
            column.pszText = title.data();
            ASSERT_EQ(SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)),
                      index);
            ++index;
        }
    }

    // A list with small and large images of 16 and 32 pixels, shared (the
    // fixture destroys them).
    HWND MakeListWithImages(DWORD style, RECT rect)
    {
        HWND list = MakeList(style | LVS_SHAREIMAGELISTS, rect);
        SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(MakeImages(16)));
        SendMessage(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(MakeImages(32)));
        return list;
    }

    static std::wstring ItemText(HWND list, int index, int subItem = 0)
    {
        wchar_t buffer[64] = {};
        LVITEM item {};
        item.iSubItem = subItem;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }

    static LPARAM ItemParam(HWND list, int index)
    {
        LVITEM item {};
        item.mask = LVIF_PARAM;
        item.iItem = index;
        SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
        return item.lParam;
    }

    static std::vector<int> Selected(HWND list)
    {
        std::vector<int> selected;
        for (int index = -1; (index = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(index),
                                                                    LVNI_SELECTED)))
                             >= 0;)
            selected.push_back(index);
        return selected;
    }

    static int Focused(HWND list) { return static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)); }

    static RECT ItemRect(HWND list, int index, int part = LVIR_BOUNDS)
    {
        RECT rect {};
        rect.left = part;
        SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
        return rect;
    }

    // Taps the middle of an item's label, with modifier keys held.
    void TapItem(HWND list, int index, std::initializer_list<UINT> keys = {})
    {
        for (UINT key : keys)
            m_kit.KeyDown(key);
        Tap(list, Centre(ItemRect(list, index, LVIR_LABEL)));
        for (UINT key : keys)
            m_kit.KeyUp(key);
    }

    // Repaints a list now, on its own thread.
    void Repaint(HWND list)
    {
        OnUi([list] {
            InvalidateRect(list, nullptr, FALSE);
            UpdateWindow(list);
        });
    }
};

TEST_F(ListViewTest, CallbackTextsAreAskedForEachTimeAndOnlyForWhatShows)
{
    HWND list = MakeList(LVS_REPORT);
    AddColumns(list, { 120, 60, 60 });
    FillCallbackItems(list, 10000);
    EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 10000);
    Idle();
    EXPECT_EQ(ItemText(list, 4321), L"Item 4321");
    EXPECT_EQ(ItemText(list, 4321, 2), L"Item 4321.2");
    // The owner renames its item: the list shows the new name at once.
    m_names[4321] = L"Renamed";
    EXPECT_EQ(ItemText(list, 4321), L"Renamed");

    // A repaint asks for the rows in view and for nothing else.
    int perPage = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(perPage, 5);
    SendMessage(list, LVM_ENSUREVISIBLE, 5000, FALSE);
    int top = static_cast<int>(SendMessage(list, LVM_GETTOPINDEX, 0, 0));
    EXPECT_LE(top, 5000);
    EXPECT_GT(top + perPage, 5000);
    m_textRequests = 0;
    m_requestedItems.clear();
    Repaint(list);
    ASSERT_FALSE(m_requestedItems.empty());
    EXPECT_GE(*m_requestedItems.begin(), top);
    EXPECT_LE(*m_requestedItems.rbegin(), top + perPage);
    EXPECT_LE(m_textRequests, (perPage + 1) * 3);

    // An answer the owner asks to be kept is kept.
    m_names[7] = L"Kept";
    SetNotifyOverride([&](NMHDR& header) -> std::optional<LRESULT> {
        if (header.code == LVN_GETDISPINFO) {
            auto& info = reinterpret_cast<NMLVDISPINFO&>(header);
            info.item.pszText = const_cast<wchar_t*>(L"Kept");
            info.item.mask |= LVIF_DI_SETITEM;
            return 0;
        }
        return std::nullopt;
    });
    EXPECT_EQ(ItemText(list, 7), L"Kept");
    SetNotifyOverride(nullptr);
    m_names[7] = L"Changed later";
    EXPECT_EQ(ItemText(list, 7), L"Kept");
}

namespace {

// A list of count items with plain texts "Name i", parameters i.
void FillNamedItems(HWND list, int count)
{
    for (int i = 0; i < count; ++i) {
        std::wstring name = L"Name " + std::to_wstring(i);
        LVITEM item {};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        item.iItem = i;
        item.pszText = name.data();
        item.lParam = i;
        item.iImage = i % 2;
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
}

int CompareParamsDescending(LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : (a < b ? 1 : 0); }

std::mt19937* g_random = nullptr;
int CompareAtRandom(LPARAM, LPARAM, LPARAM) { return static_cast<int>((*g_random)() % 3) - 1; }

}

TEST_F(ListViewTest, KeysMoveTheFocusAndShiftSelectsARange)
{
    HWND list = MakeList(LVS_REPORT | LVS_SHOWSELALWAYS);
    AddColumns(list, { 200 });
    FillCallbackItems(list, 10000);
    Idle();
    TapItem(list, 2);
    EXPECT_EQ(Selected(list), (std::vector<int> { 2 }));
    PressKeys(list, { VK_DOWN, VK_DOWN });
    EXPECT_EQ(Selected(list), (std::vector<int> { 4 }));
    EXPECT_EQ(Focused(list), 4);
    PressKeys(list, { VK_DOWN, VK_DOWN, VK_DOWN }, { VK_SHIFT });
    EXPECT_EQ(Selected(list), (std::vector<int> { 4, 5, 6, 7 }));
    EXPECT_EQ(Focused(list), 7);

    // Shift+End selects from the selection mark to the last of 10 000 and
    // scrolls it into view.
    PressKeys(list, { VK_END }, { VK_SHIFT });
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 9996);
    EXPECT_EQ(Focused(list), 9999);
    int perPage = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 10000 - perPage);

    // Home selects the first item alone; every other item heard it lost its selection.
    ClearNotices();
    PressKeys(list, { VK_HOME });
    EXPECT_EQ(Selected(list), (std::vector<int> { 0 }));
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 0);
    int deselected = 0;
    for (const Notice& notice : Notices(LVN_ITEMCHANGED))
        deselected += (notice.oldState & LVIS_SELECTED) && !(notice.newState & LVIS_SELECTED) ? 1 : 0;
    EXPECT_EQ(deselected, 9996);

    // Page Down goes to the last row in view, then a page further.
    PressKeys(list, { VK_NEXT });
    EXPECT_EQ(Focused(list), perPage - 1);
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 0);
    PressKeys(list, { VK_NEXT });
    EXPECT_EQ(Focused(list), 2 * perPage - 2);
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), perPage - 1);

    // Ctrl moves the focus alone; Ctrl+Space toggles the focused item.
    int focus = Focused(list);
    PressKeys(list, { VK_UP, VK_SPACE }, { VK_CONTROL });
    EXPECT_EQ(Focused(list), focus - 1);
    EXPECT_EQ(Selected(list), (std::vector<int> { focus - 1, focus }));

    // Typing the start of a name finds the item.
    Type(L"Item 77");
    EXPECT_EQ(Focused(list), 77);
    EXPECT_EQ(Selected(list), (std::vector<int> { 77 }));
}

TEST_F(ListViewTest, TenThousandCallbackItemsSortAndOneIsRenamedInPlace)
{
    HWND list = MakeList(LVS_REPORT | LVS_EDITLABELS);
    AddColumns(list, { 120, 60, 60 });
    FillCallbackItems(list, 10000);
    TapItem(list, 1);
    TapItem(list, 4, { VK_SHIFT });
    EXPECT_EQ(Selected(list), (std::vector<int> { 1, 2, 3, 4 }));

    // Sorted by the owner's comparison, the selection and the focus go with
    // their items to the end of the list.
    ASSERT_TRUE(SendMessage(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&CompareParamsDescending)));
    EXPECT_EQ(ItemText(list, 0), L"Item 9999");
    EXPECT_EQ(Selected(list), (std::vector<int> { 9995, 9996, 9997, 9998 }));
    int focused = Focused(list);
    EXPECT_EQ(ItemParam(list, focused), 4);
    SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(focused), FALSE);
    Idle();

    // The owner keeps the names: it takes the new one when the edit ends.
    SetNotifyOverride([this](NMHDR& header) -> std::optional<LRESULT> {
        if (header.code != LVN_ENDLABELEDIT)
            return std::nullopt;
        auto& info = reinterpret_cast<NMLVDISPINFO&>(header).item;
        if (info.pszText)
            m_names[static_cast<std::size_t>(info.lParam)] = info.pszText;
        return FALSE;
    });
    HWND edit = reinterpret_cast<HWND>(SendMessage(list, LVM_EDITLABEL, static_cast<WPARAM>(focused), 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(CUiTestKit::Text(edit), L"Item 4");
    m_requestedItems.clear();
    Type(L"报告");
    m_kit.Key(VK_RETURN);
    EXPECT_EQ(ItemText(list, focused), L"报告");
    // The renamed row was drawn again from the owner's answer.
    EXPECT_TRUE(m_requestedItems.count(focused));
    SetNotifyOverride(nullptr);
}

TEST_F(ListViewTest, TapsSelectOneItemARangeWithShiftAndMoreWithCtrl)
{
    HWND list = MakeList(LVS_REPORT);
    AddColumns(list, { 200 });
    FillNamedItems(list, 12);
    Idle();
    TapItem(list, 3);
    EXPECT_EQ(Selected(list), (std::vector<int> { 3 }));
    TapItem(list, 7, { VK_SHIFT });
    EXPECT_EQ(Selected(list), (std::vector<int> { 3, 4, 5, 6, 7 }));
    EXPECT_EQ(Focused(list), 7);
    TapItem(list, 10, { VK_CONTROL });
    TapItem(list, 5, { VK_CONTROL });
    EXPECT_EQ(Selected(list), (std::vector<int> { 3, 4, 6, 7, 10 }));
    // A plain tap on an item of the selection leaves it alone selected.
    TapItem(list, 6);
    EXPECT_EQ(Selected(list), (std::vector<int> { 6 }));
    // A tap below the last item clears the selection.
    RECT last = ItemRect(list, 11);
    Tap(list, POINT { 20, last.bottom + 10 });
    EXPECT_TRUE(Selected(list).empty());
    EXPECT_EQ(CountOf(NM_CLICK), 6);
}

TEST_F(ListViewTest, SortingWithACallbackKeepsStatesWithTheirItems)
{
    HWND list = MakeList(LVS_REPORT);
    AddColumns(list, { 200 });
    FillNamedItems(list, 10);
    LVITEM state {};
    state.state = state.stateMask = LVIS_SELECTED;
    SendMessage(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&state));
    state.state = state.stateMask = LVIS_FOCUSED;
    SendMessage(list, LVM_SETITEMSTATE, 5, reinterpret_cast<LPARAM>(&state));
    SendMessage(list, LVM_SETSELECTIONMARK, 0, 3);

    ASSERT_TRUE(SendMessage(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&CompareParamsDescending)));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ItemParam(list, i), 9 - i);
    EXPECT_EQ(ItemText(list, 0), L"Name 9");
    EXPECT_EQ(Selected(list), (std::vector<int> { 6 }));
    EXPECT_EQ(Focused(list), 4);
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTIONMARK, 0, 0), 6);

    // A comparison that contradicts itself gives some order, never a crash
    // or a lost item.
    std::mt19937 random(12345);
    g_random = &random;
    for (int round = 0; round < 20; ++round)
        SendMessage(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&CompareAtRandom));
    g_random = nullptr;
    std::multiset<LPARAM> params;
    for (int i = 0; i < 10; ++i)
        params.insert(ItemParam(list, i));
    EXPECT_EQ(params, (std::multiset<LPARAM> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_EQ(ItemParam(list, Selected(list).front()), 3);
}

TEST_F(ListViewTest, EveryViewStyleLaysOutAndHitTestsItsItems)
{
    HWND list = MakeListWithImages(LVS_ICON, RECT { 0, 0, 240, 200 });
    AddColumns(list, { 200 });
    FillNamedItems(list, 30);
    struct Case {
        DWORD style;
        // Where item 1 lies from item 0: beside it or below it.
        bool secondBeside;
        int iconSize;
    };
    const Case cases[] = {
        { LVS_ICON, true, 32 },
        { LVS_SMALLICON, true, 16 },
        { LVS_LIST, false, 16 },
        { LVS_REPORT, false, 16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Switched at run time, as the pane's view menu does.
        SetWindowLong(list, GWL_STYLE, static_cast<LONG>((GetWindowLong(list, GWL_STYLE) & ~LVS_TYPEMASK) | c.style));
        Idle();
        RECT first = ItemRect(list, 0);
        RECT second = ItemRect(list, 1);
        if (c.secondBeside) {
            EXPECT_EQ(second.top, first.top);
            EXPECT_GE(second.left, first.right);
        } else {
            EXPECT_EQ(second.left, first.left);
            EXPECT_GE(second.top, first.bottom);
        }
        RECT icon = ItemRect(list, 0, LVIR_ICON);
        EXPECT_EQ(icon.right - icon.left, c.iconSize);
        EXPECT_EQ(icon.bottom - icon.top, c.iconSize);
        // Every item in view is found where it is drawn, on its icon and its label.
        RECT client {};
        GetClientRect(list, &client);
        int checked = 0;
        for (int index = 0; index < 30; ++index) {
            RECT label = ItemRect(list, index, LVIR_LABEL);
            RECT inside {};
            if (!IntersectRect(&inside, &label, &client) || !EqualRect(&inside, &label))
                continue;
            LVHITTESTINFO hit {};
            hit.pt = Centre(label);
            EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), index);
            EXPECT_EQ(hit.flags, LVHT_ONITEMLABEL);
            hit.pt = Centre(ItemRect(list, index, LVIR_ICON));
            EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), index);
            EXPECT_EQ(hit.flags, LVHT_ONITEMICON);
            ++checked;
        }
        EXPECT_GE(checked, 6);
        // The geometric walk agrees with the layout.
        UINT beside = c.secondBeside ? LVNI_TORIGHT : LVNI_BELOW;
        EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 0, beside), 1);
    }
    // In the list view the items flow down a column, then into the next one.
    SetWindowLong(list, GWL_STYLE, static_cast<LONG>((GetWindowLong(list, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_LIST));
    int rows = 0;
    while (ItemRect(list, rows + 1).left == ItemRect(list, 0).left)
        ++rows;
    ++rows;
    EXPECT_EQ(ItemRect(list, rows).top, ItemRect(list, 0).top);
    EXPECT_GT(ItemRect(list, rows).left, ItemRect(list, 0).left);
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 0, LVNI_TORIGHT), rows);

    // A larger font makes taller rows.
    SetWindowLong(list, GWL_STYLE, static_cast<LONG>((GetWindowLong(list, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_REPORT));
    int before = ItemRect(list, 0).bottom - ItemRect(list, 0).top;
    HFONT big = CreateFont(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    EXPECT_GT(ItemRect(list, 0).bottom - ItemRect(list, 0).top, before + 10);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0)), big);
    OnUi([list] { DestroyWindow(list); });
    DeleteObject(big);
}

TEST_F(ListViewTest, ScrollRequestsMoveByWholeRows)
{
    HWND list = MakeList(LVS_REPORT);
    AddColumns(list, { 200 });
    FillCallbackItems(list, 10000);
    Idle();
    int perPage = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
    auto top = [&] { return static_cast<int>(SendMessage(list, LVM_GETTOPINDEX, 0, 0)); };
    SendMessage(list, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(top(), perPage);
    SendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(top(), perPage + 1);
    SendMessage(list, WM_VSCROLL, SB_LINEUP, 0);
    SendMessage(list, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(top(), perPage - 1);
    SendMessage(list, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(top(), 10000 - perPage);
    RECT last = ItemRect(list, 9999);
    RECT client {};
    GetClientRect(list, &client);
    EXPECT_LE(last.bottom, client.bottom);
    SendMessage(list, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(top(), 0);
    // LVM_SCROLL takes pixels and rounds to rows.
    int row = ItemRect(list, 0).bottom - ItemRect(list, 0).top;
    SendMessage(list, LVM_SCROLL, 0, 3 * row + row / 2);
    EXPECT_EQ(top(), 3);
    POINT origin {};
    SendMessage(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
    EXPECT_EQ(origin.y, 3 * row);
    // Ensure-visible of an item below the view brings it to the bottom row.
    SendMessage(list, LVM_ENSUREVISIBLE, 500, FALSE);
    EXPECT_EQ(top(), 500 - perPage + 1);
}

TEST_F(ListViewTest, DraggingTheScrollBarThumbScrollsTheRows)
{
    HWND list = MakeList(LVS_REPORT);
    AddColumns(list, { 200 });
    FillCallbackItems(list, 10000);
    Idle();
    // The bar is there because the rows do not fit, and says so.
    ASSERT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO info { sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0 };
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    int row = ItemRect(list, 0).bottom - ItemRect(list, 0).top;
    // The range covers every row, and its last page starts on a whole row.
    EXPECT_GE(info.nMax + 1, 10000 * row);
    EXPECT_EQ((info.nMax + 1 - static_cast<int>(info.nPage)) % row, 0);
    RECT window {};
    GetWindowRect(list, &window);
    int width = window.right - window.left;
    int thick = GetSystemMetrics(SM_CXVSCROLL);
    CScrollState state { info.nMin, info.nMax, info.nPage, info.nPos, 0 };
    CScrollBar bar(RECT { width - thick, 0, width, window.bottom - window.top }, true, state);
    POINT thumb = Centre(bar.Thumb());
    // Down on the thumb, down the bar by 100 pixels, and up.
    m_requestedItems.clear();
    // (The window and the client area share their top-left corner.)
    m_kit.Drag(list, thumb, POINT { thumb.x, thumb.y + 100 });
    int expected = bar.PositionAfterDrag(0, 100) / row;
    EXPECT_GT(expected, 100);
    int top = static_cast<int>(SendMessage(list, LVM_GETTOPINDEX, 0, 0));
    EXPECT_EQ(top, expected);
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    EXPECT_EQ(info.nPos, top * row);
    // What shows now was asked for; nothing below the view was.
    int perPage = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
    EXPECT_TRUE(m_requestedItems.count(top));
    EXPECT_LE(*m_requestedItems.rbegin(), top + perPage);
}

TEST_F(ListViewTest, SuspendedRedrawPaintsNothingUntilResumed)
{
    HWND list = MakeList(LVS_REPORT);
    AddColumns(list, { 200 });
    Idle();
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < 50; ++i) {
        m_names.push_back(L"Late " + std::to_wstring(i));
        LVITEM item {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = LPSTR_TEXTCALLBACK;
        item.lParam = i;
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    m_textRequests = 0;
    Idle();
    EXPECT_EQ(m_textRequests, 0);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    Idle();
    EXPECT_GT(m_textRequests, 0);
    EXPECT_TRUE(m_requestedItems.count(0));
}

TEST_F(ListViewTest, ColumnsKeepTheirWidthOrderAndAlignment)
{
    HWND list = MakeList(LVS_REPORT | LVS_NOCOLUMNHEADER);
    AddColumns(list, { 100, 60, 70 });
    FillNamedItems(list, 3);
    LVITEM sub {};
    std::wstring size = L"12 K";
    sub.iSubItem = 2;
    sub.pszText = size.data();
    SendMessage(list, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&sub));
    EXPECT_EQ(ItemText(list, 0, 2), L"12 K");
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0), 60);
    SendMessage(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(80, 0));
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0), 80);

    // Display order: column 2 first.
    int order[3] = { 2, 0, 1 };
    ASSERT_TRUE(SendMessage(list, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    RECT cell {};
    cell.top = 2;
    cell.left = LVIR_BOUNDS;
    SendMessage(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    EXPECT_EQ(cell.left, 0);
    EXPECT_EQ(cell.right, 70);
    LVCOLUMN column {};
    column.mask = LVCF_ORDER;
    SendMessage(list, LVM_GETCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    EXPECT_EQ(column.iOrder, 1);
    // Column 2 is right aligned: its text ends near the cell's right edge.
    Idle();
    RECT row = ItemRect(list, 0);
    int leftmost = 1000;
    int rightmost = -1;
    for (int x = 0; x < 70; ++x) {
        RECT strip { x, row.top, x + 1, row.bottom };
        if (CountPixels(list, strip, [](COLORREF c) { return c != GetSysColor(COLOR_WINDOW); }) > 0) {
            leftmost = std::min(leftmost, x);
            rightmost = std::max(rightmost, x);
        }
    }
    EXPECT_GT(rightmost, 55);
    EXPECT_GT(leftmost, 20);

    // Deleting a column renumbers the later ones, in the order too.
    ASSERT_TRUE(SendMessage(list, LVM_DELETECOLUMN, 0, 0));
    int remaining[2] = {};
    ASSERT_TRUE(SendMessage(list, LVM_GETCOLUMNORDERARRAY, 2, reinterpret_cast<LPARAM>(remaining)));
    EXPECT_EQ(remaining[0], 1);
    EXPECT_EQ(remaining[1], 0);
    // The last column asked to fit its header takes the rest of the width.
    ASSERT_TRUE(SendMessage(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0)));
    RECT client {};
    GetClientRect(list, &client);
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), client.right - 70);
    // Auto-size fits the widest text of the column.
    int widest = static_cast<int>(SendMessage(list, LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(L"12 K")));
    ASSERT_TRUE(SendMessage(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE, 0)));
    EXPECT_GE(SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0), widest);
    EXPECT_LT(SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0), widest + 20);
}

TEST_F(ListViewTest, LabelEditingRenamesAndEscapeCancels)
{
    HWND list = MakeList(LVS_REPORT | LVS_EDITLABELS);
    AddColumns(list, { 200 });
    FillNamedItems(list, 6);
    Idle();
    HWND edit = reinterpret_cast<HWND>(SendMessage(list, LVM_EDITLABEL, 2, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(list, LVM_GETEDITCONTROL, 0, 0)), edit);
    EXPECT_EQ(m_kit.Focus(), edit);
    EXPECT_EQ(CountOf(LVN_BEGINLABELEDIT), 1);
    wchar_t text[32] = {};
    GetWindowText(edit, text, 32);
    EXPECT_STREQ(text, L"Name 2");
    // Typing replaces the selected label; Enter ends the edit.
    Type(L"新名字");
    m_kit.Key(VK_RETURN);
    EXPECT_EQ(m_endedNames, (std::vector<std::wstring> { L"新名字" }));
    EXPECT_EQ(ItemText(list, 2), L"新名字");
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(SendMessage(list, LVM_GETEDITCONTROL, 0, 0), 0);
    EXPECT_EQ(m_kit.Focus(), list);

    // The owner refuses the new name: the old one stays.
    m_acceptName = FALSE;
    SendMessage(list, LVM_EDITLABEL, 3, 0);
    Type(L"X");
    m_kit.Key(VK_RETURN);
    EXPECT_EQ(ItemText(list, 3), L"Name 3");
    // Esc ends without a name.
    m_acceptName = TRUE;
    SendMessage(list, LVM_EDITLABEL, 4, 0);
    Type(L"Y");
    m_kit.Key(VK_ESCAPE);
    EXPECT_EQ(m_cancelledEdits, 1);
    EXPECT_EQ(ItemText(list, 4), L"Name 4");
    // A tap elsewhere ends the edit with what was typed.
    SendMessage(list, LVM_EDITLABEL, 5, 0);
    Type(L"Z");
    TapItem(list, 0);
    EXPECT_EQ(ItemText(list, 5), L"Z");
    // The owner may refuse to let an item be edited at all.
    m_refuseEdit = TRUE;
    EXPECT_EQ(SendMessage(list, LVM_EDITLABEL, 1, 0), 0);
    EXPECT_EQ(SendMessage(list, LVM_GETEDITCONTROL, 0, 0), 0);
    EXPECT_EQ(CountOf(LVN_ENDLABELEDIT), 4);
}

TEST_F(ListViewTest, KeysTapsHoldsAndDragsBecomeNotifications)
{
    HWND list = MakeList(LVS_REPORT);
    AddColumns(list, { 200 });
    FillNamedItems(list, 8);
    Idle();
    TapItem(list, 1);
    ClearNotices();
    PressKeys(list, { VK_RETURN });
    EXPECT_EQ(CountOf(NM_RETURN), 1);
    ASSERT_EQ(CountOf(LVN_ITEMACTIVATE), 1);
    EXPECT_EQ(Notices(LVN_ITEMACTIVATE)[0].item, 1);
    PressKeys(list, { VK_LEFT });
    ASSERT_EQ(CountOf(NM_KEYDOWN), 2);
    EXPECT_EQ(Notices(NM_KEYDOWN)[1].key, VK_LEFT);

    // An owner that takes a key for itself keeps the list from moving.
    SetNotifyOverride([](NMHDR& header) -> std::optional<LRESULT> {
        if (header.code == NM_KEYDOWN && reinterpret_cast<NMKEY&>(header).nVKey == VK_DOWN)
            return 1;
        return std::nullopt;
    });
    PressKeys(list, { VK_DOWN });
    EXPECT_EQ(Focused(list), 1);
    SetNotifyOverride(nullptr);

    // Tap-and-hold asks for the context menu of the item, and is no tap.
    ClearNotices();
    Hold(list, Centre(ItemRect(list, 4, LVIR_LABEL)));
    ASSERT_EQ(CountOf(GN_CONTEXTMENU), 1);
    EXPECT_EQ(Notices(GN_CONTEXTMENU)[0].item, 4);
    EXPECT_EQ(CountOf(NM_CLICK), 0);

    // Dragging from an item hands the drag to the owner.
    POINT from = Centre(ItemRect(list, 2, LVIR_LABEL));
    m_kit.Drag(list, from, POINT { from.x, from.y + 30 });
    ASSERT_EQ(CountOf(LVN_BEGINDRAG), 1);
    EXPECT_EQ(Notices(LVN_BEGINDRAG)[0].item, 2);

    // Track select: the item the stylus rests over becomes the selection.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_TRACKSELECT);
    POINT over = ToScreen(list, Centre(ItemRect(list, 5, LVIR_LABEL)));
    InjectPointerMove(over.x, over.y);
    Idle();
    EXPECT_EQ(SendMessage(list, LVM_GETHOTITEM, 0, 0), 5);
    EXPECT_NE(Selected(list), (std::vector<int> { 5 }));
    AdvanceClock(static_cast<unsigned>(SendMessage(list, LVM_GETHOVERTIME, 0, 0)));
    EXPECT_EQ(Selected(list), (std::vector<int> { 5 }));

    // With one-click activation a tap opens the item.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT);
    ClearNotices();
    Tap(list, POINT { 190, Centre(ItemRect(list, 6)).y });
    ASSERT_EQ(CountOf(LVN_ITEMACTIVATE), 1);
    EXPECT_EQ(Notices(LVN_ITEMACTIVATE)[0].item, 6);
}

namespace {

// A pane in the manner of the folder view: it keeps its object in the list's
// user data, replaces the list's procedure, and turns pointer messages into
// notifications of its own.
constexpr UINT kPanePointerDown = static_cast<UINT>(-300);
constexpr UINT kPanePointerUp = static_cast<UINT>(-301);
constexpr UINT kPanePointerMove = static_cast<UINT>(-302);

struct CPaneObject {
    WNDPROC m_previous = nullptr;
};

struct NMPANEPOINTER {
    NMHDR hdr;
    POINT point;
};

LRESULT CALLBACK PaneListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* pane = reinterpret_cast<CPaneObject*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    UINT code = message == WM_LBUTTONDOWN ? kPanePointerDown
                : message == WM_LBUTTONUP ? kPanePointerUp
                : message == WM_MOUSEMOVE ? kPanePointerMove
                                          : 0;
    if (code) {
        if (message == WM_LBUTTONDOWN)
            SetCapture(hwnd);
        if (message == WM_LBUTTONUP)
            ReleaseCapture();
        NMPANEPOINTER notice {};
        notice.hdr = NMHDR { hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code };
        notice.point = POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        SendMessage(GetParent(hwnd), WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
        return 0;
    }
    return CallWindowProc(pane->m_previous, hwnd, message, wParam, lParam);
}

}

TEST_F(ListViewTest, ASubclassedListLeavesItsUserDataAndPointerToThePane)
{
    HWND list = MakeList(LVS_REPORT | LVS_EDITLABELS);
    AddColumns(list, { 200 });
    FillNamedItems(list, 8);
    // The pane outlives its list: the list goes first when the test ends.
    static CPaneObject pane;
    OnUi([list] {
        SetWindowLongPtr(list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&pane));
        pane.m_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaneListProc)));
    });
    ASSERT_NE(pane.m_previous, nullptr);
    // The pane selects what its pointer-down hits.
    SetNotifyOverride([list](NMHDR& header) -> std::optional<LRESULT> {
        if (header.code != kPanePointerDown)
            return std::nullopt;
        LVHITTESTINFO hit {};
        hit.pt = reinterpret_cast<NMPANEPOINTER&>(header).point;
        int index = static_cast<int>(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        LVITEM state {};
        state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
        SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
        return 0;
    });
    Idle();
    TapItem(list, 4);
    EXPECT_EQ(CountOf(kPanePointerDown), 1);
    EXPECT_EQ(CountOf(kPanePointerUp), 1);
    EXPECT_EQ(CountOf(NM_CLICK), 0);
    EXPECT_EQ(Selected(list), (std::vector<int> { 4 }));
    ASSERT_GE(CountOf(LVN_ITEMCHANGED), 1);
    EXPECT_EQ(Notices(LVN_ITEMCHANGED).back().item, 4);
    // Keys still reach the list through the procedure it replaced.
    PressKeys(list, { VK_DOWN });
    EXPECT_EQ(Focused(list), 5);
    EXPECT_EQ(GetWindowLongPtr(list, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&pane));
    // Label editing works through the subclass too.
    HWND edit = reinterpret_cast<HWND>(SendMessage(list, LVM_EDITLABEL, 5, 0));
    ASSERT_NE(edit, nullptr);
    SendMessage(edit, EM_SETSEL, 0, 1000);
    Type(L"重命名");
    m_kit.Key(VK_RETURN);
    EXPECT_EQ(ItemText(list, 5), L"重命名");
    SetNotifyOverride(nullptr);
}

TEST_F(ListViewTest, ImageListsGoWithTheListUnlessShared)
{
    HIMAGELIST owned = MakeImages(16);
    HIMAGELIST shared = MakeImages(16);
    HWND first = MakeList(LVS_REPORT);
    HWND second = MakeList(LVS_REPORT | LVS_SHAREIMAGELISTS);
    EXPECT_EQ(SendMessage(first, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(owned)), 0);
    SendMessage(second, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(shared));
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessage(first, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), owned);
    OnUi([&] {
        DestroyWindow(first);
        DestroyWindow(second);
    });
    int width = 0;
    int height = 0;
    EXPECT_FALSE(ImageList_GetIconSize(owned, &width, &height));
    EXPECT_TRUE(ImageList_GetIconSize(shared, &width, &height));
}

TEST_F(ListViewTest, EachViewStyleDrawsIconsLabelsAndTheSelection)
{
    HWND list = MakeListWithImages(LVS_ICON | LVS_SHOWSELALWAYS, RECT { 0, 0, 240, 260 });
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    AddColumns(list, { 120, 50, 60 });
    const wchar_t* names[] = { L"文档", L"照片.jpg", L"备份.zip", L"Readme.txt", L"音乐", L"Kelbra.log",
                               L"一个很长的文件名称.txt", L"下载" };
    for (int i = 0; i < 8; ++i) {
        m_names.push_back(names[i]);
        LVITEM item {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = i;
        item.pszText = LPSTR_TEXTCALLBACK;
        item.iImage = I_IMAGECALLBACK;
        item.lParam = i;
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    OnUi([list] { SetFocus(list); });
    LVITEM state {};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    const std::pair<DWORD, const char*> styles[] = {
        { LVS_ICON, "icon" }, { LVS_SMALLICON, "smallicon" }, { LVS_LIST, "list" }, { LVS_REPORT, "report" }
    };
    auto count = [&](const RECT& rect, const std::function<bool(COLORREF)>& test) {
        return CountPixels(list, rect, test);
    };
    for (auto [style, name] : styles) {
        SCOPED_TRACE(name);
        SetWindowLong(list, GWL_STYLE, static_cast<LONG>((GetWindowLong(list, GWL_STYLE) & ~LVS_TYPEMASK) | style));
        Idle();
        CUiTestKit::Screenshot(std::string("listview-") + name);
        // The selected item's label is on the highlight, the others on the window.
        COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        COLORREF window = GetSysColor(COLOR_WINDOW);
        RECT selected = ItemRect(list, 2, LVIR_LABEL);
        EXPECT_GT(count(selected, [&](COLORREF c) { return c == highlight; }), 20);
        RECT other = ItemRect(list, 3, LVIR_LABEL);
        EXPECT_EQ(count(other, [&](COLORREF c) { return c == highlight; }), 0);
        // Every label shows ink, and every icon its colour.
        for (int i = 0; i < 8; ++i) {
            RECT label = ItemRect(list, i, LVIR_LABEL);
            RECT client {};
            GetClientRect(list, &client);
            if (label.bottom > client.bottom || label.right > client.right)
                continue;
            COLORREF background = i == 2 ? highlight : window;
            EXPECT_GT(count(label, [&](COLORREF c) { return c != background; }), 10) << i;
            RECT icon = ItemRect(list, i, LVIR_ICON);
            COLORREF expected = i % 2 ? RGB(0xC0, 0x80, 0x20) : RGB(0x20, 0x60, 0xC0);
            EXPECT_GT(count(icon, [&](COLORREF c) { return c == expected; }), (icon.right - icon.left) * 4) << i;
        }
    }
    // A long name under an icon takes two lines, or one with LVS_NOLABELWRAP.
    auto lines = [&] {
        RECT label = ItemRect(list, 6, LVIR_LABEL);
        HDC screen = GetDC(nullptr);
        HGDIOBJ old = SelectObject(screen, reinterpret_cast<HFONT>(SendMessage(list, WM_GETFONT, 0, 0)));
        TEXTMETRIC metrics {};
        GetTextMetrics(screen, &metrics);
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
        int line = metrics.tmHeight;
        RECT first { label.left, label.top, label.right, label.top + line };
        RECT second { label.left, label.top + line + 1, label.right, label.top + 2 * line };
        auto ink = [&](COLORREF c) { return c != GetSysColor(COLOR_WINDOW); };
        return (count(first, ink) > 10 ? 1 : 0) + (count(second, ink) > 10 ? 1 : 0);
    };
    SetWindowLong(list, GWL_STYLE, static_cast<LONG>((GetWindowLong(list, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_ICON));
    Idle();
    EXPECT_EQ(lines(), 2);
    SetWindowLong(list, GWL_STYLE, GetWindowLong(list, GWL_STYLE) | static_cast<LONG>(LVS_NOLABELWRAP));
    Idle();
    EXPECT_EQ(lines(), 1);
    OnUi([list] { DestroyWindow(list); });
}

TEST_F(ListViewTest, ArrowKeysFollowTheArrangementOfEachView)
{
    HWND list = MakeListWithImages(LVS_ICON, RECT { 0, 0, 240, 200 });
    AddColumns(list, { 200 });
    FillNamedItems(list, 100);
    // The item whose cell touches the focused one's on that side, if any.
    auto neighbour = [&](int from, UINT key) {
        RECT a = ItemRect(list, from);
        for (int i = 0; i < 100; ++i) {
            RECT b = ItemRect(list, i);
            bool found = (key == VK_DOWN && b.left == a.left && b.top == a.bottom)
                         || (key == VK_UP && b.left == a.left && b.bottom == a.top)
                         || (key == VK_RIGHT && b.top == a.top && b.left == a.right)
                         || (key == VK_LEFT && b.top == a.top && b.right == a.left);
            if (found)
                return i;
        }
        return from;
    };
    const DWORD styles[] = { LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT };
    for (DWORD style : styles) {
        SCOPED_TRACE(style);
        SetWindowLong(list, GWL_STYLE, static_cast<LONG>((GetWindowLong(list, GWL_STYLE) & ~LVS_TYPEMASK) | style));
        TapItem(list, 0);
        // A walk that visits every direction, from inside the arrangement.
        for (UINT key : { VK_RIGHT, VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_UP, VK_RIGHT }) {
            int from = Focused(list);
            int expected = style == LVS_REPORT && (key == VK_LEFT || key == VK_RIGHT) ? from : neighbour(from, key);
            PressKeys(list, { key });
            EXPECT_EQ(Focused(list), expected) << key;
            EXPECT_EQ(Selected(list), (std::vector<int> { expected }));
        }
        // End goes to the last item and scrolls it fully into view.
        PressKeys(list, { VK_END });
        EXPECT_EQ(Focused(list), 99);
        RECT last = ItemRect(list, 99);
        RECT client {};
        GetClientRect(list, &client);
        RECT inside {};
        IntersectRect(&inside, &last, &client);
        EXPECT_TRUE(EqualRect(&inside, &last));
        POINT origin {};
        SendMessage(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
        EXPECT_EQ(style == LVS_LIST ? origin.x > 0 : origin.y > 0, true);
        PressKeys(list, { VK_HOME });
        SendMessage(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
        EXPECT_EQ(origin.x, 0);
        EXPECT_EQ(origin.y, 0);
    }
    // The list view scrolls a whole column at a time.
    SetWindowLong(list, GWL_STYLE, static_cast<LONG>((GetWindowLong(list, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_LIST));
    int column = static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0));
    SendMessage(list, WM_HSCROLL, SB_LINEDOWN, 0);
    POINT origin {};
    SendMessage(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
    EXPECT_EQ(origin.x, column);
    SendMessage(list, LVM_SCROLL, 2, 0);
    SendMessage(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
    EXPECT_EQ(origin.x, 3 * column);
    OnUi([list] { DestroyWindow(list); });
}
