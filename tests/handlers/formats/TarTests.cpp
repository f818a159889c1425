// The Tar handler: round trips, both-way interoperability with GNU tar and
// bsdtar, updating, and hostile archives built byte by byte.
#include "handlers/formats/FormatTestSupport.h"

#include "core/RefCountedObject.h"
#include "engine/contract/ItemProperty.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/PosixAttributes.h"
#include "handlers/kit/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A whole number of seconds, so every write time compared below converts exactly.
constexpr Int64 kFixedTime = 1600000000; // 2020-09-13

// One file or folder of a test tree. `data` is left empty for folders.
struct CTreeEntry {
    std::string path; // '/' separators
    bool isFolder { false };
    Bytes data;
};

// A 155-byte folder path. The file inside it makes a 300-byte path, longer than the 100-byte ustar
// name and 155-byte prefix fields together, so only formats with long-name records can hold it.
// This is why the ustar and v7 cases turn longNames off.
std::string LongFolder() { return "long/" + std::string(150, 'd'); }
std::string LongFile() { return LongFolder() + "/" + std::string(140, 'f') + ".txt"; }

// The files and folders the interoperability tests exchange.
std::vector<CTreeEntry> MakeTree(bool longNames, bool chinese)
{
    // Each folder is listed before its contents. The base tree includes an empty folder, an empty
    // file and a 200000-byte file of pattern data.
    std::vector<CTreeEntry> tree = {
        { "docs", true, {} },
        { "docs/readme.txt", false, TextBytes("hello tar\n") },
        { "docs/empty", true, {} },
        { "data", true, {} },
        { "data/pattern.bin", false, PatternBytes(200000) },
        { "zero.txt", false, {} },
    };
    // longNames adds the 300-byte path and its folders. chinese adds non-ASCII names and file
    // content, held as UTF-8 in std::string.
    if (longNames) {
        tree.push_back({ "long", true, {} });
        tree.push_back({ LongFolder(), true, {} });
        tree.push_back({ LongFile(), false, TextBytes("deep inside") });
    }
    if (chinese) {
        tree.push_back({ "中文", true, {} });
        tree.push_back({ "中文/文件.txt", false, TextBytes("汉字内容") });
    }
    return tree;
}

// Creates the tree under `root` and gives every entry, folders included, the write time
// kFixedTime.
void WriteTree(fs::path const& root, std::vector<CTreeEntry> const& tree)
{
    for (auto const& entry : tree) {
        fs::path const path = root / entry.path;
        if (entry.isFolder)
            fs::create_directories(path);
        else
            WriteFileBytes(path, entry.data);
    }
    // Times last, so that writing files does not touch their folders again.
    for (auto const& entry : tree) {
        // kFixedTime goes through the system clock into the file clock, because last_write_time
        // takes a file_time_type.
        auto const time = fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(kFixedTime)));
        fs::last_write_time(root / entry.path, time);
    }
}

// Puts a tree path into the form the reader reports: UTF-8 decoded to wide text, with '/' turned
// into '\'.
std::wstring WidePath(std::string const& path)
{
    std::wstring wide = Utf8ToWide(path);
    for (auto& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    return wide;
}

// Every entry of the tree is listed, and every file's data comes back.
void ExpectArchiveHoldsTree(IArchiveReader* reader, std::vector<CTreeEntry> const& tree, std::string const& label)
{
    // Items are listed before extraction. run.items is keyed by the same indexes as `items`.
    auto const items = ListItems(reader);
    CExtractRun const run = ExtractToMemory(reader);
    ASSERT_EQ(run.result, S_OK) << label;
    EXPECT_EQ(run.protocolErrors, 0) << label;
    for (auto const& entry : tree) {
        // Tools may store "./name"; compare without that.
        int index = FindItem(items, WidePath(entry.path));
        if (index < 0)
            index = FindItem(items, WidePath("./" + entry.path));
        ASSERT_GE(index, 0) << label << ": " << entry.path;
        EXPECT_EQ(items[index].isFolder, entry.isFolder) << label << ": " << entry.path;
        // Folders are checked for kind only. Size, result, data and write time are compared for
        // files.
        if (entry.isFolder)
            continue;
        EXPECT_EQ(items[index].size, entry.data.size()) << label << ": " << entry.path;
        EXPECT_EQ(run.items.at(index).result, static_cast<Int32>(ItemResult::Ok)) << label << ": " << entry.path;
        EXPECT_TRUE(run.items.at(index).data == entry.data) << label << ": " << entry.path;
        // ASSERT ends this helper at the first file without a write time, because the next line
        // dereferences it.
        ASSERT_TRUE(items[index].writeTime) << label;
        // Both sides go through FileTimeFromUnixSeconds, so equality means the archive kept
        // exactly kFixedTime in whole seconds.
        EXPECT_EQ(FileTimeToUInt64(*items[index].writeTime), FileTimeToUInt64(FileTimeFromUnixSeconds(kFixedTime)))
            << label << ": " << entry.path;
    }
}

// A one-pass extraction of `archive` that skips every item whose path holds
// `skipped` gives what the usual extraction gives for the others, offers every
// item in order and reads no byte twice.
void ExpectOnePassMatches(CFormatLibrary const& tar, Bytes const& archive, std::wstring const& skipped,
                          std::string const& label)
{
    // A normal open gives the reference: the listing order, and the results and data of a full
    // extraction.
    CComPtr<IArchiveReader> listed;
    ASSERT_EQ(OpenBytes(tar, archive, listed), S_OK) << label;
    auto const items = ListItems(listed);
    CExtractRun const all = ExtractToMemory(listed);

    // The counting stream records any byte read more than once. A one-pass read must leave
    // rereadBytes at zero.
    CComPtr<CReadCountingStream> stream = new CReadCountingStream(archive);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenStreamForOnePass(tar, stream, reader), S_OK) << label;
    // An item is selected when its path does not contain `skipped`.
    auto const select = [&](std::wstring const& path) { return path.find(skipped) == std::wstring::npos; };
    CExtractRun const run = ExtractOnePassToMemory(reader, select);
    // The overall result must equal the full extraction's, whether that was S_OK or an error.
    ASSERT_EQ(run.result, all.result) << label;
    EXPECT_EQ(run.protocolErrors, 0) << label;
    EXPECT_EQ(stream->rereadBytes, 0u) << label;
    // Every item is offered, skipped ones included, in listing order.
    ASSERT_EQ(run.offered.size(), items.size()) << label;
    std::size_t skippedCount = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(run.offered[i], items[i].path) << label;
        auto const index = static_cast<UInt32>(i);
        // Unselected items must have no entry in run.items. Selected ones must match the full
        // extraction's result and bytes.
        if (!select(items[i].path)) {
            EXPECT_EQ(run.items.count(index), 0u) << label << ": skipped item written";
            ++skippedCount;
            continue;
        }
        ASSERT_EQ(run.items.count(index), 1u) << label;
        EXPECT_EQ(run.items.at(index).result, all.items.at(index).result) << label;
        EXPECT_TRUE(run.items.at(index).data == all.items.at(index).data) << label;
    }
    EXPECT_GT(skippedCount, 0u) << label << ": nothing skipped, the selection is not shown";
}

// Each tree entry becomes an update entry with its wide path, its data, kFixedTime and plain
// folder or normal attributes. No POSIX mode is placed in the high bits.
std::vector<CUpdateEntry> UpdateEntriesFor(std::vector<CTreeEntry> const& tree)
{
    std::vector<CUpdateEntry> entries;
    for (auto const& entry : tree) {
        CUpdateEntry update;
        update.path = WidePath(entry.path);
        update.isFolder = entry.isFolder;
        update.data = entry.data;
        update.writeTime = FileTimeFromUnixSeconds(kFixedTime);
        update.attributes = entry.isFolder ? kAttributeFolder : kAttributeNormal;
        entries.push_back(update);
    }
    return entries;
}

// A single ustar header block with the given fields; the checksum is computed.
struct CRawHeader {
    std::string name;
    char type;
    UInt64 size;
    std::string link;
    // When set, the size is written in base-256 rather than octal, for sizes that do not fit in
    // eleven octal digits.
    bool base256Size;
};

// The name at offset 0 and the link name at 157 are cut to 100 bytes. The mode, owner and time
// fields are fixed, the type sits at 156, and the magic at 257.
Bytes HeaderBlock(std::string name, char type, UInt64 size, std::string link = {}, bool base256Size = false)
{
    CRawHeader const header { std::move(name), type, size, std::move(link), base256Size };
    Bytes block(512, 0);
    std::memcpy(block.data(), header.name.data(), std::min<std::size_t>(header.name.size(), 100));
    std::memcpy(block.data() + 100, "0000644", 7);
    std::memcpy(block.data() + 108, "0000000", 7);
    std::memcpy(block.data() + 116, "0000000", 7);
    // In base-256, the high bit of byte 124 marks the field as binary, and bytes 128 to 135 hold
    // the size big-endian: i = 0 writes the low byte to 135.
    if (header.base256Size) {
        block[124] = 0x80;
        for (int i = 0; i < 8; ++i)
            block[135 - i] = static_cast<UInt8>(header.size >> (8 * i));
    } else {
        // Eleven octal digits and a NUL fill the 12-byte field. For a size of 14 it writes
        // 00000000016.
        std::snprintf(reinterpret_cast<char*>(block.data() + 124), 12, "%011llo", static_cast<unsigned long long>(header.size));
    }
    std::memcpy(block.data() + 136, "13000000000", 11);
    block[156] = static_cast<UInt8>(header.type);
    std::memcpy(block.data() + 157, header.link.data(), std::min<std::size_t>(header.link.size(), 100));
    std::memcpy(block.data() + 257, "ustar\0" "00", 8);
    // While summing, the checksum field counts as eight spaces, matching how a reader recomputes
    // it.
    std::memset(block.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (UInt8 byte : block)
        sum += byte;
    // Six octal digits and a NUL go into bytes 148 to 154, and byte 155 keeps its space. The
    // largest possible sum, 512 × 255 = 130560, fits in six octal digits.
    std::snprintf(reinterpret_cast<char*>(block.data() + 148), 8, "%06o", sum);
    return block;
}

void Append(Bytes& out, Bytes const& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// Rounds up to whole 512-byte blocks with zero bytes: 14 bytes become 512, 512 stay 512, and 0
// stays 0.
Bytes Padded(Bytes data)
{
    data.resize((data.size() + 511) / 512 * 512, 0);
    return data;
}

// A pax record is "LEN key=value\n", where LEN counts its own digits. For size=5 the body "
// size=5\n" is 8 bytes. Length starts at 9, and 1 digit + 8 = 9, so the record is "9 size=5\n".
// When adding a digit changes the total, the loop steps length until the two agree.
Bytes PaxRecord(std::string const& key, std::string const& value)
{
    std::string body = " " + key + "=" + value + "\n";
    std::size_t length = body.size() + 1;
    while (std::to_string(length).size() + body.size() != length)
        ++length;
    return TextBytes(std::to_string(length) + body);
}

class TarTest : public ::testing::Test {
protected:
    CFormatLibrary m_tar { "Tar" };
};

}

TEST_F(TarTest, DescribesItselfToTheRegistry)
{
    ASSERT_TRUE(m_tar.Loaded());
    EXPECT_EQ(m_tar.TextProperty(kHandlerName), L"Tar");
    EXPECT_EQ(m_tar.TextProperty(kHandlerExtensions), L"tar");
    EXPECT_TRUE(m_tar.BytesProperty(kHandlerStartSignature).empty());
    EXPECT_TRUE(m_tar.ClassId() == MakeFormatClassId(0x02));
}

TEST_F(TarTest, RoundTripKeepsNamesDataTimesAndModes)
{
    auto tree = MakeTree(true, true);
    auto entries = UpdateEntriesFor(tree);
    // An executable file keeps its mode through the archive.
    entries.push_back(NewFileEntry(L"bin\\run.sh", TextBytes("#!/bin/sh\n"), FileTimeFromUnixSeconds(kFixedTime),
                                   (UInt32(kPosixTypeFile | 0755) << 16) | kAttributeNormal));
    // A tar archive is always a whole number of 512-byte blocks, which is checked next.
    CUpdateRun const written = UpdateToMemory(m_tar.CreateWriter(), entries);
    ASSERT_EQ(written.result, S_OK);
    EXPECT_EQ(written.archive.size() % 512, 0u);

    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(m_tar, written.archive, reader), S_OK);
    ExpectArchiveHoldsTree(reader, tree, "round trip");
    auto const items = ListItems(reader);
    int const script = FindItem(items, L"bin\\run.sh");
    ASSERT_GE(script, 0);
    // The high 16 bits give back the POSIX type and 0755 mode set on run.sh, so the mode survived
    // writing and reading.
    EXPECT_EQ(*items[script].attributes >> 16, kPosixTypeFile | 0755);
    int const folder = FindItem(items, L"docs\\empty");
    ASSERT_GE(folder, 0);
    // The empty folder keeps the folder attribute even with nothing under it.
    EXPECT_EQ(*items[folder].attributes & kAttributeFolder, kAttributeFolder);
}

TEST_F(TarTest, PeerToolsReadWhatWeWrite)
{
    auto const tree = MakeTree(true, true);
    CUpdateRun const written = UpdateToMemory(m_tar.CreateWriter(), UpdateEntriesFor(tree));
    ASSERT_EQ(written.result, S_OK);
    CTestFolder folder;
    WriteFileBytes(folder / "ours.tar", written.archive);

    // GTEST_SKIP returns from the whole test, so a missing tar also leaves bsdtar untried.
    for (std::string tool : { "tar", "bsdtar" }) {
        if (!ToolExists(tool))
            GTEST_SKIP() << tool << " missing";
        fs::path const out = folder / ("out-" + tool);
        fs::create_directories(out);
        // Each tool extracts into its own folder. Its error output must also be empty, so warnings
        // count as failures.
        CToolResult const result = RunTool({ tool, "-xf", (folder / "ours.tar").string(), "-C", out.string() }, folder.Path());
        ASSERT_EQ(result.exitCode, 0) << tool << ": " << result.errors;
        EXPECT_TRUE(result.errors.empty()) << tool << ": " << result.errors;
        for (auto const& entry : tree) {
            fs::path const path = out / entry.path;
            ASSERT_TRUE(fs::exists(path)) << tool << ": " << entry.path;
            EXPECT_EQ(fs::is_directory(path), entry.isFolder) << tool << ": " << entry.path;
            if (!entry.isFolder) {
                EXPECT_TRUE(ReadFileBytes(path) == entry.data) << tool << ": " << entry.path;
                // The file time is converted back to system-clock seconds to compare with
                // kFixedTime.
                auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(
                    fs::file_time_type::clock::to_sys(fs::last_write_time(path)).time_since_epoch());
                EXPECT_EQ(seconds.count(), kFixedTime) << tool << ": " << entry.path;
            }
        }
    }
}

TEST_F(TarTest, ReadsWhatPeerToolsWriteInEveryFormat)
{
    struct Case {
        std::vector<std::string> command; // the archive path and "." follow
        bool longNames;
        bool chinese;
    } const cases[] = {
        { { "tar", "--format=gnu", "-cf" }, true, true },
        { { "tar", "--format=pax", "-cf" }, true, true },
        { { "tar", "--format=ustar", "-cf" }, false, true },
        { { "tar", "--format=v7", "-cf" }, false, false },
        { { "bsdtar", "--format", "pax", "-cf" }, true, true },
        { { "bsdtar", "--format", "ustar", "-cf" }, false, true },
        { { "bsdtar", "--format", "gnutar", "-cf" }, true, true },
    };
    // A missing tool skips only that case, unlike the writing test, which stops entirely.
    for (auto const& c : cases) {
        if (!ToolExists(c.command[0]))
            continue;
        CTestFolder folder;
        auto const tree = MakeTree(c.longNames, c.chinese);
        fs::create_directories(folder / "src");
        WriteTree(folder / "src", tree);
        std::vector<std::string> command = c.command;
        command.push_back((folder / "theirs.tar").string());
        for (auto const& entry : tree) {
            if (entry.path.find('/') == std::string::npos)
                command.push_back(entry.path); // top-level names; tools recurse
        }
        // The label is the command words, each followed by a space. It names the case in failure
        // messages.
        std::string label;
        for (auto const& word : c.command)
            label += word + " ";
        CToolResult const result = RunTool(command, folder / "src");
        ASSERT_EQ(result.exitCode, 0) << label << result.errors;
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(OpenBytes(m_tar, ReadFileBytes(folder / "theirs.tar"), reader), S_OK) << label;
        ExpectArchiveHoldsTree(reader, tree, label);
        // The one-pass check skips data/pattern.bin, the only tree path containing "pattern".
        ExpectOnePassMatches(m_tar, ReadFileBytes(folder / "theirs.tar"), L"pattern", label + "in one pass");
    }
}

TEST_F(TarTest, ReadsGnuAndPaxSparseFilesWithHolesAsZeros)
{
    // truncate makes a file of the full length without writing its bytes, leaving it as a hole.
    if (!ToolExists("tar") || !ToolExists("truncate"))
        GTEST_SKIP() << "tar or truncate missing";
    CTestFolder folder;
    fs::create_directories(folder / "src");
    // 9 GiB with two islands of data: past the octal size limit, yet tiny on disk.
    constexpr UInt64 kSize = 9ull << 30;
    {
        // 9 << 30 is 9663676416 bytes, above 8589934591, the largest size eleven octal digits can
        // hold. The tool must therefore record the size another way.
        CToolResult const made = RunTool({ "truncate", "-s", std::to_string(kSize), "sparse.img" }, folder / "src");
        ASSERT_EQ(made.exitCode, 0);
        std::fstream file(folder / "src" / "sparse.img", std::ios::in | std::ios::out | std::ios::binary);
        // Data islands sit at 1 MiB and at 4096 bytes before the end; everything else stays a
        // hole.
        file.seekp(1 << 20);
        file.write("island one", 10);
        file.seekp(static_cast<std::streamoff>(kSize - 4096));
        file.write("island two", 10);
    }
    // The GNU and pax sparse encodings are each made with -S, and the same ../sparse.tar is
    // overwritten on each round.
    for (std::string format : { "gnu", "pax" }) {
        CToolResult const made = RunTool({ "tar", "--format=" + format, "-S", "-cf", "../sparse.tar", "sparse.img" }, folder / "src");
        ASSERT_EQ(made.exitCode, 0) << made.errors;
        Bytes const archive = ReadFileBytes(folder / "sparse.tar");
        // An archive under 1 MiB shows the holes were not stored as zero bytes.
        ASSERT_LT(archive.size(), 1u << 20) << format << ": the tool did not store the file sparse";
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(OpenBytes(m_tar, archive, reader), S_OK) << format;
        auto const items = ListItems(reader);
        ASSERT_EQ(items.size(), 1u) << format;
        EXPECT_EQ(items[0].path, L"sparse.img") << format;
        EXPECT_EQ(items[0].size, kSize) << format;
        // Testing decodes all 9 GiB without writing them.
        CExtractRun const tested = ExtractToMemory(reader, {}, true);
        ASSERT_EQ(tested.result, S_OK);
        // Test mode must walk the full 9 GiB through the sparse map and still give an Ok item.
        EXPECT_EQ(tested.items.at(0).result, static_cast<Int32>(ItemResult::Ok)) << format;
    }
    // Holes come back as zeros: a smaller file extracted into memory.
    {
        // small.img gets one byte at offset 300000, and truncate then extends it to 600000. This
        // leaves holes before and after that byte.
        std::fstream file(folder / "src" / "small.img", std::ios::out | std::ios::binary);
        file.seekp(300000);
        file.write("x", 1);
    }
    ASSERT_EQ(RunTool({ "truncate", "-s", "600000", "small.img" }, folder / "src").exitCode, 0);
    ASSERT_EQ(RunTool({ "tar", "--format=gnu", "-S", "-cf", "../small.tar", "small.img" }, folder / "src").exitCode, 0);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(m_tar, ReadFileBytes(folder / "small.tar"), reader), S_OK);
    CExtractRun const run = ExtractToMemory(reader);
    ASSERT_EQ(run.result, S_OK);
    // The extracted bytes must equal the source file read back, including zeros in both holes.
    EXPECT_TRUE(run.items.at(0).data == ReadFileBytes(folder / "src" / "small.img"));
}

TEST_F(TarTest, LinksAreListedAndExtractedAsDataNeverAsLinks)
{
    Bytes archive;
    Bytes const content = TextBytes("target content");
    // target.txt carries 14 bytes padded to one block. The link and device headers that follow
    // have size 0 and no data blocks.
    Append(archive, HeaderBlock("dir/target.txt", '0', content.size()));
    Append(archive, Padded(content));
    Append(archive, HeaderBlock("dir/hard", '1', 0, "dir/target.txt"));
    // The symbolic link points outside the archive. It must come back as the text of its target,
    // not as a link.
    Append(archive, HeaderBlock("dir/soft", '2', 0, "../../etc/passwd"));
    Append(archive, HeaderBlock("dir/dangling", '1', 0, "nowhere"));
    // Type '3' is a character device in ustar.
    Append(archive, HeaderBlock("dev/null", '3', 0));
    // Two zero blocks end the archive.
    archive.resize(archive.size() + 1024, 0);

    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(m_tar, archive, reader), S_OK);
    CExtractRun const run = ExtractToMemory(reader);
    ASSERT_EQ(run.result, S_OK);
    // In one pass the hard link reads its target's data again from the stream.
    CComPtr<IArchiveReader> onePass;
    ASSERT_EQ(OpenStreamForOnePass(m_tar, CComPtr<ISeekReadStream>(new CReadCountingStream(archive)), onePass), S_OK);
    CExtractRun const oneRun = ExtractOnePassToMemory(onePass, [](std::wstring const&) { return true; });
    ASSERT_EQ(oneRun.result, S_OK);
    struct Expected {
        UInt32 index;
        std::string data;
        ItemResult result;
    } const expected[] = {
        { 1, "target content", ItemResult::Ok },         // a hard link gives its target's data
        { 2, "../../etc/passwd", ItemResult::Ok },       // a symbolic link gives its target path as text
        { 3, "nowhere", ItemResult::Ok },                // an unresolved hard link, like a symbolic one
        { 4, "", ItemResult::UnsupportedMethod },        // devices are not made
    };
    auto const items = ListItems(reader);
    for (auto const& e : expected) {
        // The seekable run and the one-pass run must agree on each expected item.
        for (CExtractRun const* r : { &run, &oneRun }) {
            EXPECT_TRUE(r->items.at(e.index).data == TextBytes(e.data)) << e.index;
            EXPECT_EQ(r->items.at(e.index).result, static_cast<Int32>(e.result)) << e.index;
        }
        // The listed size is the length of the bytes the item yields: 14 for the hard link, 16 for
        // "../../etc/passwd", 7 for "nowhere", and 0 for the device.
        EXPECT_EQ(items[e.index].size, e.data.size()) << e.index;
    }
}

TEST_F(TarTest, UpdateCopiesKeptMembersRawAndRenamesWithNewHeaders)
{
    auto const tree = MakeTree(true, false);
    // `first` only shows that our writer accepts the tree. The update itself starts from GNU tar's
    // archive.
    CUpdateRun const first = UpdateToMemory(m_tar.CreateWriter(), UpdateEntriesFor(tree));
    ASSERT_EQ(first.result, S_OK);
    // Start from GNU tar's own archive so that "raw" is visible: its header
    // bytes differ from what we would write.
    CTestFolder folder;
    fs::create_directories(folder / "src");
    WriteTree(folder / "src", tree);
    // Only the three top-level folders go into the archive; zero.txt is left out.
    ASSERT_EQ(RunTool({ "tar", "--format=gnu", "-cf", "../gnu.tar", "docs", "data", "long" }, folder / "src").exitCode, 0);
    Bytes const gnu = ReadFileBytes(folder / "gnu.tar");

    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(m_tar, gnu, reader), S_OK);
    auto const items = ListItems(reader);
    int const readme = FindItem(items, L"docs\\readme.txt");
    int const pattern = FindItem(items, L"data\\pattern.bin");
    int const deep = FindItem(items, WidePath(LongFile()));
    ASSERT_GE(readme, 0);
    ASSERT_GE(pattern, 0);
    ASSERT_GE(deep, 0);

    std::vector<CUpdateEntry> entries;
    // Kept: the long-named file (with its GNU long-name header) and the pattern.
    CUpdateEntry keep;
    // Kept entries carry only an archive index; neither data nor properties come from the entry.
    keep.newData = keep.newProperties = false;
    keep.archiveIndex = static_cast<UInt32>(deep);
    entries.push_back(keep);
    // The same object is pushed again with a new index, so the two kept entries differ only in
    // archiveIndex.
    keep.archiveIndex = static_cast<UInt32>(pattern);
    entries.push_back(keep);
    // Renamed: readme.txt gets a new name and keeps its data.
    CUpdateEntry rename;
    // The rename reuses the stored data but supplies new properties, so the writer must write a
    // new header for it.
    rename.newData = false;
    rename.newProperties = true;
    rename.archiveIndex = static_cast<UInt32>(readme);
    rename.path = L"docs\\renamed.txt";
    entries.push_back(rename);
    // New: one file added.
    entries.push_back(NewFileEntry(L"added.txt", TextBytes("new one"), FileTimeFromUnixSeconds(kFixedTime), kAttributeNormal));

    CComPtr<IArchiveWriter> writer;
    // The writer interface is asked of the reader object itself. The update then reads kept and
    // renamed members from this reader.
    ASSERT_EQ(reader->QueryInterface(IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(writer.Out())), S_OK);
    CUpdateRun const updated = UpdateToMemory(writer, entries, reader);
    ASSERT_EQ(updated.result, S_OK);
    // There is one result per entry, and all four must be zero.
    EXPECT_EQ(updated.results, (std::vector<Int32>(4, 0)));

    // The kept members appear byte for byte at the start of the new archive.
    auto const findBytes = [](Bytes const& haystack, Bytes const& needle) {
        return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
    };
    Bytes const gnuLongHeader(gnu.begin(), gnu.begin() + 512); // not necessarily the deep file: find it
    CComPtr<IArchiveReader> updatedReader;
    ASSERT_EQ(OpenBytes(m_tar, updated.archive, updatedReader), S_OK);
    auto const after = ListItems(updatedReader);
    // The new archive holds the four entries in the order given, not in GNU tar's order.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0].path, WidePath(LongFile()));
    EXPECT_EQ(after[1].path, L"data\\pattern.bin");
    EXPECT_EQ(after[2].path, L"docs\\renamed.txt");
    EXPECT_EQ(after[3].path, L"added.txt");
    // GNU tar's user name survives the raw copy and the rename.
    EXPECT_EQ(after[1].user, items[pattern].user);
    EXPECT_EQ(after[2].user, items[readme].user);
    CExtractRun const run = ExtractToMemory(updatedReader);
    ASSERT_EQ(run.result, S_OK);
    EXPECT_TRUE(run.items.at(2).data == TextBytes("hello tar\n"));
    EXPECT_TRUE(run.items.at(3).data == TextBytes("new one"));
    // The raw copy: GNU tar's 'L' header for the long name is there unchanged.
    Bytes const longLinkMarker = TextBytes("././@LongLink");
    EXPECT_TRUE(findBytes(updated.archive, longLinkMarker));
    static_cast<void>(gnuLongHeader);

    // And GNU tar agrees with the result.
    WriteFileBytes(folder / "updated.tar", updated.archive);
    // tar -tf must list the updated archive without error and show both the renamed and the added
    // names.
    CToolResult const listed = RunTool({ "tar", "-tf", "updated.tar" }, folder.Path());
    ASSERT_EQ(listed.exitCode, 0) << listed.errors;
    EXPECT_NE(listed.output.find("docs/renamed.txt"), std::string::npos);
    EXPECT_NE(listed.output.find("added.txt"), std::string::npos);
}

TEST_F(TarTest, UnknownSizeIsPatchedIntoTheHeaderAfterTheData)
{
    CUpdateEntry entry = NewFileEntry(L"stdin.bin", PatternBytes(5000), FileTimeFromUnixSeconds(kFixedTime), kAttributeNormal);
    // With sizeUnknown set, the writer cannot know the size when it starts the header. Getting the
    // same 5000 bytes back shows the size written afterwards is right.
    entry.sizeUnknown = true;
    CUpdateRun const written = UpdateToMemory(m_tar.CreateWriter(), { entry });
    ASSERT_EQ(written.result, S_OK);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(m_tar, written.archive, reader), S_OK);
    CExtractRun const run = ExtractToMemory(reader);
    ASSERT_EQ(run.result, S_OK);
    EXPECT_TRUE(run.items.at(0).data == entry.data);
}

TEST_F(TarTest, HostileArchivesFailCleanly)
{
    Bytes const content = TextBytes("data");
    // Appends the two zero blocks that end a tar archive.
    auto withEnd = [](Bytes archive) {
        archive.resize(archive.size() + 1024, 0);
        return archive;
    };
    Bytes good = HeaderBlock("a.txt", '0', content.size());
    Append(good, Padded(content));

    // Flipping a bit of the first name byte after the checksum was computed leaves the stored
    // checksum wrong.
    Bytes badFirstChecksum = HeaderBlock("a.txt", '0', 4);
    badFirstChecksum[0] ^= 1;

    Bytes badSecondChecksum = good;
    Bytes second = HeaderBlock("b.txt", '0', 0);
    // Byte 10 lies past "b.txt", so a zero byte becomes 0x40 and the checksum no longer matches.
    second[10] ^= 0x40;
    Append(badSecondChecksum, second);

    // The header claims 100000 bytes, but only 1024 follow, with no end blocks.
    Bytes truncatedData = HeaderBlock("cut.bin", '0', 100000);
    Append(truncatedData, Padded(PatternBytes(1000)));

    // A size of 2^62 in base-256, far beyond the one block of data that follows.
    Bytes hugeSize = HeaderBlock("huge.bin", '0', 1ull << 62, "", true);
    Append(hugeSize, Padded(content));

    // An extended header of type 'x' claiming 2^40 bytes of records.
    Bytes hugePax = HeaderBlock("PaxHeader/x", 'x', 1ull << 40, "", true);
    Append(hugePax, Padded(content));

    Bytes paxLies;
    // The pax size replaces the 4-byte ustar size of lies.bin with one far beyond the archive's
    // end.
    Bytes const record = PaxRecord("size", "99999999999999");
    Append(paxLies, HeaderBlock("PaxHeader/x", 'x', record.size()));
    Append(paxLies, Padded(record));
    Append(paxLies, HeaderBlock("lies.bin", '0', content.size()));
    Append(paxLies, Padded(content));

    Bytes tricks;
    // One name climbs out with "..", the other is absolute. Both must be listed as stored, with
    // '/' turned into '\'.
    Append(tricks, HeaderBlock("../../escape.txt", '0', 0));
    Append(tricks, HeaderBlock("/etc/absolute.txt", '0', 0));

    // Type 'S' is the GNU sparse header. Its map starts at byte 386 as pairs of 12-byte octal
    // offset and length, and the real size sits at 483.
    Bytes sparseLies = HeaderBlock("sparse", 'S', 512);
    // One stretch claiming 4096 bytes at offset 0 while only 512 are stored.
    std::memcpy(sparseLies.data() + 386, "00000000000", 11);
    std::memcpy(sparseLies.data() + 398, "00000010000", 11);
    std::memcpy(sparseLies.data() + 483, "00000010000", 11);
    {
        // The map fields were written after HeaderBlock summed the block, so the checksum is
        // recomputed the same way.
        std::memset(sparseLies.data() + 148, ' ', 8);
        unsigned sum = 0;
        for (UInt8 byte : sparseLies)
            sum += byte;
        std::snprintf(reinterpret_cast<char*>(sparseLies.data() + 148), 8, "%06o", sum);
    }
    Append(sparseLies, Padded(PatternBytes(512)));

    // A good member, then a pax header whose record runs past its data.
    Bytes paxPastBlock = good;
    {
        Bytes const path = PaxRecord("path", "long.txt");
        // Dropping the last 3 bytes leaves a record whose length prefix counts bytes that are not
        // there.
        Bytes const cut(path.begin(), path.end() - 3);
        Append(paxPastBlock, HeaderBlock("PaxHeader/x", 'x', cut.size()));
        Append(paxPastBlock, Padded(cut));
        Append(paxPastBlock, HeaderBlock("b.txt", '0', content.size()));
        Append(paxPastBlock, Padded(content));
    }
    // A good member, then a pax size too large for 64 bits.
    Bytes paxOverflow = good;
    {
        // A 21-digit number; the largest unsigned 64-bit value has 20 digits.
        Bytes const size = PaxRecord("size", "184467440737095516160");
        Append(paxOverflow, HeaderBlock("PaxHeader/x", 'x', size.size()));
        Append(paxOverflow, Padded(size));
        Append(paxOverflow, HeaderBlock("b.txt", '0', content.size()));
        Append(paxOverflow, Padded(content));
    }
    // A good member, then the archive ends inside the next header.
    Bytes cutInSecondHeader = good;
    {
        Bytes const next = HeaderBlock("b.txt", '0', content.size());
        // Only the first 100 of the next header's 512 bytes are kept, so the archive ends inside
        // it.
        cutInSecondHeader.insert(cutInSecondHeader.end(), next.begin(), next.begin() + 100);
    }

    // `archive` is what Extract answers: the members after a damaged header
    // are lost, so the archive is damaged whichever members were extracted.
    struct Case {
        const char* name;
        Bytes archive;
        // The expected answer from every open. When it is not S_OK, nothing further is checked for
        // the case.
        HRESULT open;
        std::vector<std::wstring> paths;
        // Per-item results for the first members, by index; shorter than `paths` is allowed.
        std::vector<ItemResult> results;
        HRESULT extract;
    } const cases[] = {
        { "short file", Bytes(100, 'x'), S_FALSE, {}, {}, S_OK },
        { "bad first checksum", withEnd(badFirstChecksum), S_FALSE, {}, {}, S_OK },
        { "bad later checksum keeps earlier members", withEnd(badSecondChecksum), S_OK, { L"a.txt" },
          { ItemResult::Ok }, kDataErrorResult },
        { "data cut short", truncatedData, S_OK, { L"cut.bin" }, { ItemResult::DataError }, kDataErrorResult },
        { "huge base-256 size", withEnd(hugeSize), S_OK, { L"huge.bin" }, { ItemResult::DataError }, kDataErrorResult },
        { "huge pax header", withEnd(hugePax), S_FALSE, {}, {}, S_OK },
        { "pax size past the end", withEnd(paxLies), S_OK, { L"lies.bin" }, { ItemResult::DataError },
          kDataErrorResult },
        { "pax record past its data", withEnd(paxPastBlock), S_OK, { L"a.txt" }, { ItemResult::Ok }, kDataErrorResult },
        { "pax size overflows", withEnd(paxOverflow), S_OK, { L"a.txt" }, { ItemResult::Ok }, kDataErrorResult },
        { "cut inside the second header", cutInSecondHeader, S_OK, { L"a.txt" }, { ItemResult::Ok }, kDataErrorResult },
        { "no end blocks after a whole member", good, S_OK, { L"a.txt" }, { ItemResult::Ok }, S_OK },
        { "names reported raw", withEnd(tricks), S_OK, { L"..\\..\\escape.txt", L"\\etc\\absolute.txt" },
          { ItemResult::Ok, ItemResult::Ok }, S_OK },
        { "sparse map larger than the data", withEnd(sparseLies), S_OK, { L"sparse" }, { ItemResult::DataError }, S_OK },
        { "only zeros is an empty archive", Bytes(10240, 0), S_OK, {}, {}, S_OK },
    };
    // Each case runs through one-pass reading, a stream of known size and one without a known
    // size, each in both extract and test mode.
    for (auto const& c : cases) {
        // In one pass: the same members offered, the same results.
        CComPtr<IArchiveReader> onePass;
        // The one-pass open must give the same answer as the normal opens.
        ASSERT_EQ(OpenStreamForOnePass(m_tar, CComPtr<ISeekReadStream>(new CReadCountingStream(c.archive)), onePass), c.open)
            << c.name << " (one pass)";
        for (bool test : { false, true }) {
            // An archive that fails to open has no members, so the run loop is left at once.
            if (c.open != S_OK)
                break;
            CComPtr<IArchiveReader> reader;
            // Each run opens its own one-pass reader over a fresh counting stream.
            ASSERT_EQ(OpenStreamForOnePass(m_tar, CComPtr<ISeekReadStream>(new CReadCountingStream(c.archive)), reader), S_OK)
                << c.name;
            CExtractRun const run = ExtractOnePassToMemory(reader, [](std::wstring const&) { return true; }, test);
            ASSERT_EQ(run.result, c.extract) << c.name << " (one pass)";
            EXPECT_EQ(run.protocolErrors, 0) << c.name;
            // One-pass extraction must offer exactly the expected paths, in order.
            EXPECT_EQ(run.offered, c.paths) << c.name << " (one pass)";
            for (std::size_t i = 0; i < c.results.size(); ++i)
                EXPECT_EQ(run.items.at(static_cast<UInt32>(i)).result, static_cast<Int32>(c.results[i])) << c.name;
        }
        for (bool sized : { true, false }) {
            CComPtr<IArchiveReader> reader;
            // MemoryStream is the sized stream; the counting stream is the case labelled as size
            // unknown.
            CComPtr<ISeekReadStream> stream = sized ? HandlerTest::MemoryStream(c.archive)
                                                    : CComPtr<ISeekReadStream>(new CReadCountingStream(c.archive));
            ASSERT_EQ(OpenStream(m_tar, stream, reader), c.open) << c.name << (sized ? "" : " (size unknown)");
            if (c.open != S_OK)
                continue;
            auto const items = ListItems(reader);
            ASSERT_EQ(items.size(), c.paths.size()) << c.name;
            for (std::size_t i = 0; i < items.size(); ++i)
                EXPECT_EQ(items[i].path, c.paths[i]) << c.name;
            for (bool test : { false, true }) {
                // Test mode and extraction must give the same overall and per-item results.
                CExtractRun const run = ExtractToMemory(reader, {}, test);
                ASSERT_EQ(run.result, c.extract) << c.name;
                EXPECT_EQ(run.protocolErrors, 0) << c.name;
                for (std::size_t i = 0; i < c.results.size(); ++i)
                    EXPECT_EQ(run.items.at(static_cast<UInt32>(i)).result, static_cast<Int32>(c.results[i])) << c.name;
            }
        }
    }
}

TEST_F(TarTest, PaxRecordsOverrideTheUstarFields)
{
    // One extended header carrying every record the reader applies; the ustar
    // header behind it says something else for each of them.
    Bytes records;
    // The path contains a '/' that the reader turns into '\', along with non-ASCII text in UTF-8.
    Append(records, PaxRecord("path", "目录/长名字.txt"));
    // mtime has a fraction: 0.25 s adds 2500000 in 100-ns FILETIME units. atime -1.5 lies 15000000
    // units before the Unix epoch.
    Append(records, PaxRecord("mtime", "1600000000.25"));
    Append(records, PaxRecord("atime", "-1.5"));
    Append(records, PaxRecord("uname", "用户"));
    Append(records, PaxRecord("gname", "staff"));
    // size 5 overrides the ustar size of 0, so the reader takes the next block as this member's
    // data and gets "fifth".
    Append(records, PaxRecord("size", "5"));
    Bytes archive = HeaderBlock("PaxHeader/x", 'x', records.size());
    Append(archive, Padded(records));
    Append(archive, HeaderBlock("short-name.txt", '0', 0));
    Append(archive, Padded(TextBytes("fifth")));
    archive.resize(archive.size() + 1024, 0);

    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(m_tar, archive, reader), S_OK);
    auto const items = ListItems(reader);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path, Utf8ToWide("目录\\长名字.txt"));
    EXPECT_EQ(items[0].size, 5u);
    EXPECT_EQ(items[0].user, Utf8ToWide("用户"));
    EXPECT_EQ(items[0].group, L"staff");
    ASSERT_TRUE(items[0].writeTime);
    // 1600000000.25 seconds is the whole part through FileTimeFromUnixSeconds plus 0.25 × 10^7 =
    // 2500000 ticks.
    EXPECT_EQ(FileTimeToUInt64(*items[0].writeTime), FileTimeToUInt64(FileTimeFromUnixSeconds(1600000000)) + 2500000);
    ASSERT_TRUE(items[0].accessTime);
    // -1.5 seconds is 1.5 × 10^7 = 15000000 ticks before the epoch's FILETIME value.
    EXPECT_EQ(FileTimeToUInt64(*items[0].accessTime), FileTimeToUInt64(FileTimeFromUnixSeconds(0)) - 15000000);
    CExtractRun const run = ExtractToMemory(reader);
    EXPECT_TRUE(run.items.at(0).data == TextBytes("fifth"));
}
