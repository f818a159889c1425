// The panel model on its own: display names, the list's order and the sort
// commands, columns and their texts, focus after a reload, and what counts
// as selected.
#include "tests/panel/PanelTestSupport.h"

#include <gtest/gtest.h>

using namespace PanelTest;

namespace {

struct CTablePanel {
    CFakePanelHost host;
    CPanel panel { host, 1 };
    CComPtr<CTableFolder> folder { new CTableFolder };

    CTablePanel() { host.panel = &panel; }
    void Show()
    {
        panel.ShowFolder(CComPtr<IVirtualFolder>(folder));
        panel.ReloadList(CWideString(), 0, false, CWideStringList());
    }
    Int32 Item(std::string const& name) const
    {
        for (UInt32 index = 0; index < panel.ItemCount(); ++index) {
            if (Utf8(panel.ItemName(static_cast<Int32>(index))) == name)
                return static_cast<Int32>(index);
        }
        ADD_FAILURE() << name;
        return -1;
    }
    void SortBy(PROPID property)
    {
        host.sortSetting = static_cast<Int32>(property);
        panel.SortList();
    }
};

}

TEST(PanelModel, DisplayNamesMarkEncryptionAndShortenLongBlankRuns)
{
    CTablePanel t;
    t.folder->items = {
        { L"secret.txt", false, 1, 0, true, L"AES-256 Deflate" },
        { L"lower.txt", false, 1, 0, true, L"aes-128" },
        { L"old.txt", false, 1, 0, true, L"ZipCrypto Deflate" },
        { L"nomethod.txt", false, 1, 0, true, L"" },
        { L"plain.txt", false, 1, 0, false, L"AES-256" },
        { L"a       b", false, 1, 0, false, L"" },  // seven blanks
        { L"a    b", false, 1, 0, false, L"" },     // four blanks stay
        { L"x     y     z", false, 1, 0, false, L"" },
    };
    t.Show();
    std::vector<std::string> shown;
    for (UInt32 index = 0; index < t.panel.ItemCount(); ++index)
        shown.push_back(Utf8(t.panel.DisplayName(static_cast<Int32>(index))));
    EXPECT_EQ(shown, (std::vector<std::string> { "+secret.txt", "+lower.txt", "^old.txt", "^nomethod.txt", "plain.txt",
                                                 "a ... b", "a    b", "x ... y ... z" }));
    // The names themselves stay as the folder has them.
    EXPECT_EQ(Utf8(t.panel.RelativeName(t.Item("secret.txt"))), "secret.txt");
    EXPECT_EQ(Utf8(t.panel.CellText(t.Item("a       b"), 0)), "a ... b");
}

TEST(PanelModel, SortCommandsOrderFoldersFilesAndDirections)
{
    CTablePanel t;
    t.folder->items = {
        { L"c.txt", false, 5 },  { L"B", true, 2 },        { L"A.doc", false, 30 },
        { L"a", true, 1 },       { L"b.bin", false, 10 },
    };
    t.Show();
    // Names ascending ignore case; folders first.
    EXPECT_EQ(t.host.ListedNames(), (std::vector<std::string> { "a", "B", "A.doc", "b.bin", "c.txt" }));
    // The same key again reverses the direction; files then come first.
    t.SortBy(kpidName);
    EXPECT_EQ(t.host.ListedNames(), (std::vector<std::string> { "c.txt", "b.bin", "A.doc", "B", "a" }));
    EXPECT_EQ(t.host.ascendingSetting, 0);
    // Another key sorts ascending by it.
    t.SortBy(kpidSize);
    EXPECT_EQ(t.host.ListedNames(), (std::vector<std::string> { "a", "B", "c.txt", "b.bin", "A.doc" }));
    EXPECT_EQ(t.host.ascendingSetting, 1);
    EXPECT_EQ(t.host.sortSetting, static_cast<Int32>(kpidSize));
    t.SortBy(CPanel::kSortByExtension);
    EXPECT_EQ(t.host.ListedNames(), (std::vector<std::string> { "a", "B", "b.bin", "A.doc", "c.txt" }));
    t.SortBy(kpidNoProperty);
    EXPECT_EQ(t.host.ListedNames(), (std::vector<std::string> { "B", "a", "c.txt", "A.doc", "b.bin" }));
    // A reload sorts by the settings as they were left.
    t.SortBy(kpidNoProperty);
    t.panel.ReloadList(CWideString(), 0, false, CWideStringList());
    EXPECT_EQ(t.host.ListedNames(), (std::vector<std::string> { "b.bin", "A.doc", "c.txt", "a", "B" }));
    // The parent entry comes first whatever the direction.
    EXPECT_LT(t.panel.ComparePanelItems(-1, t.Item("b.bin")), 0);
    EXPECT_GT(t.panel.ComparePanelItems(t.Item("a"), -1), 0);
}

TEST(PanelModel, ArchiveColumnsAndTheirTexts)
{
    CTablePanel t;
    t.folder->items = { { L"docs", true, 777 }, { L"big.bin", false, 12345, 0 }, { L"small", false, 9999, 0 } };
    t.folder->columns.push_back({ 1234, VT_UI4 }); // a property without a title of ours
    t.Show();
    CObjectList<CPanelColumn> const& shown = t.panel.Columns().Shown();
    ASSERT_EQ(shown.Count(), 3);
    // In the folder's column order: name, size, last write time (archives).
    EXPECT_EQ(shown[0].property, kpidName);
    EXPECT_EQ(shown[1].property, kpidSize);
    EXPECT_EQ(shown[2].property, kpidWriteTime);
    EXPECT_EQ(Utf8(shown[0].title), "名称");
    EXPECT_EQ(Utf8(shown[2].title), "修改于");
    // Placed name, time, size with 47, 25 and 22 % of the view.
    EXPECT_EQ(shown[0].displayPosition, 0);
    EXPECT_EQ(shown[2].displayPosition, 1);
    EXPECT_EQ(shown[1].displayPosition, 2);
    EXPECT_EQ(shown[0].width, 188);
    EXPECT_EQ(shown[2].width, 100);
    EXPECT_EQ(shown[1].width, 88);
    EXPECT_EQ(shown[0].Alignment(), ColumnAlignment::Left);
    EXPECT_EQ(shown[1].Alignment(), ColumnAlignment::Right);
    EXPECT_EQ(shown[2].Alignment(), ColumnAlignment::Left);
    // "Is a folder" is no column; an untitled property keeps "Error" for want of a name.
    bool untitled = false;
    for (CPanelColumn const& column : t.panel.Columns().All()) {
        EXPECT_NE(column.property, kpidIsFolder);
        if (column.property == 1234) {
            untitled = true;
            EXPECT_EQ(Utf8(column.title), "Error");
            EXPECT_FALSE(column.shown);
        }
    }
    EXPECT_TRUE(untitled);

    EXPECT_EQ(Utf8(t.panel.CellText(t.Item("big.bin"), 1)), "12 K");
    EXPECT_EQ(Utf8(t.panel.CellText(t.Item("small"), 1)), "9999 B");
    // Folders show no size; a zero time shows no date; the parent entry shows nothing.
    EXPECT_EQ(Utf8(t.panel.CellText(t.Item("docs"), 1)), "");
    EXPECT_EQ(Utf8(t.panel.CellText(t.Item("big.bin"), 2)), "");
    EXPECT_EQ(Utf8(t.panel.CellText(-1, 0)), "");
    // Items of a folder without folder actions cannot be renamed in place.
    EXPECT_FALSE(t.panel.LabelEditAllowed(t.Item("big.bin")));
}

TEST(PanelModel, ReloadFocusesTheNamedItemElseTheFallback)
{
    CTablePanel t;
    t.folder->items = { { L"a.txt" }, { L"A.TXT" }, { L"b.txt" }, { L"c.txt" } };
    t.Show();
    struct {
        const wchar_t* focusName;
        int fallback;
        bool select;
        const char* focused;
    } const cases[] = {
        // The exact name wins over one that differs only in case.
        { L"A.TXT", 0, true, "A.TXT" },
        { L"a.txt", 0, true, "a.txt" },
        { L"B.TXT", 0, false, "b.txt" },
        // No such item: the fallback position, cut to the last entry.
        { L"zzz", 2, true, "b.txt" },
        { L"", 99, false, "c.txt" },
        { L"", -5, false, "a.txt" },
    };
    for (auto const& c : cases) {
        t.panel.ReloadList(CWideString(c.focusName), c.fallback, c.select, CWideStringList());
        EXPECT_EQ(t.host.FocusedName(), c.focused) << Utf8(CWideString(c.focusName));
        EXPECT_EQ(t.host.focusSelected, c.select);
        // Selecting the focused entry flags its item.
        EXPECT_EQ(t.panel.IsSelected(t.Item(c.focused)), c.select);
    }
    // Selected names (sorted) come back flagged.
    CWideStringList names;
    names.Add(CWideString(L"A.TXT"));
    names.Add(CWideString(L"c.txt"));
    t.panel.ReloadList(CWideString(), 0, false, names);
    EXPECT_EQ(ToSet(t.panel.SelectedNames()), (std::set<std::string> { "A.TXT", "c.txt" }));
    // An empty folder lists nothing and focuses nothing.
    t.folder->items.clear();
    t.panel.ReloadList(CWideString(L"a.txt"), 0, true, CWideStringList());
    EXPECT_TRUE(t.host.order.empty());
    EXPECT_EQ(t.host.focus, -1);
}

TEST(PanelModel, SelectedIndicesFallBackToASelectedFocusedEntry)
{
    CTablePanel t;
    t.folder->items = { { L"a" }, { L"b" }, { L"c" } };
    t.Show();
    t.host.focus = 1;
    t.host.focusSelected = false;
    EXPECT_TRUE(t.panel.SelectedIndices().IsEmpty());
    t.host.focusSelected = true;
    CRecordList<UInt32> const single = t.panel.SelectedIndices();
    ASSERT_EQ(single.Count(), 1);
    EXPECT_EQ(single[0], t.host.order[1]);
    // Flags win over the focused entry, in ascending item order.
    t.panel.SetSelected(2, true);
    t.panel.SetSelected(0, true);
    CRecordList<UInt32> const flagged = t.panel.SelectedIndices();
    ASSERT_EQ(flagged.Count(), 2);
    EXPECT_EQ(flagged[0], 0u);
    EXPECT_EQ(flagged[1], 2u);
    t.panel.InvertSelection();
    EXPECT_EQ(ToSet(t.panel.SelectedNames()), (std::set<std::string> { "b" }));
    t.panel.SelectAll();
    EXPECT_EQ(t.panel.SelectedIndices().Count(), 3);
    t.panel.DeselectAll();
    t.host.focusSelected = false;
    EXPECT_TRUE(t.panel.SelectedIndices().IsEmpty());
    // The parent entry is never selected.
    t.panel.SetSelected(-1, true);
    EXPECT_FALSE(t.panel.IsSelected(-1));
}
