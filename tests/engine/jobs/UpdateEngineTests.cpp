// The update engine through its API: pairing and action sets, time
// comparison at the writer's precision, cancelling (nothing partial is
// left), the temporary file and its placement, and volumes.
#include "tests/engine/jobs/JobTestSupport.h"

#include "core/TextError.h"
#include "core/SystemError.h"
#include "engine/MultiVolumeOutStream.h"
#include "engine/UpdatePair.h"

#include <gtest/gtest.h>

namespace JobTest {
namespace {

// Turns seconds after the Unix epoch into a FILETIME by adding the epoch's tick count to seconds
// times the ticks per second, so Time(0) is exactly the epoch and Time(1) lies one second later.
constexpr FILETIME Time(UInt64 seconds) { return UInt64ToFileTime(kFileTimeUnixEpoch + seconds * kFileTimeTicksPerSecond); }

// Builds a disk-side item with only name, write time and size filled in, enough for pairing.
CDiskItem Disk(const wchar_t* name, UInt64 seconds, UInt64 size)
{
    CDiskItem item;
    item.m_name = name;
    item.m_lastWriteTime = Time(seconds);
    item.m_size = size;
    return item;
}

// Builds an archive-side item; an empty size marks the size as unknown and stores 0, selected says
// whether the item takes part in the update, and index is its position in the archive.
CArchiveItemInfo Stored(const wchar_t* name, UInt64 seconds, std::optional<UInt64> size, bool selected, UInt32 index)
{
    CArchiveItemInfo item;
    item.m_name = name;
    item.m_writeTime = Time(seconds);
    item.m_sizeKnown = size.has_value();
    item.m_size = size.value_or(0);
    item.m_selected = selected;
    item.m_indexInArchive = index;
    return item;
}

// Each disk and archive name ends in one pair state: older.txt is 100 on disk against 200 stored,
// so ArchiveNewer; newer.txt is 300 against 200, so DiskNewer; Case.txt and case.txt differ only
// in case and stay unpaired; dir\in.txt meets dir/in.txt/ despite the slash and the final
// separator.
TEST(UpdatePairs, StatesFromNamesTimesAndSizes)
{
    CObjectList<CDiskItem> disk;
    disk.Add(Disk(L"onlydisk.txt", 100, 1));
    disk.Add(Disk(L"older.txt", 100, 1));  // the archive copy is newer
    disk.Add(Disk(L"Case.txt", 300, 1));   // another file than the archive's case.txt
    disk.Add(Disk(L"newer.txt", 300, 1));
    disk.Add(Disk(L"same.txt", 200, 5));
    disk.Add(Disk(L"sizes.txt", 200, 5));
    disk.Add(Disk(L"unknown.txt", 200, 5));
    disk.Add(Disk(L"dir\\in.txt", 200, 5));
    CObjectList<CArchiveItemInfo> stored;
    stored.Add(Stored(L"older.txt", 200, 1, true, 0));
    stored.Add(Stored(L"newer.txt", 200, 1, true, 1));
    stored.Add(Stored(L"same.txt", 200, 5, true, 2));
    stored.Add(Stored(L"sizes.txt", 200, 6, true, 3));
    stored.Add(Stored(L"unknown.txt", 200, std::nullopt, true, 4));
    stored.Add(Stored(L"gone.txt", 200, 1, true, 5));
    stored.Add(Stored(L"other.txt", 200, 1, false, 6));
    stored.Add(Stored(L"dir/in.txt/", 200, 5, true, 7)); // stored with '/' and a final separator
    stored.Add(Stored(L"case.txt", 200, 1, true, 8));
    CObjectList<CUpdatePair> pairs;
    // FileTime precision compares the full tick count, so only equal times count as the same time
    // here.
    BuildUpdatePairs(disk, stored, TimePrecision::FileTime, pairs);

    std::map<std::wstring, PairState> states;
    // A pair with a disk side is keyed by its disk name, and an archive-only pair (negative disk
    // index) by its stored name.
    for (CUpdatePair const& pair : pairs) {
        std::wstring const name = pair.m_diskIndex >= 0 ? disk[pair.m_diskIndex].m_name.Ptr()
                                                        : stored[pair.m_archiveIndex].m_name.Ptr();
        states[name] = pair.m_state;
    }
    std::map<std::wstring, PairState> const expected = {
        { L"onlydisk.txt", PairState::DiskOnly },      { L"older.txt", PairState::ArchiveNewer },
        { L"Case.txt", PairState::DiskOnly },          { L"case.txt", PairState::ArchiveOnly },
        { L"newer.txt", PairState::DiskNewer },        { L"same.txt", PairState::SameTimeSameSize },
        { L"sizes.txt", PairState::SameTimeOtherSize }, { L"unknown.txt", PairState::SameTimeOtherSize },
        { L"gone.txt", PairState::ArchiveOnly },       { L"other.txt", PairState::ArchiveNotSelected },
        { L"dir\\in.txt", PairState::SameTimeSameSize },
    };
    // Comparing whole maps fails on any missing, extra or differently stated name.
    EXPECT_EQ(states, expected);
}

TEST(UpdatePairs, RefusedCombinations)
{
    CObjectList<CDiskItem> disk;
    disk.Add(Disk(L"a.txt", 1, 1));
    disk.Add(Disk(L"a.txt", 1, 1));
    CObjectList<CArchiveItemInfo> none;
    CObjectList<CUpdatePair> pairs;
    // The same name twice on disk is refused with a text error even when the archive list is
    // empty.
    EXPECT_THROW(BuildUpdatePairs(disk, none, TimePrecision::FileTime, pairs), CTextError);

    // One a.txt is left; an unselected archive item with the same name as a disk item is refused
    // with a system error.
    disk.Delete(1);
    CObjectList<CArchiveItemInfo> unselected;
    unselected.Add(Stored(L"a.txt", 1, 1, false, 0));
    EXPECT_THROW(BuildUpdatePairs(disk, unselected, TimePrecision::FileTime, pairs), CSystemError);

    // Copying an item that exists on disk only cannot be done.
    BuildUpdatePairs(disk, none, TimePrecision::FileTime, pairs);
    CObjectList<CUpdateItem> items;
    // With only a disk-only pair, this action set is refused with a text error.
    EXPECT_THROW(ProduceUpdateItems(pairs, ActionSetFromDigits("1111111"), items), CTextError);
    // With the add action set the disk-only item becomes one item with new data that is not marked
    // as present in the archive.
    ProduceUpdateItems(pairs, AddActionSet, items);
    ASSERT_EQ(items.Count(), 1);
    EXPECT_TRUE(items[0].m_newData);
    EXPECT_FALSE(items[0].m_existsInArchive);
}

// The comparison answers 1 when the disk time is newer, 0 when both fall into the same step of the
// writer's precision, and -1 when the disk time is older.
TEST(UpdatePairs, TimesCompareAtTheWritersPrecision)
{
    struct CCase {
        const char* reason;
        FILETIME disk;
        FILETIME archive;
        TimePrecision precision;
        int expected;
    };
    FILETIME const base = Time(1700000000);
    // One tick after base, i.e. 100 nanoseconds, far below a second.
    FILETIME const plusTick = UInt64ToFileTime(FileTimeToUInt64(base) + 1);
    FILETIME const plusSecond = Time(1700000001);
    // In the last case Time(0) is the epoch and UInt64ToFileTime(1) is one tick after 1601, before
    // 1970; at Unix-second precision both count as 0 and compare equal.
    std::vector<CCase> const cases = {
        { "full precision sees one tick", plusTick, base, TimePrecision::FileTime, 1 },
        { "Unix seconds do not", plusTick, base, TimePrecision::UnixSeconds, 0 },
        { "Unix seconds see a second", plusSecond, base, TimePrecision::UnixSeconds, 1 },
        { "DOS time has 2-second steps", plusSecond, base, TimePrecision::DosTime, 0 },
        { "older", base, plusSecond, TimePrecision::FileTime, -1 },
        { "before 1970 counts as 0", Time(0), UInt64ToFileTime(1), TimePrecision::UnixSeconds, 0 },
    };
    // The reason string is printed with a failing case so the broken row can be told apart.
    for (CCase const& c : cases)
        EXPECT_EQ(CompareTimesAtPrecision(c.disk, c.archive, c.precision), c.expected) << c.reason;
}

// Every test starts from a folder holding a.txt ("alpha"), big.txt (400000 bytes) and arc.zip made
// from a.txt alone; m_before keeps arc.zip's bytes so a test can prove a later run left the
// archive untouched.
class UpdateEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(m_folder / "a.txt", "alpha");
        WriteFile(m_folder / "big.txt", std::string(400000, 'b'));
        CTestUpdateUI ui;
        // The command line is run inside the test folder; the switch -tzip picks the zip format.
        ASSERT_EQ(RunUpdateCommand(m_folder.Path(), L"a -tzip arc.zip a.txt", ui), S_OK);
        m_before = ReadFile(m_folder / "arc.zip");
    }

    CTestFolder m_folder;
    std::string m_before;
};

// Cancelling at any check leaves the old archive and no temporary file.
TEST_F(UpdateEngine, CancelLeavesNothingBehind)
{
    // How often a whole run asks; then a cancel at each of those moments.
    CTestUpdateUI counting;
    // The counting run writes to another archive so arc.zip keeps its set-up bytes; removing
    // counted.zip afterwards keeps the folder listing checked below as it was.
    ASSERT_EQ(RunUpdateCommand(m_folder.Path(), L"a -tzip counted.zip big.txt", counting), S_OK);
    fs::remove(m_folder / "counted.zip");
    // At least two checks are needed for the loop to try cancelling at more than one moment.
    ASSERT_GE(counting.checks, 2);
    // The run with cancelAfterChecks = k stops at its k-th check, so every check point of a whole
    // run, from 1 to the count, is tried once.
    for (int checks = 1; checks <= counting.checks; ++checks) {
        CTestUpdateUI ui;
        ui.cancelAfterChecks = checks;
        EXPECT_EQ(RunUpdateCommand(m_folder.Path(), L"a -tzip arc.zip big.txt", ui), E_ABORT) << checks;
        EXPECT_EQ(ReadFile(m_folder / "arc.zip"), m_before) << checks;
        // The listing holds only the three set-up entries, so no temporary file survived the
        // cancel.
        EXPECT_EQ(ListEntries(m_folder.Path()), (std::vector<std::string> { "a.txt", "arc.zip", "big.txt" })) << checks;

        CTestUpdateUI fresh;
        fresh.cancelAfterChecks = checks;
        // The same cancel point while creating a fresh archive must leave no new.zip at all.
        EXPECT_EQ(RunUpdateCommand(m_folder.Path(), L"a -tzip new.zip big.txt", fresh), E_ABORT) << checks;
        EXPECT_FALSE(fs::exists(m_folder / "new.zip")) << checks;
    }
}

// The temporary file sits in the working folder when one is given and the
// new archive still arrives under the archive's name.
TEST_F(UpdateEngine, WorkingFolderHoldsTheTemporaryFile)
{
    fs::create_directories(m_folder / "work");
    CTestUpdateUI ui;
    // -wwork names the working folder that is to hold the temporary file during the update.
    ASSERT_EQ(RunUpdateCommand(m_folder.Path(), L"a -tzip -wwork arc.zip big.txt", ui), S_OK);
    EXPECT_NE(ReadFile(m_folder / "arc.zip"), m_before);
    // An empty work folder afterwards shows the temporary file did not stay behind there.
    EXPECT_TRUE(fs::is_empty(m_folder / "work"));
    EXPECT_EQ(ListEntries(m_folder.Path()), (std::vector<std::string> { "a.txt", "arc.zip", "big.txt", "work" }));
}

TEST_F(UpdateEngine, SecondTargetMustNotExist)
{
    WriteFile(m_folder / "other.zip", "taken");
    CTestUpdateUI ui;
    CUpdateErrorInfo info;
    // other.zip exists before the run, so the update fails with E_FAIL and the message below, and
    // other.zip keeps its bytes.
    EXPECT_EQ(RunUpdateCommand(m_folder.Path(), L"u -tzip arc.zip -u- -up0q0!other.zip big.txt", ui, &info), E_FAIL);
    EXPECT_EQ(info.m_message, CWideString(L"File already exists"));
    EXPECT_EQ(ReadFile(m_folder / "other.zip"), "taken");
}

TEST_F(UpdateEngine, ExistingFileThatIsNoArchiveIsNotReplaced)
{
    WriteFile(m_folder / "notes.zip", "not an archive");
    CTestUpdateUI ui;
    CUpdateErrorInfo info;
    // notes.zip exists but is no archive; the run fails with a message and the file keeps its
    // text.
    EXPECT_EQ(RunUpdateCommand(m_folder.Path(), L"a -tzip notes.zip a.txt", ui, &info), E_FAIL);
    EXPECT_FALSE(info.m_message.IsEmpty());
    EXPECT_EQ(ReadFile(m_folder / "notes.zip"), "not an archive");
}

TEST(MultiVolumeOutStream, WritesSeeksBackAndNamesVolumes)
{
    CTestFolder folder;
    CRecordList<UInt64> sizes;
    sizes.Add(4);
    sizes.Add(3);
    CWideStringList created;
    // Volume sizes 4 and 3 split the ten written bytes into volumes named v.zip.001, v.zip.002 and
    // v.zip.003.
    CComPtr<CMultiVolumeOutStream> stream(new CMultiVolumeOutStream(Device(folder / "v.zip."), sizes, created));
    ASSERT_EQ(WriteStreamFully(stream, "0123456789", 10), S_OK);
    // Patch across the first boundary, as a writer fixing a header does.
    ASSERT_EQ(stream->Seek(2, STREAM_SEEK_SET, nullptr), S_OK);
    // Writing "ABC" at offset 2 puts A and B at offsets 2 and 3 of the first volume and C at
    // offset 0 of the second, which gives "01AB" and "C56".
    ASSERT_EQ(WriteStreamFully(stream, "ABC", 3), S_OK);
    UInt64 end = 0;
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_END, &end), S_OK);
    // The end is still 10, so patching inside the data does not lengthen the stream.
    EXPECT_EQ(end, 10u);
    // Origin 7 is none of SET, CUR or END and is refused with STG_E_INVALIDFUNCTION.
    EXPECT_EQ(stream->Seek(0, 7, nullptr), STG_E_INVALIDFUNCTION);
    ASSERT_EQ(stream->Close(), S_OK);
    EXPECT_EQ(ReadFile(folder / "v.zip.001"), "01AB");
    EXPECT_EQ(ReadFile(folder / "v.zip.002"), "C56");
    EXPECT_EQ(ReadFile(folder / "v.zip.003"), "789");
    // created gets one name per volume written, three here.
    EXPECT_EQ(created.Count(), 3);

    // A volume name that is taken is never overwritten.
    CWideStringList again;
    CComPtr<CMultiVolumeOutStream> clash(new CMultiVolumeOutStream(Device(folder / "v.zip."), sizes, again));
    // A second stream with the same base name meets an existing v.zip.001, and its first write
    // fails without touching that volume.
    EXPECT_NE(WriteStreamFully(clash, "x", 1), S_OK);
    EXPECT_EQ(ReadFile(folder / "v.zip.001"), "01AB");
}

}
}
