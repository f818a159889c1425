// The read-only Iso, Cpio and Ar handlers: what bsdtar, binutils ar and
// dpkg-deb write lists and extracts byte-exactly (links included), links and
// special files are never more than data, damaged and cut archives are data
// errors, other formats are declined, and no writer is offered.
#include "handlers/formats/FormatTestSupport.h"

#include "core/PropValue.h"
#include "engine/contract/ItemProperty.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/PosixAttributes.h"
#include "handlers/kit/Utf8Text.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct CPeerEntry {
    std::string path; // '/' separators
    bool isFolder { false };
    Bytes data;       // for a link: what it extracts as
    // How WritePeerTree creates the entry on disk. kHardLinkToFirstFile always links to tree[1],
    // which is docs/readme.txt in the nested tree. So the link's expected data repeats that file's
    // text.
    enum { kFile, kHardLinkToFirstFile, kSymbolicLink } kind { kFile };
};

// What the peer tools archive. Formats with folders get a nested tree with a
// Chinese name, a hard link and a symbolic link; ar only holds flat files.
std::vector<CPeerEntry> PeerTree(bool flat)
{
    // The three files come first so the flat and nested trees share them. The 300000-byte member
    // is the one CutArchivesAreDataErrors looks for. Its 37-character name is longer than the 16
    // characters an ar header holds, so each ar writer must use its long-name form.
    std::vector<CPeerEntry> tree = {
        { "readme.txt", false, TextBytes("hello images\n") },
        { "a-member-name-longer-than-sixteen.bin", false, PatternBytes(300000, 3) },
        { "zero.txt", false, {} },
    };
    // Flat trees are for ar, so the listing must then hold exactly these three files and no
    // folder.
    if (flat)
        return tree;
    // Prefix the paths before inserting the folder. Once "docs" sits at the front, tree[1] is
    // "docs/readme.txt", the file the hard link entry points at.
    for (auto& entry : tree)
        entry.path = "docs/" + entry.path;
    tree.insert(tree.begin(), { "docs", true, {} });
    tree.push_back({ "docs/empty", true, {} });
    tree.push_back({ "中文", true, {} });
    tree.push_back({ "中文/文件.txt", false, TextBytes("汉字内容") });
    // Same bytes as docs/readme.txt, because both names are one file on disk; the archive must
    // deliver them for either name.
    tree.push_back({ "docs/hard.txt", false, TextBytes("hello images\n"), CPeerEntry::kHardLinkToFirstFile });
    // The relative target "readme.txt" resolves inside docs. The expected data is the target text
    // itself (10 bytes), not the contents of the file it points at.
    tree.push_back({ "docs/soft", false, TextBytes("readme.txt"), CPeerEntry::kSymbolicLink });
    return tree;
}

// Creates the entries in tree order. This relies on the hard link target tree[1] being written
// before the link, which the ordering in PeerTree gives.
void WritePeerTree(fs::path const& root, std::vector<CPeerEntry> const& tree)
{
    for (auto const& entry : tree) {
        fs::path const path = root / entry.path;
        if (entry.isFolder) {
            fs::create_directories(path);
        } else if (entry.kind == CPeerEntry::kHardLinkToFirstFile) {
            // create_hard_link needs the target to exist already; for "docs/hard.txt" that is
            // root/docs/readme.txt.
            fs::create_hard_link(root / tree[1].path, path);
        } else if (entry.kind == CPeerEntry::kSymbolicLink) {
            // The stored data doubles as the link target text, so "docs/soft" becomes a link to
            // "readme.txt".
            fs::create_symlink(std::string(entry.data.begin(), entry.data.end()), path);
        } else {
            // The parent is made here because flat trees have no folder entries and a file may
            // come before its folder entry.
            fs::create_directories(path.parent_path());
            WriteFileBytes(path, entry.data);
        }
    }
}

// Turns a tree path into the form the reader lists: UTF-8 becomes wide text and '/' becomes '\\'.
// For example "docs/readme.txt" becomes L"docs\\readme.txt".
std::wstring ItemPathOf(std::string const& path)
{
    std::wstring wide = Utf8ToWide(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

// One parameter of ImagePeerTest. name becomes the test name suffix, library is the handler that
// is loaded, and archive is the file the commands leave in the folder.
struct CPeerCase {
    const char* name;
    const char* library;
    const char* archive;
    std::vector<std::vector<std::string>> commands; // run in the folder holding the tree
    bool flat;
    bool withoutSymbolicLinks { false }; // plain iso9660 and Joliet cannot hold them
};

// The nested cases name only "docs" and "中文" so bsdtar recurses into them. The ar cases name the
// three files one by one, since the tree for them is flat.
std::vector<CPeerCase> const kPeerCases = {
    { "iso_rock_ridge_and_joliet", "Iso", "a.iso", { { "bsdtar", "-cf", "a.iso", "--format", "iso9660", "docs", "中文" } }, false },
    { "iso_joliet_only", "Iso", "a.iso",
      { { "bsdtar", "-cf", "a.iso", "--format", "iso9660", "--options", "iso9660:!rockridge", "docs", "中文" } }, false,
      true },
    { "cpio_newc", "Cpio", "a.cpio", { { "bsdtar", "-cf", "a.cpio", "--format", "newc", "docs", "中文" } }, false },
    { "cpio_odc", "Cpio", "a.cpio", { { "bsdtar", "-cf", "a.cpio", "--format", "odc", "docs", "中文" } }, false },
    { "ar_bsdtar_bsd", "Ar", "a.ar",
      { { "bsdtar", "-cf", "a.ar", "--format", "arbsd", "readme.txt", "a-member-name-longer-than-sixteen.bin", "zero.txt" } },
      true },
    { "ar_binutils", "Ar", "a.ar", { { "ar", "rc", "a.ar", "readme.txt", "a-member-name-longer-than-sixteen.bin", "zero.txt" } }, true },
};

// True only if the first word of every command is an available tool; the tests skip instead of
// failing when one is missing.
bool HaveTools(std::vector<std::vector<std::string>> const& commands)
{
    return std::all_of(commands.begin(), commands.end(), [](auto const& command) { return ToolExists(command[0]); });
}

// Makes the tree and the archive of a case in `folder`; the archive's bytes.
Bytes MakePeerArchive(CPeerCase const& c, fs::path const& folder)
{
    // The tree is written into the same folder the commands run in, so their relative paths find
    // it.
    WritePeerTree(folder, PeerTree(c.flat));
    for (auto const& command : c.commands) {
        CToolResult const result = RunTool(command, folder);
        // EXPECT, not ASSERT, because gtest's ASSERT_* macros only work in functions returning
        // void. The caller then rejects an empty archive.
        EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.errors;
    }
    return ReadFileBytes(folder / c.archive);
}

class ImagePeerTest : public ::testing::TestWithParam<CPeerCase> {};

TEST_P(ImagePeerTest, ListsAndExtractsByteExactly)
{
    CPeerCase const& c = GetParam();
    if (!HaveTools(c.commands))
        GTEST_SKIP() << "a peer tool is missing";
    CFormatLibrary const library(c.library);
    ASSERT_TRUE(library.Loaded());
    CTestFolder folder;
    Bytes const archive = MakePeerArchive(c, folder.Path());
    // An empty archive means the tools failed to write it, and every check below would be
    // meaningless.
    ASSERT_FALSE(archive.empty());
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(library, archive, reader), S_OK);

    auto tree = PeerTree(c.flat);
    // The Joliet-only image cannot keep the symbolic link, so it must not be expected in the
    // listing either.
    if (c.withoutSymbolicLinks)
        std::erase_if(tree, [](auto const& entry) { return entry.kind == CPeerEntry::kSymbolicLink; });
    auto const items = ListItems(reader);
    // An exact count: the hard link must be its own item, and nothing beyond the tree may be
    // listed.
    ASSERT_EQ(items.size(), tree.size());
    std::vector<UInt32> fileIndices;
    for (auto const& entry : tree) {
        // FindItem returns -1 when the path is absent, which the next line rejects.
        int const index = FindItem(items, ItemPathOf(entry.path));
        ASSERT_GE(index, 0) << entry.path;
        EXPECT_EQ(items[index].isFolder, entry.isFolder) << entry.path;
        // Links count as files here. The hard link lists the full shared size, and the symbolic
        // link lists the length of its target text.
        EXPECT_EQ(items[index].size, entry.data.size()) << entry.path;
        if (!entry.isFolder)
            fileIndices.push_back(static_cast<UInt32>(index));
    }
    // Sorted so each selection is in ascending index order and back() is the highest-indexed file.
    std::sort(fileIndices.begin(), fileIndices.end());

    // Everything, every second file, and the last file alone: each read finds
    // its data whatever was read before.
    std::vector<std::vector<UInt32>> selections = { {}, {}, { fileIndices.back() } };
    // Takes sorted positions 0, 2, 4 and so on. The nested tree has 6 files (5 without the
    // symbolic link), which gives 3 selected; the flat tree has 3 files, which gives 2.
    for (std::size_t i = 0; i < fileIndices.size(); i += 2)
        selections[1].push_back(fileIndices[i]);
    for (auto const& selection : selections) {
        CExtractRun const run = ExtractToMemory(reader, selection);
        ASSERT_EQ(run.result, S_OK);
        EXPECT_EQ(run.protocolErrors, 0);
        for (auto const& entry : tree) {
            auto const index = static_cast<UInt32>(FindItem(items, ItemPathOf(entry.path)));
            // Only items the run delivered are compared; the count check below catches items that
            // are missing or extra.
            if (!run.items.count(index))
                continue;
            EXPECT_EQ(run.items.at(index).result, static_cast<Int32>(ItemResult::Ok)) << entry.path;
            EXPECT_TRUE(run.items.at(index).data == entry.data) << entry.path;
        }
        // Extracting everything delivers every listed item, folders included; a selection delivers
        // just its own indices.
        std::size_t const expected = selection.empty() ? items.size() : selection.size();
        EXPECT_EQ(run.items.size(), expected);
    }
    // A test pass (third argument true) over all items must also report each item as Ok.
    CExtractRun const tested = ExtractToMemory(reader, {}, true);
    EXPECT_EQ(tested.result, S_OK);
    for (auto const& [index, item] : tested.items)
        EXPECT_EQ(item.result, static_cast<Int32>(ItemResult::Ok)) << index;
}

// Cut inside the data of the big member, or far before it: never a clean result.
TEST_P(ImagePeerTest, CutArchivesAreDataErrors)
{
    CPeerCase const& c = GetParam();
    if (!HaveTools(c.commands))
        GTEST_SKIP() << "a peer tool is missing";
    CFormatLibrary const library(c.library);
    CTestFolder folder;
    Bytes const archive = MakePeerArchive(c, folder.Path());
    Bytes const big = PatternBytes(300000, 3);
    // Finds where the big member's data starts by matching its first 64 bytes. This works because
    // these formats store members unpacked.
    auto const found = std::search(archive.begin(), archive.end(), big.begin(), big.begin() + 64);
    ASSERT_NE(found, archive.end());
    std::size_t const dataStart = static_cast<std::size_t>(found - archive.begin());
    // Three cuts: 100000 bytes into the big member, one byte before its end, and halfway to its
    // start. For example, a dataStart of 4096 gives cuts at 104096, 304095 and 2048.
    for (std::size_t const cut : { dataStart + 100000, dataStart + big.size() - 1, dataStart / 2 }) {
        Bytes const cutArchive(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(cut));
        CComPtr<IArchiveReader> reader;
        HRESULT const opened = OpenBytes(library, cutArchive, reader);
        if (opened == S_FALSE)
            continue; // not even the headers survived: not an archive
        // Apart from declining, the only accepted outcome of opening is success; any failure code
        // fails the test.
        ASSERT_EQ(opened, S_OK) << cut;
        CExtractRun const run = ExtractToMemory(reader, {}, true);
        bool const everyItemOk = std::all_of(run.items.begin(), run.items.end(), [](auto const& item) {
            return item.second.result == static_cast<Int32>(ItemResult::Ok);
        });
        // A cut archive may not pass as whole. Either the overall result is an error or at least
        // one item is not Ok.
        EXPECT_FALSE(run.result == S_OK && everyItemOk) << "cut at " << cut << " of " << archive.size();
        // The damage must come back as a data error, not as any other failure code.
        EXPECT_TRUE(run.result == S_OK || run.result == kDataErrorResult) << cut;
    }
}

// Test names take the case name, for example
// Peers/ImagePeerTest.ListsAndExtractsByteExactly/cpio_newc.
INSTANTIATE_TEST_SUITE_P(Peers, ImagePeerTest, ::testing::ValuesIn(kPeerCases),
                         [](auto const& testInfo) { return std::string(testInfo.param.name); });

TEST(ImageFormats, DescribeThemselvesAsReadOnly)
{
    struct Case {
        const char* library;
        const wchar_t* extensions;
        GUID classId;
        std::string signature;
    } const cases[] = {
        { "Iso", L"iso", MakeFormatClassId(0x10), "" },
        { "Cpio", L"cpio", MakeFormatClassId(0x11), "0707" },
        { "Ar", L"ar deb", MakeFormatClassId(0x12), "!<arch>\n" },
    };
    // Each handler must report its name, extensions, class id and start signature. It must also
    // say it cannot update and refuse every way of getting a writer.
    for (auto const& c : cases) {
        CFormatLibrary const library(c.library);
        ASSERT_TRUE(library.Loaded()) << c.library;
        EXPECT_EQ(library.TextProperty(kHandlerName), Utf8ToWide(c.library));
        EXPECT_EQ(library.TextProperty(kHandlerExtensions), c.extensions);
        EXPECT_TRUE(library.ClassId() == c.classId) << c.library;
        // The signature is compared as raw bytes. Ar's is the "!<arch>\n" magic; Cpio's is the
        // shared prefix of its ASCII magics.
        Bytes const signature = library.BytesProperty(kHandlerStartSignature);
        EXPECT_EQ(std::string(signature.begin(), signature.end()), c.signature) << c.library;
        CPropValue canUpdate;
        ASSERT_EQ(library.Library().GetInfo()(kHandlerCanUpdate, &canUpdate), S_OK);
        // Must be an explicit VT_BOOL false, not a missing value.
        EXPECT_TRUE(canUpdate.vt == VT_BOOL && canUpdate.boolVal == VARIANT_FALSE) << c.library;
        CComPtr<IArchiveWriter> writer;
        // Both paths to a writer are closed: the library refuses to create one, and a reader does
        // not answer the writer interface.
        EXPECT_NE(library.Library().CreateWriter(writer), S_OK) << c.library;
        CComPtr<IArchiveReader> reader = library.CreateReader();
        ASSERT_TRUE(reader) << c.library;
        CComPtr<IArchiveWriter> queried;
        EXPECT_EQ(reader->QueryInterface(IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(queried.Out())),
                  E_NOINTERFACE);
    }
}

using HandlerTest::CpioNewcArchive;
using HandlerTest::CpioNewcMember;

TEST(ImageFormats, LinksAndSpecialFilesExtractAsDataNeverAsLinks)
{
    // Members are built by hand so the hard link group, device and fifo can be described exactly.
    CFormatLibrary const cpio("Cpio");
    // "first", "middle" and "second" share inode 7; as GNU cpio writes them,
    // the data comes with the last link only.
    Bytes const archive = CpioNewcArchive({
        CpioNewcMember("dir", 0040755, 1, 2, ""),
        CpioNewcMember("dir/first", 0100644, 7, 3, ""),
        CpioNewcMember("dir/middle", 0100644, 7, 3, ""),
        CpioNewcMember("dir/soft", 0120777, 8, 1, "../../etc/passwd"),
        CpioNewcMember("dev/null", 0020666, 9, 1, "", 1, 3),
        CpioNewcMember("fifo", 0010644, 10, 1, ""),
        CpioNewcMember("dir/second", 0100644, 7, 3, "shared content"),
        CpioNewcMember("./", 0040755, 11, 2, ""),
    });
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(cpio, archive, reader), S_OK);
    auto const items = ListItems(reader);
    struct Expected {
        std::wstring path;
        std::string data;
        ItemResult result;
    } const expected[] = {
        { L"dir\\first", "shared content", ItemResult::Ok },      // the group's data, stored further on
        { L"dir\\middle", "shared content", ItemResult::Ok },
        { L"dir\\soft", "../../etc/passwd", ItemResult::Ok },     // a symbolic link: its target as text
        { L"dev\\null", "", ItemResult::UnsupportedMethod },      // devices are not made
        { L"fifo", "", ItemResult::UnsupportedMethod },
        { L"dir\\second", "shared content", ItemResult::Ok },
    };
    // "./" names the output folder itself and is no item.
    ASSERT_EQ(items.size(), 7u);
    // "./" is neither listed as "." nor counted: 8 members give 7 items.
    EXPECT_EQ(FindItem(items, L"."), -1);
    // Each item is checked in a full extraction and then selected alone. Alone, "dir/first" must
    // still find its data in "dir/second", stored after it.
    for (bool const alone : { false, true }) {
        for (auto const& e : expected) {
            int const index = FindItem(items, e.path);
            ASSERT_GE(index, 0);
            EXPECT_EQ(items[index].size, e.data.size());
            std::vector<UInt32> selection;
            if (alone)
                selection.push_back(static_cast<UInt32>(index));
            CExtractRun const run = ExtractToMemory(reader, selection);
            ASSERT_EQ(run.result, S_OK);
            // Devices and the fifo give no bytes, while the symbolic link gives its target text as
            // plain data.
            EXPECT_TRUE(run.items.at(static_cast<UInt32>(index)).data == TextBytes(e.data)) << index;
            EXPECT_EQ(run.items.at(static_cast<UInt32>(index)).result, static_cast<Int32>(e.result)) << index;
        }
    }
}

TEST(ImageFormats, DamagedHeadersEndTheListingAndMakeADataError)
{
    CFormatLibrary const cpio("Cpio");
    Bytes const first = CpioNewcMember("first.txt", 0100644, 1, 1, "first");
    Bytes second = CpioNewcMember("second.txt", 0100644, 2, 1, "second");
    second[3] = 'X'; // "070X01": no header
    CComPtr<IArchiveReader> reader;
    // Opening succeeds on the intact first member; the damage only shows when the second header is
    // read.
    ASSERT_EQ(OpenBytes(cpio, CpioNewcArchive({ first, second }), reader), S_OK);
    auto const items = ListItems(reader);
    // The listing stops at the damaged header, so only the first member is an item.
    ASSERT_EQ(items.size(), 1u);
    CExtractRun const run = ExtractToMemory(reader);
    // The overall result reports the damage, while the item read before it still comes out whole.
    EXPECT_EQ(run.result, kDataErrorResult);
    EXPECT_TRUE(run.items.at(0).data == TextBytes("first"));

    // A member whose size runs past the end of the archive.
    Bytes lying = CpioNewcMember("lying.txt", 0100644, 3, 1, "short");
    std::memcpy(lying.data() + 54, "7FFFFFFF", 8); // the file size field
    CComPtr<IArchiveReader> lyingReader;
    HRESULT const opened = OpenBytes(cpio, CpioNewcArchive({ first, lying }), lyingReader);
    // Opening may decline or accept. If it accepts, the run below must not pass clean.
    ASSERT_TRUE(opened == S_OK || opened == S_FALSE);
    if (opened == S_OK) {
        CExtractRun const lyingRun = ExtractToMemory(lyingReader, {}, true);
        bool const clean = lyingRun.result == S_OK
            && std::all_of(lyingRun.items.begin(), lyingRun.items.end(), [](auto const& item) {
                   return item.second.result == static_cast<Int32>(ItemResult::Ok);
               });
        EXPECT_FALSE(clean);
    }
}

TEST(ImageFormats, OtherFormatsAreDeclined)
{
    // 1024 zero bytes carrying "ustar" at offset 257, where the ustar magic of a tar header sits.
    Bytes tar(1024, 0);
    std::memcpy(tar.data() + 257, "ustar", 5);
    std::vector<std::pair<const char*, Bytes>> const inputs = {
        { "empty", {} },
        { "noise", HandlerTest::MakeNoise(70000, 5) },
        { "zeros", Bytes(70000, 0) },
        { "tar", tar },
    };
    // None of the three handlers may claim any of the inputs, empty input included.
    for (const char* name : { "Iso", "Cpio", "Ar" }) {
        CFormatLibrary const library(name);
        for (auto const& [what, bytes] : inputs) {
            CComPtr<IArchiveReader> reader;
            EXPECT_EQ(OpenBytes(library, bytes, reader), S_FALSE) << name << " " << what;
        }
    }
}

// An initramfs-like cpio inside gzip is read through the gzip item's stream,
// which can only go forwards.
TEST(ImageFormats, PackedCpioOpensThroughTheGzipItem)
{
    if (!ToolExists("bsdtar") || !ToolExists("gzip"))
        GTEST_SKIP() << "bsdtar or gzip missing";
    CTestFolder folder;
    auto const tree = PeerTree(false);
    WritePeerTree(folder.Path(), tree);
    // Only docs goes into the cpio, so the hard link and its target are both inside.
    ASSERT_EQ(RunTool({ "bsdtar", "-cf", "a.cpio", "--format", "newc", "docs" }, folder.Path()).exitCode, 0);
    ASSERT_EQ(RunTool({ "gzip", "a.cpio" }, folder.Path()).exitCode, 0);
    CFormatLibrary const gzip("GZip");
    CFormatLibrary const cpio("Cpio");
    CComPtr<IArchiveReader> outer;
    ASSERT_EQ(OpenBytes(gzip, ReadFileBytes(folder / "a.cpio.gz"), outer), S_OK);
    // Item 0 of the gzip archive is the cpio, read as a stream.
    CComPtr<ISeekReadStream> inner = SeekableItemStream(outer, 0);
    ASSERT_TRUE(inner);
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenStream(cpio, inner, reader), S_OK);
    auto const items = ListItems(reader);
    int const big = FindItem(items, L"docs\\a-member-name-longer-than-sixteen.bin");
    int const hard = FindItem(items, L"docs\\hard.txt");
    ASSERT_GE(big, 0);
    ASSERT_GE(hard, 0);
    // Ascending indices. hard.txt shares its data with readme.txt, so the handler must find linked
    // data on a stream it cannot seek back in.
    CExtractRun const run = ExtractToMemory(reader, { static_cast<UInt32>(std::min(big, hard)),
                                                      static_cast<UInt32>(std::max(big, hard)) });
    ASSERT_EQ(run.result, S_OK);
    EXPECT_TRUE(run.items.at(static_cast<UInt32>(big)).data == PatternBytes(300000, 3));
    EXPECT_TRUE(run.items.at(static_cast<UInt32>(hard)).data == TextBytes("hello images\n"));
}

// A Debian package is an ar archive; its members are archives of their own.
TEST(ImageFormats, DebianPackageMembersOpenAsArchives)
{
    if (!ToolExists("dpkg-deb") || !ToolExists("ar"))
        GTEST_SKIP() << "dpkg-deb or ar missing";
    CTestFolder folder;
    fs::path const package = folder / "pkg";
    // A minimal control file with the fields dpkg-deb needs before it will build.
    WriteFileBytes(package / "DEBIAN" / "control",
                   TextBytes("Package: kelbra-sample\nVersion: 1.0\nArchitecture: all\nMaintainer: Test <t@example.org>\n"
                             "Description: sample\n"));
    WriteFileBytes(package / "usr" / "share" / "kelbra-sample" / "hello.txt", TextBytes("hello from the package\n"));
    // -Zgzip makes the data member data.tar.gz, the name checked below and opened with the GZip
    // handler.
    CToolResult const built = RunTool({ "dpkg-deb", "--root-owner-group", "-Zgzip", "--build", "pkg", "sample.deb" },
                                      folder.Path());
    ASSERT_EQ(built.exitCode, 0) << built.errors;

    CFormatLibrary const ar("Ar");
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(ar, ReadFileBytes(folder / "sample.deb"), reader), S_OK);
    auto const items = ListItems(reader);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].path, L"debian-binary");
    // Only the prefix is checked, since the control member's compression is left to dpkg-deb.
    EXPECT_EQ(items[1].path.rfind(L"control.tar.", 0), 0u);
    ASSERT_EQ(items[2].path, L"data.tar.gz");
    CExtractRun const run = ExtractToMemory(reader);
    ASSERT_EQ(run.result, S_OK);
    EXPECT_TRUE(run.items.at(0).data == TextBytes("2.0\n"));
    // "ar p" prints the member to standard output, giving bytes from the peer tool to compare
    // against.
    CToolResult const member = RunTool({ "ar", "p", "sample.deb", "data.tar.gz" }, folder.Path());
    ASSERT_EQ(member.exitCode, 0);
    EXPECT_TRUE(run.items.at(2).data == TextBytes(member.output));

    // The data member opens as gzip, and the tar inside it holds the file.
    CFormatLibrary const gzip("GZip");
    CFormatLibrary const tar("Tar");
    CComPtr<IArchiveReader> packed;
    // The extracted member bytes are opened as gzip, and item 0's stream is then read as tar.
    ASSERT_EQ(OpenBytes(gzip, run.items.at(2).data, packed), S_OK);
    CComPtr<ISeekReadStream> tarStream = SeekableItemStream(packed, 0);
    ASSERT_TRUE(tarStream);
    CComPtr<IArchiveReader> inner;
    ASSERT_EQ(OpenStream(tar, tarStream, inner), S_OK);
    auto const innerItems = ListItems(inner);
    // The path is matched by its end, so any leading part the tar path carries does not matter.
    auto const file = std::find_if(innerItems.begin(), innerItems.end(), [](auto const& item) {
        return item.path.ends_with(L"usr\\share\\kelbra-sample\\hello.txt");
    });
    ASSERT_NE(file, innerItems.end());
    auto const fileIndex = static_cast<UInt32>(file - innerItems.begin());
    CExtractRun const innerRun = ExtractToMemory(inner, { fileIndex });
    ASSERT_EQ(innerRun.result, S_OK);
    EXPECT_TRUE(innerRun.items.at(fileIndex).data == TextBytes("hello from the package\n"));
}

}
