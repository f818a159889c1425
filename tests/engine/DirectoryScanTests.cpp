/*
 * Runs ScanDiskItems and ScanNode against a real scratch folder and checks what a censor selects,
 * the names and paths items get, the callback steps spent, when a folder is listed and which
 * errors are recorded. The fixture builds a small tree in SetUp. MakeCensor makes the test names
 * absolute under the scratch folder and calls ExtendExcludes. Scan runs the scan, checks each item
 * against the disk, and returns names with "/" after folders. Symbolic links, chmod and an
 * unprivileged child process cover links and unreadable folders.
 */
#include "engine/DirectoryScan.h"
#include "engine/FileFind.h"
#include "platform/base/Win32Errors.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

using EngineTest::CFolderOpenWatch;
using EngineTest::CScratchFolder;
using EngineTest::Utf8;

// Host paths use "/", but the names here use "\" as the censor does.
struct CNameSpec {
    CensorList list;
    std::string name; // relative to the scratch folder; "=name" is taken as it is (a relative name)
    Recurse recurse;
};

// Short aliases keep the table rows on one line.
constexpr CensorList kIn = CensorList::Include;
constexpr CensorList kEx = CensorList::Exclude;
constexpr Recurse kRec = Recurse::Yes;
constexpr Recurse kFlat = Recurse::No;

// A small tree:
//   a.txt b.txt c.doc
//   docs\d1.txt docs\tmp\t.txt docs\sub\s.txt
//   x.zip\ (a folder)
class DirectoryScanTest : public testing::Test {
protected:
    void SetUp() override
    {
        // MakeFile creates the folders on its path, so docs, docs/tmp and docs/sub exist after
        // these calls.
        m_folder.MakeFile("a.txt");
        m_folder.MakeFile("b.txt");
        m_folder.MakeFile("c.doc");
        m_folder.MakeFile("docs/d1.txt");
        m_folder.MakeFile("docs/tmp/t.txt");
        m_folder.MakeFile("docs/sub/s.txt");
        m_folder.MakeFolder("x.zip");
    }

    // The scratch folder's device path with a trailing backslash: this is the group prefix, and
    // recorded error paths are compared against it.
    CWideString Root() const { return m_folder.Device() + L"\\"; }

    // Names given relative to the scratch folder get its absolute prefix, so
    // each lands in the group of the scratch folder (or of a folder below).
    CCensor MakeCensor(std::vector<CNameSpec> const& names) const
    {
        CCensor censor;
        for (CNameSpec const& spec : names) {
            // A leading "=" keeps the name relative, so it lands in the "" group instead of the
            // scratch folder's group.
            bool const asItIs = spec.name[0] == '=';
            CWideString const name = EngineTest::Wide(asItIs ? spec.name.substr(1) : spec.name);
            AddName(censor, spec.list, asItIs ? name : Root() + name, spec.recurse);
        }
        // Without this call, the relative excludes made with "=" would never reach the absolute
        // group that the scan walks.
        ExtendExcludes(censor);
        return censor;
    }

    // Scans and gives the stored names; folders end in '/'.
    std::set<std::string> Scan(CCensor const& censor, CScanErrors* errorsOut = nullptr)
    {
        CObjectList<CDiskItem> items;
        CScanErrors errors;
        // No callback is passed here, so the scan runs without step reports.
        EXPECT_EQ(ScanDiskItems(censor, items, nullptr, errors), S_OK);
        std::set<std::string> names;
        for (CDiskItem const& item : items) {
            // Stored names are relative to the group prefix and use "\", for example
            // "docs\d1.txt".
            names.insert(Utf8(item.m_name) + (item.IsFolder() ? "/" : ""));
            std::string const fullPath = Utf8(item.FullPath());
            EXPECT_GE(fullPath.size(), Utf8(item.m_name).size());
            EXPECT_EQ(fullPath.substr(fullPath.size() - Utf8(item.m_name).size()), Utf8(item.m_name));
            // The path opens the item itself (its folder's prefix, not another's).
            CFileFindInfo found;
            // Looking the path up again must find an item of the same kind and size, which shows
            // that FullPath joined the right folder prefix.
            EXPECT_TRUE(FindFile(item.FullPath(), found) && found.IsFolder() == item.IsFolder()
                        && found.m_size == item.m_size) << fullPath;
        }
        // Because errors are assigned, not appended, a caller reusing one CScanErrors sees only
        // the last scan's errors.
        if (errorsOut != nullptr)
            *errorsOut = errors;
        else
            EXPECT_TRUE(errors.IsEmpty());
        return names;
    }

    CScratchFolder m_folder;
};

TEST_F(DirectoryScanTest, SelectsWhatTheCensorNames)
{
    // In the recursive "*.txt" case, docs/ itself is absent because "docs" does not match. The
    // multi-part "*\*.txt" takes only files exactly one folder down, so docs\tmp\t.txt is not
    // selected.
    struct {
        const char* why;
        std::vector<CNameSpec> names;
        std::set<std::string> found;
    } const cases[] = {
        { "one literal name", { { kIn, "a.txt", kFlat } }, { "a.txt" } },
        { "a pattern without recursion stays in the folder", { { kIn, "*.txt", kFlat } }, { "a.txt", "b.txt" } },
        { "a pattern with recursion enters every folder; folders only when they match",
          { { kIn, "*.txt", kRec } },
          { "a.txt", "b.txt", "docs\\d1.txt", "docs\\tmp\\t.txt", "docs\\sub\\s.txt" } },
        { "a name with a trailing separator takes the folder and everything below",
          { { kIn, "docs\\", kFlat } },
          { "docs/", "docs\\d1.txt", "docs\\tmp/", "docs\\tmp\\t.txt", "docs\\sub/", "docs\\sub\\s.txt" } },
        { "a literal folder name does the same", { { kIn, "docs", kFlat } },
          { "docs/", "docs\\d1.txt", "docs\\tmp/", "docs\\tmp\\t.txt", "docs\\sub/", "docs\\sub\\s.txt" } },
        { "an exclude below an include keeps the content out, not the folder",
          { { kIn, "*", kRec }, { kEx, "=docs\\tmp\\*", kFlat } },
          { "a.txt", "b.txt", "c.doc", "docs/", "docs\\d1.txt", "docs\\tmp/", "docs\\sub/", "docs\\sub\\s.txt",
            "x.zip/" } },
        { "a relative exclude applies in the absolute group",
          { { kIn, "docs", kFlat }, { kEx, "=*.txt", kRec } },
          { "docs/", "docs\\tmp/", "docs\\sub/" } },
        { "folders matching a pattern are added", { { kIn, "*.zip", kFlat } }, { "x.zip/" } },
        { "a multi-part pattern", { { kIn, "*\\*.txt", kFlat } }, { "docs\\d1.txt" } },
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(Scan(MakeCensor(row.names)), row.found);
    }
}

TEST_F(DirectoryScanTest, ALiteralNameIsLookedUpWithoutListingItsFolder)
{
    // The watch counts folder opens under the scratch folder; taking the count once here discards
    // the opens caused by SetUp.
    CFolderOpenWatch watch(m_folder.Host());
    ASSERT_TRUE(watch.IsWatching());
    watch.TakeOpenCount();

    EXPECT_EQ(Scan(MakeCensor({ { kIn, "a.txt", kFlat }, { kIn, "c.doc", kFlat } })),
              (std::set<std::string> { "a.txt", "c.doc" }));
    // Two literal names are looked up directly, with no folder listing at all.
    EXPECT_EQ(watch.TakeOpenCount(), 0);

    // The same watch sees a listing when a pattern needs one.
    EXPECT_EQ(Scan(MakeCensor({ { kIn, "a*.txt", kFlat } })), (std::set<std::string> { "a.txt" }));
    EXPECT_GE(watch.TakeOpenCount(), 1);
}

TEST_F(DirectoryScanTest, ScanStepsFollowTheEntriesHandled)
{
    // One step per folder scanned and one per listed entry: a literal name
    // costs a single step however big its folder is (the folder "many" is
    // the group's prefix here, so only the group's root node is scanned).
    class CCounter final : public IScanCallback {
    public:
        HRESULT ScanStep() override
        {
            ++m_steps;
            return S_OK;
        }
        int m_steps { 0 };
    } counter;
    for (int i = 0; i < 50; ++i)
        m_folder.MakeFile("many/f" + std::to_string(i));
    CObjectList<CDiskItem> items;
    CScanErrors errors;
    // The literal "f7" costs one step. The pattern "f7*" below costs one step for the folder plus
    // one per entry: 1 + 50 = 51.
    ASSERT_EQ(ScanDiskItems(MakeCensor({ { kIn, "many\\f7", kFlat } }), items, &counter, errors), S_OK);
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(counter.m_steps, 1);
    counter.m_steps = 0;
    ASSERT_EQ(ScanDiskItems(MakeCensor({ { kIn, "many\\f7*", kFlat } }), items, &counter, errors), S_OK);
    EXPECT_EQ(counter.m_steps, 51);
}

TEST_F(DirectoryScanTest, TheCallbackStopsTheScan)
{
    class CStopper final : public IScanCallback {
    public:
        // The third step returns E_ABORT, so the callback is not called a fourth time.
        HRESULT ScanStep() override { return ++m_steps == 3 ? E_ABORT : S_OK; }
        int m_steps { 0 };
    } stopper;
    CObjectList<CDiskItem> items;
    CScanErrors errors;
    // The scan hands back the callback's code unchanged.
    EXPECT_EQ(ScanDiskItems(MakeCensor({ { kIn, "*", kRec } }), items, &stopper, errors), E_ABORT);
    EXPECT_EQ(stopper.m_steps, 3);
    // At most two steps came before the abort, so at most two items were added.
    EXPECT_LE(items.Count(), 2);
}

TEST_F(DirectoryScanTest, MissingNamesAndWrongKindsAreRecorded)
{
    CScanErrors errors;
    EXPECT_TRUE(Scan(MakeCensor({ { kIn, "none.txt", kFlat } }), &errors).empty());
    ASSERT_EQ(errors.Count(), 1);
    // A missing literal name is recorded with its full path.
    EXPECT_EQ(errors.m_paths[0], Root() + L"none.txt");
    EXPECT_EQ(errors.m_codes[0], ERROR_FILE_NOT_FOUND);

    // A file named with a trailing separator (folders only), a path through a file.
    EXPECT_EQ(Scan(MakeCensor({ { kIn, "a.txt\\", kFlat }, { kIn, "b.txt", kFlat } }), &errors),
              (std::set<std::string> { "b.txt" }));
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.m_codes[0], static_cast<UInt32>(E_FAIL));
}

TEST_F(DirectoryScanTest, ChildNodesOfARelativeGroupAreWalkedDirectly)
{
    CCensor censor;
    AddName(censor, kIn, L"docs\\sub\\s.txt", kFlat);
    AddName(censor, kIn, L"docs\\d1.txt", kFlat);
    AddName(censor, kIn, L"nowhere\\n.txt", kFlat);
    AddName(censor, kIn, L"a.txt\\inside", kFlat);
    AddName(censor, kEx, L"gone\\x", kFlat); // excludes only: not looked for
    CObjectList<CDiskItem> items;
    CScanErrors errors;
    // The relative group's root is walked with Root() as the folder on disk, an empty name prefix,
    // no parts and no entering of subfolders; its child nodes are followed by name.
    ASSERT_EQ(ScanNode(censor.Groups()[0].m_root, Root(), CWideString(), CWideStringList(), EnterSubfolders::No, items,
                       nullptr, errors),
              S_OK);
    std::set<std::string> names;
    for (CDiskItem const& item : items)
        names.insert(Utf8(item.m_name));
    EXPECT_EQ(names, (std::set<std::string> { "docs\\sub\\s.txt", "docs\\d1.txt" }));
    std::map<std::string, UInt32> recorded;
    for (int i = 0; i < errors.Count(); ++i)
        recorded[Utf8(errors.m_paths[i])] = errors.m_codes[i];
    // A missing folder is reported at the folder path itself. A path that passes through a file
    // fails with E_FAIL at that file. The exclude-only "gone" produces no entry.
    std::map<std::string, UInt32> const expected {
        { Utf8(Root()) + "nowhere", ERROR_FILE_NOT_FOUND },
        { Utf8(Root()) + "a.txt", static_cast<UInt32>(E_FAIL) },
    };
    EXPECT_EQ(recorded, expected);
}

TEST_F(DirectoryScanTest, LinksAreNeverEnteredWhileListing)
{
    // "loop" points back at the scratch folder, so entering it while listing would recurse without
    // end.
    ASSERT_EQ(symlink(m_folder.Host().c_str(), m_folder.HostOf("loop").c_str()), 0);
    ASSERT_EQ(symlink(m_folder.HostOf("a.txt").c_str(), m_folder.HostOf("link.txt").c_str()), 0);
    ASSERT_EQ(symlink(m_folder.HostOf("gone.txt").c_str(), m_folder.HostOf("dangling.txt").c_str()), 0);
    // a.txt is rewritten to 12 bytes after the link is made, so the size reported for link.txt
    // must come from the target.
    m_folder.MakeFile("a.txt", "twelve bytes");

    CObjectList<CDiskItem> items;
    CScanErrors errors;
    ASSERT_EQ(ScanDiskItems(MakeCensor({ { kIn, "*", kRec } }), items, nullptr, errors), S_OK);
    std::map<std::string, CDiskItem const*> byName;
    for (CDiskItem const& item : items)
        byName[Utf8(item.m_name)] = &item;
    // The folder link is listed like a folder and not entered.
    ASSERT_TRUE(byName.count("loop"));
    EXPECT_TRUE(byName["loop"]->IsFolder());
    // rfind with position 0 tests for a leading "loop\", so no entry below the link may appear.
    for (auto const& [name, item] : byName)
        EXPECT_NE(name.rfind("loop\\", 0), 0u) << name;
    // A file link stands for its target.
    ASSERT_TRUE(byName.count("link.txt"));
    EXPECT_EQ(byName["link.txt"]->m_size, 12u);
    // A link to nothing is not added, and is reported.
    EXPECT_FALSE(byName.count("dangling.txt"));
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.m_paths[0], Root() + L"dangling.txt");
    EXPECT_EQ(errors.m_codes[0], ERROR_FILE_NOT_FOUND);
}

TEST_F(DirectoryScanTest, AFolderLinkNamedLiterallyIsFollowed)
{
    ASSERT_EQ(symlink(m_folder.HostOf("docs").c_str(), m_folder.HostOf("alias").c_str()), 0);
    // As a censor child node, and as an item of its own.
    CCensor censor;
    // The link is used as a child node on the way to d1.txt.
    AddName(censor, kIn, L"alias\\d1.txt", kFlat);
    CObjectList<CDiskItem> items;
    CScanErrors errors;
    ASSERT_EQ(ScanNode(censor.Groups()[0].m_root, Root(), CWideString(), CWideStringList(), EnterSubfolders::No, items,
                       nullptr, errors),
              S_OK);
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items[0].m_name, CWideString(L"alias\\d1.txt"));

    // Named as an item, the link is listed as a folder and its whole content is taken, unlike a
    // link met while listing.
    EXPECT_EQ(Scan(MakeCensor({ { kIn, "alias", kFlat } })),
              (std::set<std::string> { "alias/", "alias\\d1.txt", "alias\\tmp/", "alias\\tmp\\t.txt", "alias\\sub/",
                                       "alias\\sub\\s.txt" }));
}

TEST_F(DirectoryScanTest, UnreadableFoldersAreRecordedAndTheScanGoesOn)
{
    // The scratch folder is opened to other users so the unprivileged child can reach it. Running
    // unprivileged matters because a privileged process would ignore the zero mode set next.
    m_folder.OpenToOthers();
    ASSERT_EQ(chmod(m_folder.HostOf("docs/sub").c_str(), 0), 0);
    CWideString const root = Root();
    // Outcome codes of the child: 0 as expected, else which check failed.
    int const outcome = RunUnprivileged([&] {
        CCensor censor;
        AddName(censor, kIn, root + L"*", kRec);
        CObjectList<CDiskItem> items;
        CScanErrors errors;
        if (ScanDiskItems(censor, items, nullptr, errors) != S_OK)
            return 1;
        // The unreadable folder is reported once, with a trailing backslash, as
        // ERROR_ACCESS_DENIED.
        if (errors.Count() != 1 || errors.m_paths[0] != root + L"docs\\sub\\" || errors.m_codes[0] != ERROR_ACCESS_DENIED)
            return 2;
        bool sawSub = false;
        bool sawOther = false;
        for (CDiskItem const& item : items) {
            sawSub |= item.m_name == L"docs\\sub";
            sawOther |= item.m_name == L"docs\\tmp\\t.txt";
        }
        // docs\sub itself is still added, and files in the sibling docs\tmp are still found, so
        // the scan went on past the error.
        return sawSub && sawOther ? 0 : 3;
    });
    EXPECT_EQ(outcome, 0);
}

}
