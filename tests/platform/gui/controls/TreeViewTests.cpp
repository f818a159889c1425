// The tree view: children made when an item opens and removed when it closes,
// sorted insertion, the TVM_GETNEXTITEM walks, selection and expansion by taps
// and keys, renaming in place, and a subclassed tree in the manner of the
// folder picker that shows its own tap-and-hold menu.
#include "ControlTestSupport.h"

#include "platform/gui/AygShell.h"

#include <cstring>
#include <map>

namespace {

constexpr int kTreeId = 1074;

// The folders the owner shows: each path's subfolders, by name.
const std::map<std::wstring, std::vector<std::wstring>> kFolders = {
    { L"", { L"zeta", L"Alpha", L"beta" } },
    { L"\\Alpha", { L"one", L"two" } },
    { L"\\Alpha\\two", { L"deep" } },
    { L"\\zeta", { L"last" } },
    { L"\\zeta\\last", {} },
};

}

class TreeViewTest : public CControlTest {
protected:
    HWND m_tree = nullptr;
    int m_expansions = 0;

    HWND MakeTree(DWORD style)
    {
        m_tree = MakeControl(WC_TREEVIEW, style, RECT { 0, 0, 240, 300 }, kTreeId);
        return m_tree;
    }

    HTREEITEM Insert(HTREEITEM parent, const std::wstring& name, int children, HTREEITEM after = TVI_SORT)
    {
        TVINSERTSTRUCT insert {};
        insert.hParent = parent;
        insert.hInsertAfter = after;
        insert.item.mask = TVIF_TEXT | TVIF_CHILDREN;
        insert.item.pszText = const_cast<wchar_t*>(name.c_str());
        insert.item.cChildren = children;
        return reinterpret_cast<HTREEITEM>(SendMessage(m_tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
    }

    HTREEITEM Next(HTREEITEM item, UINT code)
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(m_tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }

    std::wstring Text(HTREEITEM item)
    {
        wchar_t buffer[64] = {};
        TVITEM info {};
        info.mask = TVIF_TEXT;
        info.hItem = item;
        info.pszText = buffer;
        info.cchTextMax = 64;
        if (!SendMessage(m_tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&info)))
            return L"<none>";
        return buffer;
    }

    std::vector<std::wstring> ChildTexts(HTREEITEM parent)
    {
        std::vector<std::wstring> texts;
        for (HTREEITEM child = Next(parent, TVGN_CHILD); child; child = Next(child, TVGN_NEXT))
            texts.push_back(Text(child));
        return texts;
    }

    std::wstring PathOf(HTREEITEM item)
    {
        std::wstring path;
        for (HTREEITEM up = item; up && Next(up, TVGN_PARENT); up = Next(up, TVGN_PARENT))
            path = L"\\" + Text(up) + path;
        return path;
    }

    RECT LabelRect(HTREEITEM item)
    {
        RECT rect {};
        std::memcpy(&rect, &item, sizeof(item));
        SendMessage(m_tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
        return rect;
    }

    // Where an item's expand button is: the point of its row, left of the
    // label, that the tree's hit test calls the button (none: x = -1).
    POINT ButtonOf(HTREEITEM item)
    {
        TVHITTESTINFO hit {};
        RECT label = LabelRect(item);
        for (hit.pt = POINT { 0, Centre(label).y }; hit.pt.x < label.left; ++hit.pt.x) {
            SendMessage(m_tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (hit.flags & TVHT_ONITEMBUTTON)
                return hit.pt;
        }
        return POINT { -1, hit.pt.y };
    }

    // Children are made when an item opens and removed when it closes, as
    // the folder picker does.
    LRESULT OnNotify(NMHDR& header) override
    {
        switch (header.code) {
        case TVN_ITEMEXPANDING: {
            auto& tree = reinterpret_cast<NMTREEVIEW&>(header);
            HTREEITEM item = tree.itemNew.hItem;
            if (tree.action == TVE_COLLAPSE) {
                while (HTREEITEM child = Next(item, TVGN_CHILD))
                    SendMessage(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child));
                return 0;
            }
            ++m_expansions;
            std::wstring path = PathOf(item);
            auto found = kFolders.find(path);
            if (found == kFolders.end())
                return 0;
            for (const std::wstring& name : found->second)
                Insert(item, name, kFolders.count(path + L"\\" + name) ? 1 : 0);
            return 0;
        }
        case TVN_ENDLABELEDIT:
            return EndLabelEdit(reinterpret_cast<NMTVDISPINFO&>(header).item.pszText);
        default:
            return 0;
        }
    }

    // The tree with its device root, not yet opened.
    HTREEITEM MakeFolderTree(DWORD style = TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS
                                            | TVS_SHOWSELALWAYS)
    {
        MakeTree(style);
        HTREEITEM root = Insert(TVI_ROOT, L"我的设备", 1, TVI_LAST);
        Idle();
        return root;
    }
};

TEST_F(TreeViewTest, OpeningMakesSortedChildrenAndClosingRemovesThem)
{
    HTREEITEM root = MakeFolderTree();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Next(nullptr, TVGN_ROOT), root);
    EXPECT_EQ(Next(root, TVGN_CHILD), nullptr);
    ASSERT_TRUE(SendMessage(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)));
    EXPECT_EQ(m_expansions, 1);
    // TVI_SORT puts the names in order whatever their case.
    EXPECT_EQ(ChildTexts(root), (std::vector<std::wstring> { L"Alpha", L"beta", L"zeta" }));
    EXPECT_EQ(SendMessage(m_tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED), TVIS_EXPANDED);
    HTREEITEM alpha = Next(root, TVGN_CHILD);
    HTREEITEM beta = Next(alpha, TVGN_NEXT);
    EXPECT_EQ(Next(beta, TVGN_PREVIOUS), alpha);
    EXPECT_EQ(Next(beta, TVGN_PARENT), root);
    EXPECT_EQ(Next(root, TVGN_NEXTVISIBLE), alpha);
    EXPECT_EQ(Next(nullptr, TVGN_LASTVISIBLE), Next(beta, TVGN_NEXT));
    // Expanding an open item asks nothing again.
    SendMessage(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    EXPECT_EQ(m_expansions, 1);

    // "beta" has nothing to open: no notice, no expansion.
    EXPECT_FALSE(SendMessage(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(beta)));
    EXPECT_EQ(m_expansions, 1);
    // "last" says it may have children but has none: once opened it loses
    // its button.
    HTREEITEM zeta = Next(beta, TVGN_NEXT);
    SendMessage(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(zeta));
    HTREEITEM last = Next(zeta, TVGN_CHILD);
    ASSERT_EQ(Text(last), L"last");
    TVITEM info {};
    info.mask = TVIF_CHILDREN;
    info.hItem = last;
    SendMessage(m_tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.cChildren, 1);
    SendMessage(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(last));
    EXPECT_EQ(m_expansions, 3);
    SendMessage(m_tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.cChildren, 0);
    SendMessage(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(alpha));
    HTREEITEM two = Next(Next(alpha, TVGN_CHILD), TVGN_NEXT);
    EXPECT_EQ(Text(two), L"two");
    EXPECT_EQ(Next(two, TVGN_CHILD), nullptr);

    // Closing removes the children, each with its notice; the button stays.
    ClearNotices();
    ASSERT_TRUE(SendMessage(m_tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(root)));
    EXPECT_EQ(Next(root, TVGN_CHILD), nullptr);
    EXPECT_EQ(CountOf(TVN_DELETEITEM), 6);
    EXPECT_EQ(SendMessage(m_tree, TVM_GETCOUNT, 0, 0), 1);
    // A handle of a removed item finds nothing.
    EXPECT_EQ(Text(alpha), L"<none>");
    EXPECT_FALSE(SendMessage(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(two)));
    EXPECT_FALSE(SendMessage(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(two)));
    ASSERT_TRUE(SendMessage(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root)));
    EXPECT_EQ(m_expansions, 5);
    EXPECT_EQ(ChildTexts(root).size(), 3u);

    // Selecting an item inside a closed one opens the way to it.
    beta = Next(Next(root, TVGN_CHILD), TVGN_NEXT);
    HTREEITEM hidden = Insert(beta, L"hidden", 0);
    EXPECT_EQ(Next(beta, TVGN_NEXTVISIBLE), Next(beta, TVGN_NEXT));
    ASSERT_TRUE(SendMessage(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hidden)));
    EXPECT_EQ(Next(beta, TVGN_NEXTVISIBLE), hidden);
    EXPECT_EQ(Next(nullptr, TVGN_CARET), hidden);

    ClearNotices();
    SendMessage(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    EXPECT_EQ(SendMessage(m_tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(CountOf(TVN_DELETEITEM), 5);
    EXPECT_EQ(Next(nullptr, TVGN_CARET), nullptr);
}

TEST_F(TreeViewTest, SortingChildrenByNameOrByCallback)
{
    MakeTree(TVS_HASBUTTONS);
    HTREEITEM top = Insert(TVI_ROOT, L"top", 1, TVI_LAST);
    for (const wchar_t* name : { L"c", L"B", L"a" }) {
        TVINSERTSTRUCT insert {};
        insert.hParent = top;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = const_cast<wchar_t*>(name);
        insert.item.lParam = name[0];
        SendMessage(m_tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
    }
    EXPECT_EQ(ChildTexts(top), (std::vector<std::wstring> { L"c", L"B", L"a" }));
    SendMessage(m_tree, TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(top));
    EXPECT_EQ(ChildTexts(top), (std::vector<std::wstring> { L"a", L"B", L"c" }));
    // By the parameters, case counts: 'B' (66) comes before 'a' (97).
    TVSORTCB sort { top, [](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); }, 0 };
    SendMessage(m_tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
    EXPECT_EQ(ChildTexts(top), (std::vector<std::wstring> { L"B", L"a", L"c" }));
}

TEST_F(TreeViewTest, TextsAndChildrenTheOwnerKeepsAreAskedForEachTime)
{
    MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT);
    std::wstring answer = L"问一次";
    int childrenAsked = 0;
    SetNotifyOverride([&](NMHDR& header) -> std::optional<LRESULT> {
        if (header.code != TVN_GETDISPINFO)
            return std::nullopt;
        auto& info = reinterpret_cast<NMTVDISPINFO&>(header);
        if (info.item.mask & TVIF_TEXT)
            wcsncpy(info.item.pszText, answer.c_str(), static_cast<std::size_t>(info.item.cchTextMax - 1));
        if (info.item.mask & TVIF_CHILDREN) {
            ++childrenAsked;
            info.item.cChildren = 1;
        }
        return 0;
    });
    TVINSERTSTRUCT insert {};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    insert.item.pszText = LPSTR_TEXTCALLBACK;
    insert.item.cChildren = I_CHILDRENCALLBACK;
    auto item = reinterpret_cast<HTREEITEM>(SendMessage(m_tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
    EXPECT_EQ(Text(item), L"问一次");
    answer = L"再问";
    EXPECT_EQ(Text(item), L"再问");
    // The owner says the item has children: it shows a button and opening
    // it asks for them.
    Idle();
    EXPECT_GT(childrenAsked, 0);
    EXPECT_GE(ButtonOf(item).x, 0);
    EXPECT_TRUE(SendMessage(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)));
    EXPECT_EQ(CountOf(TVN_ITEMEXPANDING), 1);
    SetNotifyOverride(nullptr);
}

TEST_F(TreeViewTest, TapsAndKeysOpenSelectAndWalkTheTree)
{
    HTREEITEM root = MakeFolderTree();
    // A tap on the button opens the item.
    POINT button = ButtonOf(root);
    ASSERT_GE(button.x, 0);
    Tap(m_tree, button);
    ASSERT_EQ(ChildTexts(root).size(), 3u);
    ASSERT_EQ(CountOf(TVN_ITEMEXPANDED), 1);

    // A tap on a label selects the item.
    HTREEITEM alpha = Next(root, TVGN_CHILD);
    ClearNotices();
    Tap(m_tree, Centre(LabelRect(alpha)));
    EXPECT_EQ(Next(nullptr, TVGN_CARET), alpha);
    ASSERT_EQ(CountOf(TVN_SELCHANGED), 1);
    EXPECT_EQ(Notices(TVN_SELCHANGING)[0].action, TVC_BYMOUSE);
    EXPECT_EQ(Notices(TVN_SELCHANGED)[0].treeItem, alpha);

    // Right opens, Right again goes to the first child, Down to the next,
    // Left goes up to the parent, Left again closes it.
    PressKeys(m_tree, { VK_RIGHT });
    EXPECT_EQ(ChildTexts(alpha), (std::vector<std::wstring> { L"one", L"two" }));
    PressKeys(m_tree, { VK_RIGHT, VK_DOWN });
    HTREEITEM two = Next(Next(alpha, TVGN_CHILD), TVGN_NEXT);
    EXPECT_EQ(Next(nullptr, TVGN_CARET), two);
    EXPECT_EQ(Notices(TVN_SELCHANGED).back().action, TVC_BYKEYBOARD);
    PressKeys(m_tree, { VK_LEFT });
    EXPECT_EQ(Next(nullptr, TVGN_CARET), alpha);
    PressKeys(m_tree, { VK_LEFT });
    EXPECT_EQ(Next(alpha, TVGN_CHILD), nullptr);
    // Typing a name's first letters finds it.
    Type(L"ze");
    EXPECT_EQ(Text(Next(nullptr, TVGN_CARET)), L"zeta");
    // Enter is the owner's to handle.
    PressKeys(m_tree, { VK_RETURN });
    EXPECT_EQ(CountOf(NM_RETURN), 1);
}

TEST_F(TreeViewTest, RenamingInPlace)
{
    HTREEITEM root = MakeFolderTree();
    SendMessage(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    HTREEITEM beta = Next(Next(root, TVGN_CHILD), TVGN_NEXT);
    HWND edit = reinterpret_cast<HWND>(SendMessage(m_tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(beta)));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(m_tree, TVM_GETEDITCONTROL, 0, 0)), edit);
    EXPECT_EQ(CountOf(TVN_BEGINLABELEDIT), 1);
    Type(L"新建文件夹");
    m_kit.Key(VK_RETURN);
    EXPECT_EQ(m_endedNames, (std::vector<std::wstring> { L"新建文件夹" }));
    EXPECT_EQ(Text(beta), L"新建文件夹");
    EXPECT_FALSE(IsWindow(edit));

    // Esc keeps the old name; so does an owner that refuses the new one.
    SendMessage(m_tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(beta));
    Type(L"x");
    m_kit.Key(VK_ESCAPE);
    EXPECT_EQ(m_cancelledEdits, 1);
    m_acceptName = FALSE;
    SendMessage(m_tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(beta));
    Type(L"y");
    m_kit.Key(VK_RETURN);
    EXPECT_EQ(Text(beta), L"新建文件夹");
    m_acceptName = TRUE;

    // A second tap on the selected item's label renames it once the double-tap
    // time has passed.
    Tap(m_tree, Centre(LabelRect(beta)));
    EXPECT_EQ(Next(nullptr, TVGN_CARET), beta);
    Tap(m_tree, Centre(LabelRect(beta)));
    EXPECT_EQ(SendMessage(m_tree, TVM_GETEDITCONTROL, 0, 0), 0);
    AdvanceClock(600);
    edit = reinterpret_cast<HWND>(SendMessage(m_tree, TVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    Type(L"beta2");
    m_kit.Key(VK_RETURN);
    EXPECT_EQ(Text(beta), L"beta2");
    // Without TVS_EDITLABELS nothing is edited.
    SetWindowLong(m_tree, GWL_STYLE, GetWindowLong(m_tree, GWL_STYLE) & ~static_cast<LONG>(TVS_EDITLABELS));
    EXPECT_EQ(SendMessage(m_tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(beta)), 0);
}

namespace {

// The folder picker's wrapper: it keeps itself in the tree's user data,
// replaces the tree's procedure, shows its own menu on tap-and-hold and sends
// the menu's commands on to the dialog.
struct CTreeWrapper {
    ~CTreeWrapper() { DestroyMenu(m_menu); }
    WNDPROC m_previous = nullptr;
    HMENU m_menu = nullptr;
    int m_menusShown = 0;
};

LRESULT CALLBACK WrapperProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* wrapper = reinterpret_cast<CTreeWrapper*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (message == WM_LBUTTONDOWN) {
        SHRGINFO gesture { sizeof(SHRGINFO), hwnd, POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) },
                           SHRG_RETURNCMD };
        if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU) {
            ++wrapper->m_menusShown;
            POINT at = gesture.ptDown;
            ClientToScreen(hwnd, &at);
            TrackPopupMenuEx(wrapper->m_menu, TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, hwnd, nullptr);
            return 0;
        }
    }
    if (message == WM_COMMAND && LOWORD(wParam) >= 10000 && LOWORD(wParam) <= 10002)
        return SendMessage(GetParent(hwnd), message, wParam, lParam);
    return CallWindowProc(wrapper->m_previous, hwnd, message, wParam, lParam);
}

}

TEST_F(TreeViewTest, ASubclassedTreeGetsItsTapAndHoldMenu)
{
    HTREEITEM root = MakeFolderTree();
    SendMessage(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    CTreeWrapper wrapper;
    wrapper.m_menu = CreatePopupMenu();
    AppendMenu(wrapper.m_menu, MF_STRING, 10000, L"添加");
    AppendMenu(wrapper.m_menu, MF_STRING, 10001, L"重命名");
    AppendMenu(wrapper.m_menu, MF_STRING, 10002, L"删除");
    OnUi([&] {
        SetWindowLongPtr(m_tree, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&wrapper));
        wrapper.m_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(m_tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WrapperProc)));
    });
    HTREEITEM alpha = Next(root, TVGN_CHILD);

    // A plain tap passes through the wrapper and selects.
    Tap(m_tree, Centre(LabelRect(alpha)));
    EXPECT_EQ(Next(nullptr, TVGN_CARET), alpha);
    EXPECT_EQ(wrapper.m_menusShown, 0);

    // Tap-and-hold opens the wrapper's menu; the user taps "重命名" and the
    // dialog hears command 10001.
    Hold(m_tree, Centre(LabelRect(alpha)));
    EXPECT_EQ(wrapper.m_menusShown, 1);
    RECT item {};
    ASSERT_TRUE(GetMenuItemRect(nullptr, wrapper.m_menu, 1, &item));
    m_kit.TapScreen(Centre(item));
    ASSERT_EQ(Commands(), (std::vector<UINT> { 10001 }));
    EXPECT_EQ(CountOf(NM_CLICK), 1);

    // The dialog renames the selected item in place, through the wrapper.
    HTREEITEM selected = Next(nullptr, TVGN_CARET);
    ASSERT_EQ(selected, alpha);
    HWND edit = reinterpret_cast<HWND>(SendMessage(m_tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(selected)));
    ASSERT_NE(edit, nullptr);
    SendMessage(edit, EM_SETSEL, 0, 1000);
    Type(L"Omega");
    m_kit.Key(VK_RETURN);
    EXPECT_EQ(Text(alpha), L"Omega");
    EXPECT_EQ(GetWindowLongPtr(m_tree, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&wrapper));
    // The wrapper lives on this stack: its tree goes first.
    OnUi([this] { DestroyWindow(m_tree); });
}

TEST_F(TreeViewTest, DrawsLinesButtonsIconsAndTheSelection)
{
    HTREEITEM root = MakeFolderTree();
    HIMAGELIST images = MakeImages(16);
    SendMessage(m_tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    SendMessage(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    HTREEITEM alpha = Next(root, TVGN_CHILD);
    SendMessage(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(alpha));
    HTREEITEM two = Next(Next(alpha, TVGN_CHILD), TVGN_NEXT);
    OnUi([this] { SetFocus(m_tree); });
    SendMessage(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(two));
    Idle();
    CUiTestKit::Screenshot("treeview");
    auto count = [&](const RECT& rect, COLORREF color) {
        return CountPixels(m_tree, rect, [color](COLORREF c) { return c == color; });
    };
    RECT selected = LabelRect(two);
    EXPECT_GT(count(selected, GetSysColor(COLOR_HIGHLIGHT)), 50);
    EXPECT_EQ(count(LabelRect(alpha), GetSysColor(COLOR_HIGHLIGHT)), 0);
    // Each row shows its icon left of its label, indented by its depth.
    for (HTREEITEM item : { root, alpha, two }) {
        RECT label = LabelRect(item);
        RECT icon { label.left - 20, label.top, label.left, label.bottom };
        EXPECT_GT(count(icon, RGB(0x20, 0x60, 0xC0)), 100);
    }
    EXPECT_GT(LabelRect(two).left, LabelRect(alpha).left);
    EXPECT_GT(LabelRect(alpha).left, LabelRect(root).left);
    // Dotted lines join "two" to its parent's column: grey dots left of its icon.
    RECT row = LabelRect(two);
    RECT indent { 0, row.top, LabelRect(two).left - 20, row.bottom };
    EXPECT_GT(count(indent, GetSysColor(COLOR_GRAYTEXT)), 5);
    // The open root's button: a framed box around a minus.
    POINT box = ButtonOf(root);
    ASSERT_GE(box.x, 0);
    RECT rootLabel = LabelRect(root);
    RECT button { box.x - 2, rootLabel.top, box.x + 14, rootLabel.bottom };
    EXPECT_GE(count(button, GetSysColor(COLOR_BTNSHADOW)), 24);
}
