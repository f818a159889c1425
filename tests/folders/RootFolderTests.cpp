// The root folder and the string table behind its names and column titles.
#include "folders/ItemPropertyTitles.h"
#include "folders/RootFolder.h"
#include "resources/StringTable.h"
#include "tests/folders/FolderTestSupport.h"

#include <gtest/gtest.h>

using namespace FolderTest;

namespace {

// Each call makes a new root folder. A failed creation is a test failure and yields null.
CComPtr<IVirtualFolder> NewRoot()
{
    CComPtr<IVirtualFolder> root;
    EXPECT_EQ(CreateRootFolder(root.Out()), S_OK);
    return root;
}

}

// The ids must be strictly ascending, which also rules out duplicates. Each entry's text must come
// back from LoadResString. Ids 4 and 0 must give an empty string.
TEST(StringTable, EntriesAreSortedAndFound)
{
    auto const entries = StringTableEntries();
    ASSERT_FALSE(entries.empty());
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_LT(entries[i - 1].m_id, entries[i].m_id) << "entry " << i;
    for (auto const& entry : entries)
        EXPECT_EQ(LoadResString(entry.m_id), CWideString(entry.m_text)) << entry.m_id;
    EXPECT_TRUE(LoadResString(4).IsEmpty());
    EXPECT_TRUE(LoadResString(0).IsEmpty());
}

TEST(StringTable, EveryTitledPropertyHasItsTitle)
{
    // Exactly 33 titles are expected, so adding or removing one shows up as a change here. Each
    // one must resolve to a non-empty string.
    ASSERT_EQ(std::size(kItemPropertyTitles), 33u);
    for (auto const& title : kItemPropertyTitles)
        EXPECT_FALSE(LoadResString(title.m_titleId).IsEmpty()) << title.m_property;
    EXPECT_EQ(Utf8(LoadResString(ItemPropertyTitleId(kpidName))), "名称");
    EXPECT_EQ(Utf8(LoadResString(ItemPropertyTitleId(kpidProvider))), "提供者");
    EXPECT_EQ(Utf8(LoadResString(ItemPropertyTitleId(kpidCrc))), "CRC 校验");
    // Properties 1 and 2 have no title: the folder's own name is used.
    EXPECT_EQ(ItemPropertyTitleId(1), 0u);
    EXPECT_EQ(ItemPropertyTitleId(2), 0u);
}

// The count is 1, yet index 1 still answers a name and an icon, while index 2 gives no name. The
// device has no size. The root has an empty location, no folder name, a null parent and no
// IFolderActions.
TEST(RootFolder, ListsOnlyTheDevice)
{
    auto root = NewRoot();
    ASSERT_EQ(ItemCount(root), 1u);
    EXPECT_EQ(Utf8(CWideString(ItemText(root, 0, kpidName).value_or(L"").c_str())), "我的设备");
    EXPECT_EQ(ItemBool(root, 0, kpidIsFolder), true);
    // The network item is named but not listed.
    EXPECT_EQ(Utf8(CWideString(ItemText(root, 1, kpidName).value_or(L"").c_str())), "我的网络");
    EXPECT_EQ(ItemText(root, 2, kpidName), std::nullopt);
    EXPECT_EQ(ItemNumber(root, 0, kpidSize), std::nullopt);

    auto icons = Query<IFolderIcons>(root);
    ASSERT_TRUE(icons);
    Int32 icon = 0;
    EXPECT_EQ(icons->GetIconIndex(0, &icon), S_OK);
    EXPECT_EQ(icon, 6);
    EXPECT_EQ(icons->GetIconIndex(1, &icon), S_OK);
    EXPECT_EQ(icon, 7);

    EXPECT_EQ(Kind(root), "klbRoot");
    EXPECT_EQ(Location(root), "");
    CBstr name;
    EXPECT_EQ(root->GetFolderName(name.Out()), E_NOTIMPL);
    CComPtr<IVirtualFolder> parent;
    // OpenParent succeeds but gives no folder, so a caller must check the pointer and not only the
    // result.
    EXPECT_EQ(root->OpenParent(parent.Out()), S_OK);
    EXPECT_FALSE(parent);
    EXPECT_FALSE(Query<IFolderActions>(root));
}

TEST(RootFolder, OneNameColumn)
{
    auto columns = Query<IFolderColumns>(NewRoot());
    ASSERT_TRUE(columns);
    UInt32 count = 0;
    EXPECT_EQ(columns->GetColumnCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    CBstr name;
    PROPID id = 0;
    VARTYPE type = 0;
    // The single column's name comes back as a null BSTR while its property and type are set.
    EXPECT_EQ(columns->GetColumnInfo(0, name.Out(), &id, &type), S_OK);
    EXPECT_EQ(name.Get(), nullptr);
    EXPECT_EQ(id, kpidName);
    EXPECT_EQ(type, VT_BSTR);
    // Index 1, equal to the count, is the first out of range.
    EXPECT_EQ(columns->GetColumnInfo(1, name.Out(), &id, &type), E_INVALIDARG);
}

// The device name, with or without a backslash and surrounding blanks, opens the location "\", as
// "\" alone does. A device path opens that folder with one trailing backslash. An empty name opens
// a new root of kind "klbRoot", while every other success has kind "klbFile". A missing child of
// an existing folder gives E_INVALIDARG.
TEST(RootFolder, OpensChildrenByName)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFolder("docs");
    // docs is the scratch folder's device path in UTF-8, so the cases can add or leave out the
    // final backslash.
    std::string const docs = Utf8(scratch.Device("docs"));
    struct Case {
        std::string name;
        HRESULT result;
        std::string location; // of the folder opened, when the result is S_OK
    };
    Case const cases[] = {
        { "我的设备", S_OK, "\\" },
        { "我的设备\\", S_OK, "\\" },
        { " \t我的设备\n ", S_OK, "\\" }, // blanks, tabs and line feeds are trimmed
        { "\\", S_OK, "\\" },
        { docs, S_OK, docs + "\\" },          // no final backslash: one is added
        { docs + "\\", S_OK, docs + "\\" },
        { docs + "\\missing", E_INVALIDARG, "" },
        { "我的网络", E_INVALIDARG, "" },     // never listed, cannot be opened
        { "x", E_INVALIDARG, "" },           // one character other than "\"
        { "", S_OK, "" },                    // a new root folder
    };
    auto root = NewRoot();
    for (auto const& c : cases) {
        CComPtr<IVirtualFolder> child;
        EXPECT_EQ(root->OpenChildByName(Wide(c.name).Ptr(), child.Out()), c.result) << c.name;
        // Every failing case must also leave the child null.
        EXPECT_EQ(static_cast<bool>(child), c.result == S_OK) << c.name;
        if (child) {
            EXPECT_EQ(Location(child), c.location) << c.name;
            EXPECT_EQ(Kind(child), c.name.empty() ? "klbRoot" : "klbFile") << c.name;
        }
    }
}

// Only index 0 opens. Index 1 gives E_INVALIDARG even though it has a name, and child is null
// afterwards although it held the index-0 folder before.
TEST(RootFolder, OpensTheDeviceByIndex)
{
    auto root = NewRoot();
    CComPtr<IVirtualFolder> child;
    EXPECT_EQ(root->OpenChildByIndex(0, child.Out()), S_OK);
    EXPECT_EQ(Location(child), "\\");
    EXPECT_EQ(root->OpenChildByIndex(1, child.Out()), E_INVALIDARG);
    EXPECT_FALSE(child);
}
