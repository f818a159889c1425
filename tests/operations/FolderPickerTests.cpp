// The folder tree picker and the folder choice dialog on the headless display,
// on folders of a scratch folder: walking to the start path, new folders in
// place with their numbered names, renames and deletes through the
// tap-and-hold menu, and the folder choice's list and history.
#include "operations/DialogTestSupport.h"
#include "operations/FolderChoiceDialog.h"
#include "operations/FolderTreePicker.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Screen.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The tree control's id in the picker's template; the folder choice test also looks it up to tell
// whether the picker is open.
constexpr int kTreeId = 1074;
// The tap-and-hold menu's entries, from the top.
enum MenuEntry { kAdd = 1, kRename = 2, kDelete = 3 };

// Each test builds its own scratch folders, picker and kit. Helpers that read the tree send their
// messages through OnUiThread, because the tree belongs to the kit's user-interface thread.
class FolderTreePickerTest : public ::testing::Test {
protected:
    // The start path must be set before StartDialog, since the picker reads it when it opens. The
    // tree is then found by its id so the helpers can send it messages.
    void Open(std::string const& startFolder)
    {
        m_picker.m_startPath = m_environment.Device(startFolder).c_str();
        StartDialog(m_kit, m_picker, CFolderTreePicker::kTemplateId);
        m_tree = m_kit.FindById(kTreeId);
        ASSERT_TRUE(m_tree);
    }
    HTREEITEM Selected()
    {
        // TVGN_CARET gives the selected item, which is null when nothing is selected.
        return m_kit.OnUiThread([this] { return reinterpret_cast<HTREEITEM>(SendMessage(m_tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); });
    }
    std::wstring TextOf(HTREEITEM item)
    {
        // The buffer starts zeroed, so a failed TVM_GETITEM gives an empty string. Labels longer
        // than MAX_PATH - 1 characters come back cut.
        return m_kit.OnUiThread([this, item] {
            wchar_t buffer[MAX_PATH] = {};
            TVITEM data {};
            data.mask = TVIF_TEXT | TVIF_HANDLE;
            data.hItem = item;
            data.pszText = buffer;
            data.cchTextMax = MAX_PATH;
            SendMessage(m_tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&data));
            return std::wstring(buffer);
        });
    }
    // Walks the first child with TVGN_CHILD, then its siblings with TVGN_NEXT, making one trip to
    // the user-interface thread per step. A collapsed item whose children were removed gives an
    // empty list.
    std::vector<std::wstring> ChildTexts(HTREEITEM parent)
    {
        std::vector<std::wstring> texts;
        auto child = m_kit.OnUiThread([&] {
            return reinterpret_cast<HTREEITEM>(SendMessage(m_tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
        });
        while (child) {
            texts.push_back(TextOf(child));
            child = m_kit.OnUiThread([&] {
                return reinterpret_cast<HTREEITEM>(SendMessage(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)));
            });
        }
        return texts;
    }
    HTREEITEM Parent(HTREEITEM item)
    {
        return m_kit.OnUiThread([&] {
            return reinterpret_cast<HTREEITEM>(SendMessage(m_tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
        });
    }
    // Holds the stylus on an item and picks an entry of the menu that opens.
    void HoldAndChoose(HTREEITEM item, MenuEntry entry)
    {
        // TVM_GETITEMRECT takes the item's handle in the RECT it fills. With wParam TRUE it
        // returns only the label's rectangle, whose centre is then held.
        RECT label = m_kit.OnUiThread([&] {
            RECT rect {};
            *reinterpret_cast<HTREEITEM*>(&rect) = item;
            SendMessage(m_tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
            return rect;
        });
        m_kit.LongPress(m_tree, POINT { (label.left + label.right) / 2, (label.top + label.bottom) / 2 });
        // #32768 is the system class of a popup menu window, so this checks the hold really opened
        // the menu.
        ASSERT_TRUE(m_kit.FindByClass(L"#32768")) << "the tap-and-hold menu is open";
        // The menu opens with no entry highlighted, so `entry` presses of Down reach the wanted
        // line.
        for (int i = 0; i < entry; ++i)
            m_kit.Key(VK_DOWN);
        m_kit.Key(VK_RETURN);
    }
    HWND LabelEditor() { return m_kit.FindByClass(L"Edit", m_tree); }
    // The share of black pixels in the tree's vertical scroll bar (its
    // arrows' glyphs are the only black there).
    double BlackInScrollBar()
    {
        return m_kit.OnUiThread([this] {
            RECT tree {};
            GetWindowRect(m_tree, &tree);
            RECT client {};
            GetClientRect(m_tree, &client);
            POINT corner {};
            ClientToScreen(m_tree, &corner);
            // The bar lies right of the client area, inside the border.
            int const left = corner.x + client.right;
            // Clamped to the window's right edge, so a border narrower than SM_CXVSCROLL never
            // takes pixels outside the tree.
            int const right = std::min<int>(tree.right, left + GetSystemMetrics(SM_CXVSCROLL));
            int black = 0;
            int all = 0;
            for (int y = corner.y; y < corner.y + client.bottom; ++y) {
                for (int x = left; x < right; ++x) {
                    black += ScreenPixel(x, y) == RGB(0, 0, 0) ? 1 : 0;
                    ++all;
                }
            }
            // With no bar, no pixels are counted and the result is 1.0, which fails the tests' "<
            // 0.2" checks instead of passing them.
            return all == 0 ? 1.0 : static_cast<double>(black) / all;
        });
    }

    // Members are destroyed in reverse order: the kit first, then the picker, then the
    // environment, so the scratch folders outlive both.
    CDialogTestEnvironment m_environment;
    // The dialog outlives the kit, which closes what is still open.
    CFolderTreePicker m_picker;
    CUiTestKit m_kit;
    HWND m_tree = nullptr;
};

// The start path "a/b/missing/deeper" is cut back folder by folder to "a/b", the deepest part that
// exists. That item is selected and expanded to show "c". After OK, m_startPath holds the folder
// reached.
TEST_F(FolderTreePickerTest, AMissingStartPathOpensItsDeepestExistingFolder)
{
    m_environment.MakeFolders({ "a/b/c" });
    Open("a/b/missing/deeper");
    HTREEITEM const selected = Selected();
    EXPECT_EQ(TextOf(selected), L"b");
    EXPECT_EQ(ChildTexts(selected), std::vector<std::wstring> { L"c" }) << "the folder reached is open";
    EXPECT_EQ(CUiTestKit::Text(m_kit.Foreground()), L"选择一个文件夹");
    // The left soft key is empty: the dialog is ended with the title's OK or with the right soft
    // key.
    EXPECT_EQ(CUiTestKit::SoftKeyText(0), L"");
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"取消");
    CUiTestKit::Screenshot("folder-tree-picker");
    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished());
    EXPECT_EQ(m_kit.Result(), IDOK);
    EXPECT_EQ(std::wstring(m_picker.m_startPath.Ptr()), m_environment.Device("a/b")) << "no trailing backslash";
}

// Each round adds a folder under "work" whose label opens for editing. Return keeps the offered
// name, which takes the lowest free number: no number, then 1, then 2.
TEST_F(FolderTreePickerTest, NewFoldersTakeTheNextFreeNumberAndOpenForEditing)
{
    m_environment.MakeFolders({ "work" });
    Open("work");
    HTREEITEM const work = Selected();
    for (int round = 0; round < 3; ++round) {
        HoldAndChoose(work, kAdd);
        ASSERT_TRUE(LabelEditor()) << "the new folder's name is being edited, round " << round;
        EXPECT_NE(Selected(), work);
        EXPECT_EQ(Parent(Selected()), work);
        // While its name is edited the title's OK does not end the dialog.
        m_kit.TapTitleOk();
        EXPECT_FALSE(m_kit.Finished());
        m_kit.Key(VK_RETURN);
        EXPECT_FALSE(LabelEditor());
    }
    for (auto const* name : { "新建文件夹", "新建文件夹1", "新建文件夹2" })
        EXPECT_TRUE(fs::is_directory(m_environment.Host("work") / fs::u8path(name))) << name;
    EXPECT_EQ(ChildTexts(work), (std::vector<std::wstring> { L"新建文件夹", L"新建文件夹1", L"新建文件夹2" }));
    CUiTestKit::Screenshot("folder-tree-picker-new-folders");

    // A folder named as the next number would be is skipped over.
    fs::create_directory(m_environment.Host("work") / fs::u8path("新建文件夹3"));
    std::ofstream(m_environment.Host("work") / fs::u8path("新建文件夹4")) << "a file";
    HoldAndChoose(work, kAdd);
    m_kit.Key(VK_RETURN);
    EXPECT_TRUE(fs::is_directory(m_environment.Host("work") / fs::u8path("新建文件夹5")));
    EXPECT_EQ(TextOf(Selected()), L"新建文件夹5");
}

TEST_F(FolderTreePickerTest, RenamesFollowTheHostsNames)
{
    m_environment.MakeFolders({ "work/Docs/inner" });
    // Enough folders beside "work" for the tree to need its scroll bar.
    for (int i = 0; i < 30; ++i)
        fs::create_directory(m_environment.Host("more" + std::to_string(i)));
    Open("work/Docs");
    HTREEITEM const docs = Selected();
    fs::path const work = m_environment.Host("work");
    // Without WS_VSCROLL, the black-pixel checks below would have no bar to measure.
    ASSERT_TRUE(GetWindowLong(m_tree, GWL_STYLE) & WS_VSCROLL);
    EXPECT_LT(BlackInScrollBar(), 0.2);

    // Each case renames the same item in turn, so a name that is ignored leaves the previous name
    // ("DOCS") on disk and on the label.
    struct {
        const wchar_t* typed;
        const char* onDisk;
        const char* why;
    } const cases[] = {
        { L"Docs", "Docs", "the very same name changes nothing" },
        { L"DOCS", "DOCS", "another case is another name on this host" },
        { L"a/b", "DOCS", "a name with a forbidden character is ignored" },
        { L"what?", "DOCS", "a name with a forbidden character is ignored" },
        { L"Papers", "Papers", "a plain rename" },
    };
    for (auto const& entry : cases) {
        HoldAndChoose(docs, kRename);
        ASSERT_TRUE(LabelEditor()) << entry.why;
        m_kit.Type(entry.typed); // the whole old name is selected: typing replaces it
        m_kit.Key(VK_RETURN);
        EXPECT_TRUE(fs::is_directory(work / entry.onDisk / "inner")) << entry.why;
        EXPECT_EQ(TextOf(docs), fs::u8path(entry.onDisk).wstring()) << entry.why;
        // Exactly one entry under "work" shows the rename moved the folder rather than adding a
        // second one.
        std::size_t count = 0;
        for ([[maybe_unused]] auto const& child : fs::directory_iterator(work))
            ++count;
        EXPECT_EQ(count, 1u) << entry.why;
        // Where the label editor was, everything is drawn again; the scroll
        // bar beside it keeps its own colours.
        EXPECT_LT(BlackInScrollBar(), 0.2) << entry.why;
    }
    CUiTestKit::Screenshot("folder-tree-picker-after-rename");
}

// The first Delete is refused at the confirmation box. The second removes the empty "gone" and
// moves the selection to "full", the sibling before it. Deleting "full", which is not empty,
// leaves both the folder and its item.
TEST_F(FolderTreePickerTest, DeleteRemovesAnEmptyFolderOnlyAndSelectsTheOneBefore)
{
    m_environment.MakeFolders({ "work/a", "work/full/inside", "work/gone" });
    Open("work/gone");
    HTREEITEM const gone = Selected();
    HTREEITEM const work = Parent(gone);

    HoldAndChoose(gone, kDelete);
    HWND const box = m_kit.Foreground();
    EXPECT_EQ(CUiTestKit::Text(box), L"Kelbra");
    EXPECT_EQ(CUiTestKit::MessageBoxText(box), L"您确认要删除 gone？");
    // The confirmation box's buttons are found by their text.
    m_kit.Tap(m_kit.FindByText(L"否", box));
    EXPECT_TRUE(fs::is_directory(m_environment.Host("work/gone"))) << "No keeps the folder";

    HoldAndChoose(gone, kDelete);
    m_kit.Tap(m_kit.FindByText(L"是", m_kit.Foreground()));
    EXPECT_FALSE(fs::exists(m_environment.Host("work/gone")));
    EXPECT_EQ(ChildTexts(work), (std::vector<std::wstring> { L"a", L"full" }));
    EXPECT_EQ(TextOf(Selected()), L"full") << "the item before the deleted one";

    // A folder with something inside stays, and so does its item.
    HoldAndChoose(Selected(), kDelete);
    m_kit.Tap(m_kit.FindByText(L"是", m_kit.Foreground()));
    EXPECT_TRUE(fs::is_directory(m_environment.Host("work/full/inside")));
    EXPECT_EQ(ChildTexts(work), (std::vector<std::wstring> { L"a", L"full" }));
}

// Collapsing with Left drops the item's children. Expanding with Right reads the folder again, so
// "new", made while collapsed, shows up beside "old".
TEST_F(FolderTreePickerTest, CollapsingForgetsChildrenThatAreReadAgainOnExpanding)
{
    m_environment.MakeFolders({ "work/old" });
    Open("work");
    HTREEITEM const work = Selected();
    EXPECT_EQ(ChildTexts(work), std::vector<std::wstring> { L"old" });
    m_kit.Key(VK_LEFT); // collapse
    EXPECT_TRUE(ChildTexts(work).empty());
    m_environment.MakeFolders({ "work/new" });
    m_kit.Key(VK_RIGHT); // expand: the folder is read again
    EXPECT_EQ(ChildTexts(work), (std::vector<std::wstring> { L"new", L"old" }));
}

// Same member order as the tree picker fixture, so the kit is destroyed before the dialog and the
// scratch folders last longest.
class FolderChoiceTest : public ::testing::Test {
protected:
    CDialogTestEnvironment m_environment;
    CFolderChoiceDialog m_dialog;
    CUiTestKit m_kit;
};

// The list starts with the second pane's path, even though "gone" does not exist, then the first
// pane's path, then history entries not listed yet. "one" is not listed twice. "file" (not a
// folder), ".hidden", "missing" and the empty entries are left out. The history saved afterwards
// has the choice first, then "one".
TEST_F(FolderChoiceTest, ListsThePanesAndThePlainDirectoriesOfTheHistory)
{
    m_environment.MakeFolders({ "one", "two", "kept", ".hidden" });
    CSettings& settings = Settings();
    settings.Folder.str1Path = m_environment.Device("one", true).c_str();
    // "gone" is never created, and it is missing from the saved history at the end.
    settings.Folder.str2Path = m_environment.Device("gone", true).c_str(); // the other pane's folder is listed as it stands
    std::ofstream(m_environment.Host("file")) << "x";
    settings.Folder.strFolders = CWideString((m_environment.Device("one", true) + L";" + m_environment.Device("kept", true) + L";"
                                              + m_environment.Device("file", true) + L";" + m_environment.Device(".hidden", true)
                                              + L";" + m_environment.Device("missing", true) + L";;")
                                                 .c_str());
    m_dialog.m_folder = m_environment.Device("kept", true).c_str();
    StartDialog(m_kit, m_dialog, CFolderChoiceDialog::kTemplateId);
    // The folder list is looked up by its id in the dialog's template.
    HWND const list = m_kit.FindById(1034);
    EXPECT_EQ(CUiTestKit::Items(list),
              (std::vector<std::wstring> { m_environment.Device("gone", true), m_environment.Device("one", true),
                                           m_environment.Device("kept", true) }));
    EXPECT_EQ(CUiTestKit::Text(list), m_environment.Device("kept", true));
    EXPECT_EQ(CUiTestKit::Text(m_kit.FindById(1030)), L"文件夹");
    EXPECT_EQ(CUiTestKit::SoftKeyText(1), L"更多");
    CUiTestKit::Screenshot("folder-choice");

    // "更多" opens the tree picker; the folder picked joins the list.
    m_environment.MakeFolders({ "two/deep" });
    m_kit.SoftKey(1);
    ASSERT_TRUE(m_kit.FindById(kTreeId)) << "the tree picker is open";
    EXPECT_EQ(CUiTestKit::Text(m_kit.Foreground()), L"选择一个文件夹");
    // The tree opened at m_folder, "kept", so the title's OK picks that folder again.
    m_kit.TapTitleOk(); // the tree opened at "kept": that folder is picked
    EXPECT_FALSE(m_kit.FindById(kTreeId));
    // Picking a folder that is already in the list only selects it; the count stays at the three
    // shown above.
    EXPECT_EQ(CUiTestKit::Items(list).size(), 3u) << "a folder already listed is only selected";

    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished());
    EXPECT_EQ(m_kit.Result(), IDOK);
    EXPECT_EQ(std::wstring(m_dialog.m_folder.Ptr()), m_environment.Device("kept", true));
    EXPECT_EQ(std::wstring(settings.Folder.strFolders.Ptr()),
              m_environment.Device("kept", true) + L";" + m_environment.Device("one", true) + L";")
        << "the choice first, then the other entries that are plain directories";
}

// Thirty-five history folders h10 to h44 are offered. The saved history keeps the choice, p2, p1
// and the first 28 history entries (h10 to h37), so thirty entries follow the choice and h38 to
// h44 are dropped.
TEST_F(FolderChoiceTest, TheHistoryKeepsTheChoiceAndThirtyOtherEntries)
{
    CSettings& settings = Settings();
    settings.Folder.str1Path = m_environment.Device("p1", true).c_str();
    settings.Folder.str2Path = m_environment.Device("p2", true).c_str();
    m_environment.MakeFolders({ "p1", "p2", "chosen" });
    std::wstring history;
    std::vector<std::wstring> folders;
    for (int i = 0; i < 35; ++i) {
        std::string const name = "h" + std::to_string(10 + i);
        m_environment.MakeFolders({ name });
        folders.push_back(m_environment.Device(name, true));
        history += folders.back() + L";";
    }
    settings.Folder.strFolders = history.c_str();
    m_dialog.m_folder = m_environment.Device("chosen", true).c_str();
    StartDialog(m_kit, m_dialog, CFolderChoiceDialog::kTemplateId);
    m_kit.TapTitleOk();
    ASSERT_TRUE(m_kit.Finished());

    // The list: p2 (the other pane), p1, h10 .. h44, then the chosen folder.
    std::wstring expected = m_environment.Device("chosen", true) + L";" + m_environment.Device("p2", true) + L";"
                            + m_environment.Device("p1", true) + L";";
    // 28 history folders plus p2 and p1 make the thirty entries kept after the choice.
    for (int i = 0; i < 28; ++i)
        expected += folders[static_cast<std::size_t>(i)] + L";";
    EXPECT_EQ(std::wstring(settings.Folder.strFolders.Ptr()), expected);
}

}
