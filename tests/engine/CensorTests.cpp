/*
 * Checks how a censor sorts added names into groups and tree nodes, and how it decides paths.
 * AddName splits each name into an absolute prefix, which picks the group, and relative parts,
 * which become child nodes and an item. Describe flattens a censor into strings so a whole layout
 * compares in one assertion: a "group <prefix>" line, then one line per node with "+" or "-"
 * items, "r" for recursion and a trailing "/" for folders-only items. CheckPath is run on the root
 * of the single group each table row builds. Further tests cover parent links after copying,
 * ExtendExcludes and NormaliseNames.
 */
#include "engine/Censor.h"
#include "engine/Wildcard.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::PrintToString;

// Groups come out in the order they were created, each followed by its node lines; the second
// AddName test relies on that order.
std::vector<std::string> Describe(CCensor const& censor) { return EngineTest::DescribeCensor(censor); }

// One row of the AddName table: a name added as a flat include, and the full description expected
// afterwards.
struct CAddNameCase {
    const wchar_t* name;
    std::vector<std::string> censor;
};

TEST(AddNameTest, PutsEachNameIntoItsGroupAndNode)
{
    // For example "C:\x\y.txt" counts as absolute, so "C:\x\" becomes the group prefix and "y.txt"
    // is the item on that group's root node. By contrast, "docs\sub\a.txt" is relative, so it
    // stays in the "" group and its folders become the nodes /docs/sub.
    CAddNameCase const cases[] = {
        { L"\\My Documents\\a.txt", { "group \\My Documents\\", ": +a.txt" } },
        // Literal folders move into the prefix only up to the first wildcard.
        { L"\\My Documents\\*\\a.txt", { "group \\My Documents\\", ": +*\\a.txt" } },
        { L"a.txt", { "group ", ": +a.txt" } },
        // A relative literal folder becomes a child node.
        { L"docs\\sub\\a.txt", { "group ", "/docs/sub: +a.txt" } },
        { L"docs/*.txt", { "group ", "/docs: +*.txt" } },
        { L"*\\a.txt", { "group ", ": +*\\a.txt" } },
        // A trailing separator: folders only.
        { L"docs\\", { "group ", ": +docs/" } },
        { L"\\a\\b\\", { "group \\a\\", ": +b/" } },
        { L"C:\\x\\y.txt", { "group C:\\x\\", ": +y.txt" } },
        // A ".." or "." part makes a name absolute.
        { L"a\\..\\b", { "group a\\..\\", ": +b" } },
        { L".\\b", { "group .\\", ": +b" } },
        // The device root: the whole prefix, an item without parts.
        { L"\\", { "group \\", ": +/" } },
    };
    // A fresh censor per row keeps groups and nodes from earlier rows out of the description.
    for (CAddNameCase const& row : cases) {
        CCensor censor;
        AddName(censor, CensorList::Include, row.name, Recurse::No);
        // The name is printed with the failure so a broken row can be told apart from the others.
        EXPECT_EQ(Describe(censor), row.censor) << PrintToString(CWideString(row.name));
    }
}

TEST(AddNameTest, GroupsAndFoldersAreFoundByExactName)
{
    CCensor censor;
    AddName(censor, CensorList::Include, L"\\Storage Card\\x.zip", Recurse::No);
    AddName(censor, CensorList::Include, L"*.zip", Recurse::Yes);
    // This name differs from the first only in case, so it gets its own group, created last and
    // therefore described last.
    AddName(censor, CensorList::Exclude, L"\\STORAGE CARD\\y.zip", Recurse::No);
    AddName(censor, CensorList::Include, L"Docs\\a", Recurse::No);
    AddName(censor, CensorList::Include, L"DOCS\\b", Recurse::No);
    // Names that differ in case are other folders: groups and nodes of their own.
    std::vector<std::string> const expected { "group \\Storage Card\\", ": +x.zip", "group ", ": +*.zip r",
                                              "/Docs: +a", "/DOCS: +b", "group \\STORAGE CARD\\", ": -y.zip" };
    EXPECT_EQ(Describe(censor), expected);
}

// The arguments of one AddName call.
struct CNameSpec {
    CensorList list;
    const wchar_t* name;
    Recurse recurse;
};

// One CheckPath case: found says whether any item decided the path, and include is compared only
// when found is true.
struct CCheckCase {
    const char* why;
    std::vector<CNameSpec> names;
    const wchar_t* path;
    PathKind kind;
    bool found;
    bool include;
};

// Short aliases keep each table row on one line.
constexpr CensorList kIn = CensorList::Include;
constexpr CensorList kEx = CensorList::Exclude;
constexpr Recurse kRec = Recurse::Yes;
constexpr Recurse kFlat = Recurse::No;
constexpr PathKind kFile = PathKind::File;
constexpr PathKind kFolder = PathKind::Folder;

// Every row must put all its names into the relative "" group, because the test asserts exactly
// one group. Trace of the second row: "*.txt" is recursive on the root node and "docs\*" is a flat
// exclude on node docs, so docs\a.txt is found and include ends up false.
CCheckCase const kCheckCases[] = {
    { "recursive pattern at depth", { { kIn, L"*.txt", kRec } }, L"docs\\a.txt", kFile, true, true },
    { "exclude in the child node wins", { { kIn, L"*.txt", kRec }, { kEx, L"docs\\*", kFlat } }, L"docs\\a.txt",
      kFile, true, false },
    { "flat pattern only directly below", { { kIn, L"a*.txt", kFlat } }, L"x\\a.txt", kFile, false, false },
    { "flat pattern directly below", { { kIn, L"a*.txt", kFlat } }, L"a1.txt", kFile, true, true },
    { "recursive pattern deep", { { kIn, L"a*.txt", kRec } }, L"x\\y\\a1.txt", kFile, true, true },
    { "a matching folder selects what is inside", { { kIn, L"docs", kFlat } }, L"docs\\sub\\f", kFile, true, true },
    { "folder-only item skips a file of that name", { { kIn, L"docs\\", kFlat } }, L"docs", kFile, false, false },
    { "folder-only item takes the folder", { { kIn, L"docs\\", kFlat } }, L"docs", kFolder, true, true },
    { "folder-only item takes files inside", { { kIn, L"docs\\", kFlat } }, L"docs\\a.txt", kFile, true, true },
    { "recursive folder-only item deeper", { { kIn, L"docs\\", kRec } }, L"x\\docs\\f", kFile, true, true },
    { "recursive folder-only item not as a file", { { kIn, L"docs\\", kRec } }, L"x\\docs", kFile, false, false },
    { "an exclude higher up wins over a deeper include",
      { { kEx, L"docs\\", kFlat }, { kIn, L"docs\\a.txt", kFlat } }, L"docs\\a.txt", kFile, true, false },
    { "the folder beside an excluded content stays",
      { { kIn, L"*", kRec }, { kEx, L"docs\\tmp\\*", kFlat } }, L"docs\\tmp", kFolder, true, true },
    { "the content of that folder goes",
      { { kIn, L"*", kRec }, { kEx, L"docs\\tmp\\*", kFlat } }, L"docs\\tmp\\t.txt", kFile, true, false },
    { "child nodes are found by exact case", { { kIn, L"Docs\\A.TXT", kFlat } }, L"Docs\\A.TXT", kFile, true, true },
    { "another case is another name", { { kIn, L"Docs\\A.TXT", kFlat } }, L"docs\\a.txt", kFile, false, false },
    { "wildcards keep the case", { { kIn, L"*.TXT", kFlat } }, L"a.txt", kFile, false, false },
    { "question marks", { { kIn, L"file?.c", kFlat } }, L"file1.c", kFile, true, true },
    { "question marks need a character", { { kIn, L"file?.c", kFlat } }, L"file.c", kFile, false, false },
    { "multi-part pattern", { { kIn, L"*\\*.h", kFlat } }, L"inc\\a.h", kFile, true, true },
    { "multi-part pattern, wrong depth", { { kIn, L"*\\*.h", kFlat } }, L"a.h", kFile, false, false },
    { "nothing selected", { { kIn, L"*.c", kRec } }, L"a.h", kFile, false, false },
    { "slash splits too", { { kIn, L"docs\\a.txt", kFlat } }, L"docs/a.txt", kFile, true, true },
};

TEST(CheckPathTest, DecidesTheTable)
{
    for (CCheckCase const& row : kCheckCases) {
        CCensor censor;
        for (CNameSpec const& name : row.names)
            AddName(censor, name.list, name.name, name.recurse);
        // The ASSERT stops the row before Groups()[0] is read from a censor with a different
        // number of groups.
        ASSERT_EQ(censor.Groups().Count(), 1) << row.why;
        CWideStringList parts;
        SplitPathParts(row.path, parts);
        // This value is read only when found comes back true.
        bool include = false;
        bool const found = CheckPath(censor.Groups()[0].m_root, parts, row.kind, include);
        EXPECT_EQ(found, row.found) << row.why;
        if (found) {
            EXPECT_EQ(include, row.include) << row.why;
        }
        // The string overload folds both answers into one, so it is true only for a path that is
        // both found and included.
        EXPECT_EQ(CheckPath(censor.Groups()[0].m_root, row.path, row.kind), row.found && row.include) << row.why;
    }
}

TEST(CensorNodeTest, WalkingUpPutsNodeNamesInFront)
{
    CCensor censor;
    AddName(censor, CensorList::Include, L"docs\\*.txt", Recurse::No);
    AddName(censor, CensorList::Include, L"*.md", Recurse::Yes);
    CCensorNode const& root = censor.Groups()[0].m_root;
    // FindChild gives an index into Children(); a missing name gives a negative value, as the
    // ExtendExcludes test shows.
    CCensorNode const& docs = root.Children()[root.FindChild(L"docs")];
    ASSERT_EQ(docs.Parent(), &root);

    CWideStringList parts;
    parts.Add(L"a.txt");
    // At docs, the parts {a.txt} already meet docs' flat "*.txt" item.
    EXPECT_TRUE(docs.MatchesUpToRoot(CensorList::Include, parts, PathKind::File));
    parts.Clear();
    parts.Add(L"sub");
    parts.Add(L"a.txt");
    // docs' own item is flat; the root sees docs\sub\a.txt, which no item takes.
    EXPECT_FALSE(docs.MatchesUpToRoot(CensorList::Include, parts, PathKind::File));
    // At docs, sub\b.md meets nothing; the root then sees docs\sub\b.md, which its recursive
    // "*.md" takes. No exclude exists, so the Exclude question fails.
    parts.Clear();
    parts.Add(L"sub");
    parts.Add(L"b.md");
    EXPECT_TRUE(docs.MatchesUpToRoot(CensorList::Include, parts, PathKind::File));
    EXPECT_FALSE(docs.MatchesUpToRoot(CensorList::Exclude, parts, PathKind::File));
}

TEST(CensorNodeTest, ScanningQuestions)
{
    CCensor censor;
    AddName(censor, CensorList::Include, L"a.txt", Recurse::No);
    AddName(censor, CensorList::Exclude, L"x\\y\\z", Recurse::No);
    CCensorNode const& root = censor.Groups()[0].m_root;
    // The root holds only the flat single-part "a.txt"; the exclude lives in node x/y, so it does
    // not make the root need a subfolder scan.
    EXPECT_FALSE(root.NeedsSubfolderScan());
    EXPECT_TRUE(root.HasIncludesBelow());
    EXPECT_FALSE(root.Children()[root.FindChild(L"x")].HasIncludesBelow()); // excludes only

    // This is added to the same censor, so the root reference taken above now sees the new item.
    AddName(censor, CensorList::Include, L"*\\b.txt", Recurse::No);
    EXPECT_TRUE(root.NeedsSubfolderScan()); // a multi-part item
    // A separate censor shows that recursion alone, with a single-part name, also turns the answer
    // on.
    CCensor recursive;
    AddName(recursive, CensorList::Include, L"c.txt", Recurse::Yes);
    EXPECT_TRUE(recursive.Groups()[0].m_root.NeedsSubfolderScan());
}

TEST(CensorNodeTest, CopiesKeepTheirOwnParentLinks)
{
    CCensor original;
    AddName(original, CensorList::Include, L"a\\b\\c.txt", Recurse::No);
    // After the copy, every Parent() must point into the copy's own tree, not into the original's.
    CCensor copy = original;
    CCensorNode const& root = copy.Groups()[0].m_root;
    CCensorNode const& a = root.Children()[0];
    CCensorNode const& b = a.Children()[0];
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_EQ(a.Parent(), &root);
    EXPECT_EQ(b.Parent(), &a);
    // Dropping the original must leave the copy whole.
    original = CCensor();
    CWideStringList parts;
    parts.Add(L"c.txt");
    // Walking up from b reaches the copy's root through those parent links, even though the
    // original's nodes are gone.
    EXPECT_TRUE(b.MatchesUpToRoot(CensorList::Include, parts, PathKind::File));
}

TEST(ExtendExcludesTest, RelativeExcludesApplyInAbsoluteGroups)
{
    CCensor censor;
    AddName(censor, CensorList::Include, L"\\Storage Card\\x.zip", Recurse::No);
    // This flat relative include and the relative names below all land in the "" group, so exactly
    // two groups exist.
    AddName(censor, CensorList::Include, L"*.zip", Recurse::No);
    AddName(censor, CensorList::Exclude, L"*.tmp", Recurse::Yes);
    AddName(censor, CensorList::Exclude, L"sub\\*.bak", Recurse::No);
    AddName(censor, CensorList::Include, L"docs\\a.txt", Recurse::No);
    ASSERT_EQ(censor.Groups().Count(), 2);
    CCensorNode const& card = censor.Groups()[0].m_root;
    // Before ExtendExcludes, the absolute group has no rule for a.tmp, so the string form of
    // CheckPath reports false.
    EXPECT_FALSE(CheckPath(card, L"a.tmp", PathKind::File));

    // The relative excludes, the recursive "*.tmp" and "sub\*.bak" together with its node sub, are
    // now also in the card group.
    ExtendExcludes(censor);
    bool include = true;
    CWideStringList parts;
    parts.Add(L"a.tmp");
    EXPECT_TRUE(CheckPath(card, parts, PathKind::File, include));
    EXPECT_FALSE(include);
    parts.Clear();
    parts.Add(L"sub");
    parts.Add(L"old.bak");
    include = true;
    // sub\old.bak is decided in the copied child node sub, as an exclude.
    EXPECT_TRUE(CheckPath(card, parts, PathKind::File, include));
    EXPECT_FALSE(include);
    // Only excludes travel: the include-only child "docs" is not copied, so a
    // scan of the absolute group has no extra folder to visit.
    EXPECT_LT(card.FindChild(L"docs"), 0);
    EXPECT_GE(card.FindChild(L"sub"), 0);
    // The group's own include of x.zip is untouched by the copied excludes.
    EXPECT_TRUE(CheckPath(card, L"x.zip", PathKind::File));
}

TEST(ExtendExcludesTest, WithoutARelativeGroupNothingChanges)
{
    CCensor censor;
    AddName(censor, CensorList::Include, L"\\a\\x.zip", Recurse::No);
    // Both groups are absolute, so there is no relative group whose excludes could be copied.
    AddName(censor, CensorList::Exclude, L"\\b\\*.tmp", Recurse::No);
    std::vector<std::string> const before = Describe(censor);
    ExtendExcludes(censor);
    EXPECT_EQ(Describe(censor), before);
}

TEST(NormaliseNamesTest, KeepsNamesThatCannotBeLookedUp)
{
    EngineTest::CScratchFolder folder;
    folder.MakeFile("Present.txt");
    folder.MakeFolder("Dir");
    CCensor censor;
    CWideString const prefix = folder.Device() + L"\\";
    // The device path plus a backslash makes each name absolute, so all three fall into the
    // scratch folder's group.
    AddName(censor, CensorList::Include, prefix + L"Present.txt", Recurse::No);
    AddName(censor, CensorList::Include, prefix + L"missing.txt", Recurse::No);
    // "*.TXT" differs in case from "Present.txt"; along with the missing name, the description
    // must still come out unchanged.
    AddName(censor, CensorList::Include, prefix + L"*.TXT", Recurse::No);
    std::vector<std::string> const before = Describe(censor);
    NormaliseNames(censor);
    EXPECT_EQ(Describe(censor), before);
}

}
