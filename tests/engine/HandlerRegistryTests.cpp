/*
 * Tests finding format handler libraries, the cache of their answers, default item names, the
 * plugin list, and per-extension plugin preferences kept in the registry. CFakeProgramFolder
 * copies chosen libraries from the build's fake handlers folder into a scratch program folder, so
 * that LoadFormatListFrom and LoadPluginListFrom see a known set, while two tests read the build's
 * real folders through LoadFormatList and LoadPluginList. Tests that touch the registry or the
 * cache first set up a CRegistryOverride on a scratch folder. The cache is checked both end to end
 * through repeated loads and directly through FormatCacheText and FormatsFromCacheText.
 */
#include "engine/FormatList.h"
#include "engine/FormatListCache.h"
#include "engine/PluginList.h"
#include "engine/contract/HandlerEntry.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/Module.h"
#include "platform/system/Registry.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/RegistryOverride.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

using EngineTest::CScratchFolder;
using EngineTest::Utf8;
using EngineTest::Wide;

// Class ids the fake libraries report, one per index: FakeGood answers FakeClassId(1), and the
// folder plugin FakeClassId(11) with FakeOptionsClassId(11) for its options class.
constexpr GUID FakeClassId(UInt8 index) { return MakeSystemInterfaceId(0x7E, 0x01, index); }
constexpr GUID FakeOptionsClassId(UInt8 index) { return MakeSystemInterfaceId(0x7E, 0x02, index); }

// A program folder of our own: the chosen stand-in libraries copied into its
// Cores folder (never into the build's real one).
class CFakeProgramFolder {
public:
    explicit CFakeProgramFolder(std::vector<std::string> const& cores, std::string const& folderPlugin = {})
    {
        // Cores is made even for an empty list; each library keeps its base name plus ".so", and
        // the folder plugin goes to the program root under the library name the plugin test
        // expects.
        m_folder.MakeFolder("Cores");
        for (std::string const& name : cores)
            Copy(name, "Cores/" + name + ".so");
        if (!folderPlugin.empty())
            Copy(folderPlugin, "KelbraServer.so");
    }

    CScratchFolder const& Folder() const { return m_folder; }
    // Both end in a separator, since the loaders append file names directly: FakeGood's library
    // path is Cores() + "FakeGood.so".
    CWideString Program() const { return m_folder.Device() + L"\\"; }
    CWideString Cores() const { return m_folder.Device() + L"\\Cores\\"; }

    // File names of Cores in the order the host lists them.
    std::vector<std::string> ListingOrder() const
    {
        std::vector<std::string> names;
        // readdir gives the host's unsorted order, the same one the loader meets; "." and ".." are
        // skipped.
        DIR* dir = opendir(m_folder.HostOf("Cores").c_str());
        while (dirent* entry = readdir(dir)) {
            std::string const name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
        return names;
    }

private:
    void Copy(std::string const& library, std::string const& to)
    {
        // With default options copy_file throws if the target exists, so a library may be named
        // only once per folder.
        std::filesystem::copy_file(std::string(KELBRA_FAKE_HANDLERS_DIR) + "/" + library + ".so", m_folder.HostOf(to));
    }

    CScratchFolder m_folder;
};

TEST(FormatListTest, ReadsTheBuildsHandlerLibraries)
{
    CObjectList<CFormatInfo> formats;
    // Reads the build's own Cores folder, so the table lists the formats its handler libraries
    // must give.
    LoadFormatList(formats);
    struct {
        const wchar_t* name;
        UInt8 classIndex;
        const wchar_t* defaultExtension;
        bool canUpdate;
    } const expected[] = {
        { L"Zip", 0x01, L"zip", true },   { L"Tar", 0x02, L"tar", true },  { L"GZip", 0x03, L"gz", true },
        { L"BZip2", 0x04, L"bz2", true }, { L"7z", 0x05, L"7z", true },    { L"Split", 0x06, L"001", false },
        { L"Iso", 0x10, L"iso", false },  { L"Cpio", 0x11, L"cpio", false }, { L"Ar", 0x12, L"ar", false },
        { L"Xz", 0x07, L"xz", true },     { L"Zstd", 0x08, L"zst", true },
    };
    for (auto const& row : expected) {
        int const index = FindFormatByName(formats, row.name);
        ASSERT_GE(index, 0) << Utf8(row.name);
        CFormatInfo const& format = formats[index];
        EXPECT_EQ(format.m_classId, MakeFormatClassId(row.classIndex)) << Utf8(row.name);
        EXPECT_EQ(format.DefaultExtension(), CWideString(row.defaultExtension));
        EXPECT_EQ(format.m_canUpdate, row.canUpdate) << Utf8(row.name);
        // Each library is named after its format: "Zip" lives in CoresFolder() + "Zip.so".
        EXPECT_EQ(format.m_libraryPath, CoresFolder() + row.name + L".so");
    }
    // Names are found without case; the unpacked extensions come in order.
    int const gzip = FindFormatByName(formats, L"gzip");
    ASSERT_GE(gzip, 0);
    ASSERT_EQ(formats[gzip].m_extensions.Count(), 4);
    EXPECT_EQ(formats[gzip].m_extensions[2].m_extension, CWideString(L"tgz"));
    EXPECT_EQ(formats[gzip].m_extensions[2].m_unpackedExtension, CWideString(L".tar"));
    EXPECT_TRUE(formats[gzip].m_extensions[0].m_unpackedExtension.IsEmpty()); // "*"
    EXPECT_EQ(FindFormatByName(formats, L"NoSuchFormat"), -1);
}

TEST(FormatListTest, LeavesOutLibrariesThatAnswerWrongly)
{
    // Four of these libraries give a format; the others, plus a text file and a folder whose name
    // ends in ".so", must add nothing.
    CFakeProgramFolder program({ "FakeGood", "FakeMinimal", "FakeNoUpdate", "FakeEmptyExtensions", "FakeNameFails",
                                 "FakeNameNotText", "FakeShortClassId", "FakeNoExtensions", "FakeBadUnpacked",
                                 "FakeNoEntry", "FakePluginA" });
    program.Folder().MakeFile("Cores/readme.txt", "not a library");
    program.Folder().MakeFolder("Cores/FakeFolder.so");
    CObjectList<CFormatInfo> formats;
    LoadFormatListFrom(program.Cores(), formats);

    std::vector<std::string> names;
    for (CFormatInfo const& format : formats)
        names.push_back(Utf8(format.m_name));
    // Directory order, unsorted: the good ones in the order the host lists them.
    std::vector<std::string> expected;
    std::map<std::string, std::string> const good { { "FakeGood.so", "FakeFormat" },
                                                    { "FakeMinimal.so", "FakeMinimal" },
                                                    { "FakeNoUpdate.so", "FakeNoUpdate" },
                                                    { "FakeEmptyExtensions.so", "FakeEmpty" } };
    // The expected list follows the host's own listing, keeping only the four files that load,
    // mapped from file name to format name.
    for (std::string const& file : program.ListingOrder()) {
        if (good.count(file))
            expected.push_back(good.at(file));
    }
    EXPECT_EQ(names, expected);

    int const fullIndex = FindFormatByName(formats, L"fakeformat");
    int const minimalIndex = FindFormatByName(formats, L"FakeMinimal");
    int const noUpdateIndex = FindFormatByName(formats, L"FakeNoUpdate");
    int const emptyIndex = FindFormatByName(formats, L"FakeEmpty");
    ASSERT_TRUE(fullIndex >= 0 && minimalIndex >= 0 && noUpdateIndex >= 0 && emptyIndex >= 0);
    CFormatInfo const& full = formats[fullIndex];
    EXPECT_EQ(full.m_libraryPath, program.Cores() + L"FakeGood.so");
    EXPECT_EQ(full.m_classId, FakeClassId(1));
    ASSERT_EQ(full.m_extensions.Count(), 2); // "fk  fkz": a run of spaces gives no empty word
    EXPECT_EQ(full.m_extensions[0].m_extension, CWideString(L"fk"));
    EXPECT_TRUE(full.m_extensions[0].m_unpackedExtension.IsEmpty());
    EXPECT_EQ(full.m_extensions[1].m_extension, CWideString(L"fkz"));
    EXPECT_EQ(full.m_extensions[1].m_unpackedExtension, CWideString(L".fk"));
    EXPECT_TRUE(full.m_canUpdate);
    EXPECT_TRUE(full.m_keepsName);
    EXPECT_TRUE(full.m_associate);
    ASSERT_EQ(full.m_startSignature.Count(), 4);
    EXPECT_EQ(full.m_startSignature[0], 'F');
    EXPECT_EQ(full.m_startSignature[2], 0); // raw bytes, zeros included
    EXPECT_EQ(full.m_startSignature[3], 1);

    // Optional properties that fail leave the defaults.
    CFormatInfo const& minimal = formats[minimalIndex];
    EXPECT_FALSE(minimal.m_canUpdate);
    EXPECT_FALSE(minimal.m_associate);
    EXPECT_TRUE(minimal.m_startSignature.IsEmpty());
    // Keeps-name is asked only of a format that can update.
    EXPECT_FALSE(formats[noUpdateIndex].m_keepsName);
    // No extensions: an empty default extension.
    EXPECT_TRUE(formats[emptyIndex].DefaultExtension().IsEmpty());
}

TEST(FormatListTest, NoCoresFolderGivesAnEmptyList)
{
    CScratchFolder folder;
    CObjectList<CFormatInfo> formats;
    // The stale entry shows that the list is cleared even when the Cores folder is missing.
    formats.AddNew().m_name = L"stale";
    LoadFormatListFrom(folder.Device() + L"\\Cores\\", formats);
    EXPECT_TRUE(formats.IsEmpty());
}

// Sorted, so lists from different loads compare regardless of order.
std::vector<std::string> FormatNames(CObjectList<CFormatInfo> const& formats)
{
    std::vector<std::string> names;
    for (CFormatInfo const& format : formats)
        names.push_back(Utf8(format.m_name));
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadHostFile(std::string const& path)
{
    // Reads the whole file as raw bytes into one string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(std::string const& path, std::string const& text)
{
    // Truncates and writes the text as raw bytes, replacing whatever the file held.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(FormatListCacheTest, ServesTheListUntilTheFolderChanges)
{
    CScratchFolder config;
    CRegistryOverride registry(config.Host());
    // FakeNoEntry and readme.txt add nothing, so two formats load, and this first load writes the
    // cache file.
    CFakeProgramFolder program({ "FakeGood", "FakeMinimal", "FakeNoEntry" });
    program.Folder().MakeFile("Cores/readme.txt", "not a library");
    CObjectList<CFormatInfo> formats;
    LoadFormatListFrom(program.Cores(), formats);
    std::vector<std::string> const loaded = FormatNames(formats);
    EXPECT_EQ(loaded, (std::vector<std::string> { "FakeFormat", "FakeMinimal" }));
    std::string const cachePath = FormatCacheHostPath();
    std::string const cache = ReadHostFile(cachePath);
    ASSERT_NE(cache.find("FakeMinimal"), std::string::npos);

    // A list read back from the cache equals the loaded one in every field.
    CObjectList<CFormatInfo> again;
    LoadFormatListFrom(program.Cores(), again);
    ASSERT_EQ(again.Count(), formats.Count());
    for (int i = 0; i < formats.Count(); ++i) {
        CFormatInfo const& a = formats[i];
        CFormatInfo const& b = again[i];
        EXPECT_EQ(a.m_name, b.m_name);
        EXPECT_EQ(a.m_libraryPath, b.m_libraryPath);
        EXPECT_EQ(a.m_classId, b.m_classId);
        ASSERT_EQ(a.m_extensions.Count(), b.m_extensions.Count());
        for (int e = 0; e < a.m_extensions.Count(); ++e) {
            EXPECT_EQ(a.m_extensions[e].m_extension, b.m_extensions[e].m_extension);
            EXPECT_EQ(a.m_extensions[e].m_unpackedExtension, b.m_extensions[e].m_unpackedExtension);
        }
        ASSERT_EQ(a.m_startSignature.Count(), b.m_startSignature.Count());
        for (int k = 0; k < a.m_startSignature.Count(); ++k)
            EXPECT_EQ(a.m_startSignature[k], b.m_startSignature[k]);
        EXPECT_EQ(a.m_canUpdate, b.m_canUpdate);
        EXPECT_EQ(a.m_keepsName, b.m_keepsName);
        EXPECT_EQ(a.m_associate, b.m_associate);
    }

    // While the folder is unchanged the libraries are not asked again: a
    // name changed in the cache comes back as it stands there.
    std::string edited = cache;
    // The 13 characters are "\tFakeMinimal\t": tab, 11 letters, tab; the tabs make the match the
    // whole name field.
    edited.replace(edited.find("\tFakeMinimal\t"), 13, "\tFakeEdited\t");
    WriteHostFile(cachePath, edited);
    LoadFormatListFrom(program.Cores(), again);
    EXPECT_EQ(FormatNames(again), (std::vector<std::string> { "FakeEdited", "FakeFormat" }));

    // Any change of the folder's files loads the libraries again.
    std::filesystem::path const minimal = program.Folder().HostOf("Cores/FakeMinimal.so");
    // Moving one library's write time back 5 seconds changes its stamp, so the cache no longer
    // matches and the libraries' own names return.
    std::filesystem::last_write_time(minimal, std::filesystem::last_write_time(minimal) - std::chrono::seconds(5));
    LoadFormatListFrom(program.Cores(), again);
    EXPECT_EQ(FormatNames(again), loaded);

    // Dropping the last 4 bytes leaves a cache that is refused, so the libraries are loaded again.
    WriteHostFile(cachePath, edited.substr(0, edited.size() - 4)); // cut off before its last line
    LoadFormatListFrom(program.Cores(), again);
    EXPECT_EQ(FormatNames(again), loaded);

    WriteHostFile(cachePath, edited);
    // The edited cache is put back but one library removed: the file set differs, so the list is
    // rebuilt and the cache written anew.
    std::filesystem::remove(program.Folder().HostOf("Cores/FakeMinimal.so"));
    LoadFormatListFrom(program.Cores(), again);
    EXPECT_EQ(FormatNames(again), (std::vector<std::string> { "FakeFormat" }));
    // Written anew, for its owner only.
    EXPECT_EQ(ReadHostFile(cachePath).find("FakeMinimal"), std::string::npos);
    // The rewritten cache may be read and written only by its owner.
    EXPECT_EQ(std::filesystem::status(cachePath).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(FormatListCacheTest, TakesTheTextOnlyForTheSameFilesOfTheSameFolder)
{
    std::vector<CCachedLibrary> libraries(2);
    // A stamp holds the file name, the size and two times; the second entry is a non-format file,
    // which is stamped but gives no format.
    libraries[0].m_stamp = { L"Zip.so", 4096, 1000, 900 };
    libraries[0].m_isFormat = true;
    CFormatInfo& zip = libraries[0].m_format;
    zip.m_name = L"Zip";
    zip.m_classId = MakeFormatClassId(1);
    zip.m_extensions.AddNew().m_extension = L"zip";
    CFormatExtension& jar = zip.m_extensions.AddNew();
    jar.m_extension = L"jar";
    jar.m_unpackedExtension = L".x";
    for (UInt8 const byte : { 0x50, 0x4B, 0x00, 0xFF })
        zip.m_startSignature.Add(byte);
    zip.m_canUpdate = true;
    zip.m_associate = true;
    libraries[1].m_stamp = { L"notes.txt", 10, 2000, 2000 };
    CWideString const folder = L"\\opt\\kelbra\\Cores\\";
    // Text built for one folder and file set; read back with the same folder and stamps it gives
    // the single format, with folder plus file name as its library path.
    std::string const text = FormatCacheText(folder, libraries);
    ASSERT_FALSE(text.empty());
    std::vector<CLibraryStamp> const stamps { libraries[0].m_stamp, libraries[1].m_stamp };

    CObjectList<CFormatInfo> formats;
    ASSERT_TRUE(FormatsFromCacheText(text, folder, stamps, formats));
    ASSERT_EQ(formats.Count(), 1);
    EXPECT_EQ(formats[0].m_libraryPath, folder + L"Zip.so");
    EXPECT_EQ(formats[0].m_classId, MakeFormatClassId(1));
    ASSERT_EQ(formats[0].m_extensions.Count(), 2);
    EXPECT_EQ(formats[0].m_extensions[1].m_unpackedExtension, CWideString(L".x"));
    EXPECT_TRUE(formats[0].m_extensions[0].m_unpackedExtension.IsEmpty());
    ASSERT_EQ(formats[0].m_startSignature.Count(), 4);
    EXPECT_EQ(formats[0].m_startSignature[3], 0xFF);
    EXPECT_TRUE(formats[0].m_canUpdate);
    EXPECT_FALSE(formats[0].m_keepsName);
    EXPECT_TRUE(formats[0].m_associate);

    // Copies the stamps with one field of one entry changed by the given lambda.
    auto changed = [&stamps](int index, auto change) {
        std::vector<CLibraryStamp> copy = stamps;
        change(copy[static_cast<std::size_t>(index)]);
        return copy;
    };
    std::string badFlags = text;
    // Puts a letter among the digits of the "\t101\n" line.
    badFlags.replace(badFlags.find("\t101\n"), 5, "\t1x1\n");
    // In the broken class id row, the offset 7 skips "\t+\tZip\t" (tab, plus, tab, Zip, tab) and
    // overwrites the next two characters with "zz".
    struct {
        const char* what;
        std::string text;
        CWideString folder;
        std::vector<CLibraryStamp> stamps;
    } const refused[] = {
        { "another folder", text, L"\\opt\\other\\Cores\\", stamps },
        { "another size", text, folder, changed(0, [](CLibraryStamp& s) { s.m_size += 1; }) },
        { "another write time", text, folder, changed(1, [](CLibraryStamp& s) { s.m_writeTime += 1; }) },
        { "another creation time", text, folder, changed(0, [](CLibraryStamp& s) { s.m_creationTime = 0; }) },
        { "another name", text, folder, changed(1, [](CLibraryStamp& s) { s.m_name = L"Tar.so"; }) },
        { "a file more", text, folder, { stamps[0], stamps[1], { L"7z.so", 1, 1, 1 } } },
        { "a file less", text, folder, { stamps[0] } },
        { "cut short", text.substr(0, text.size() - 1), folder, stamps },
        { "text after the end", text + "lib\n", folder, stamps },
        { "another version", "kelbra-formats 2" + text.substr(16), folder, stamps },
        { "a broken class id", std::string(text).replace(text.find("\t+\tZip\t") + 7, 2, "zz"), folder, stamps },
        { "empty", "", folder, stamps },
        { "a flag that is no digit", badFlags, folder, stamps },
    };
    // Every row must be refused, and a refusal must leave the list empty, which the stale entry
    // added before each call shows.
    for (auto const& row : refused) {
        formats.AddNew().m_name = L"stale";
        EXPECT_FALSE(FormatsFromCacheText(row.text, row.folder, row.stamps, formats)) << row.what;
        EXPECT_TRUE(formats.IsEmpty()) << row.what;
    }

    // Names that would break the lines are not cached at all.
    std::vector<CCachedLibrary> unwritable = libraries;
    // A tab in a file name or a ':' in an extension makes FormatCacheText return empty text, so
    // nothing is cached.
    unwritable[1].m_stamp.m_name = L"bad\tname.so";
    EXPECT_TRUE(FormatCacheText(folder, unwritable).empty());
    unwritable = libraries;
    unwritable[0].m_format.m_extensions[0].m_extension = L"a:b";
    EXPECT_TRUE(FormatCacheText(folder, unwritable).empty());
}

TEST(MakeDefaultItemNameTest, NamesTheContent)
{
    struct {
        const wchar_t* archive;
        const wchar_t* extension;
        const wchar_t* unpacked;
        const wchar_t* item;
    } const cases[] = {
        { L"data.tgz", L"tgz", L".tar", L"data.tar" },
        { L"data.gz", L"gz", L"", L"data" },
        { L"DATA.GZ", L"gz", L"", L"DATA" },          // the extension compares without case
        { L"data.bin", L"gz", L"", L"data" },         // another extension: up to the last dot
        { L"data.tar.bz2", L"bz2", L"", L"data.tar" },
        { L"a.b.tgz", L"tar", L".tar", L"a.b.tar" },
        { L"noext", L"gz", L".x", L"[Content]" },
        { L".gz", L"gz", L"", L"[Content]" },         // the dot is the first character
        { L"x.gz", L"gz", L".tar", L"x.tar" },
    };
    // The matching extension is cut off and the unpacked one added: "data.tgz" gives "data" +
    // ".tar"; with another extension the name is cut at its last dot; with no dot past the first
    // character the name is "[Content]".
    for (auto const& row : cases) {
        CFormatExtension extension;
        extension.m_extension = row.extension;
        extension.m_unpackedExtension = row.unpacked;
        EXPECT_EQ(MakeDefaultItemName(row.archive, extension), CWideString(row.item)) << Utf8(row.archive);
    }
}

TEST(PluginListTest, TheFolderPluginComesFirstAndFormatsAreLeftOut)
{
    CFakeProgramFolder program({ "FakePluginB", "FakePluginC", "FakePluginTyped", "FakePluginBadOptions", "FakeGood" },
                               "FakePluginA");
    CObjectList<CPluginInfo> plugins;
    // The folder plugin, read from the program root, comes first with its options class; the Cores
    // plugins follow and are compared as a set, FakeGood and FakePluginBadOptions giving no
    // plugin.
    LoadPluginListFrom(program.Program(), plugins);
    ASSERT_EQ(plugins.Count(), 4);
    EXPECT_EQ(plugins[0].m_name, CWideString(L"PluginA"));
    EXPECT_EQ(plugins[0].m_libraryPath, program.Program() + kFolderPluginLibraryName);
    EXPECT_EQ(plugins[0].m_classId, FakeClassId(11));
    EXPECT_TRUE(plugins[0].m_hasOptionsClass);
    EXPECT_EQ(plugins[0].m_optionsClassId, FakeOptionsClassId(11));
    std::set<std::string> rest;
    for (int i = 1; i < plugins.Count(); ++i) {
        rest.insert(Utf8(plugins[i].m_name));
        EXPECT_FALSE(plugins[i].m_hasOptionsClass);
        EXPECT_EQ(plugins[i].m_type, plugins[i].m_name == L"PluginTyped" ? 1u : 0u);
    }
    EXPECT_EQ(rest, (std::set<std::string> { "PluginB", "PluginC", "PluginTyped" }));

    // Keeps only plugins of type 0, here dropping PluginTyped and leaving three.
    KeepFolderFormatPlugins(plugins);
    ASSERT_EQ(plugins.Count(), 3);
    for (CPluginInfo const& plugin : plugins)
        EXPECT_EQ(plugin.m_type, 0u);
}

TEST(PluginListTest, TheBuildsFormatHandlersAreNoPlugins)
{
    CObjectList<CPluginInfo> plugins;
    // Over the build's real folders, no plugin may come from a Cores folder, where the format
    // handlers live.
    LoadPluginList(plugins);
    for (CPluginInfo const& plugin : plugins)
        EXPECT_EQ(plugin.m_libraryPath.Find(L"\\Cores\\"), -1) << Utf8(plugin.m_libraryPath);
}

void WriteAssociation(CWideString const& extension, const wchar_t* value)
{
    HKEY key = nullptr;
    // Creates the key for the extension; with a null value the key is left without the preference
    // value.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, PluginAssociationKey(extension).Ptr(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value != nullptr) {
        // Size in bytes with the terminator, two per character: "PluginB PluginA" has 15
        // characters, so 32 bytes are written.
        DWORD const bytes = static_cast<DWORD>((CWideString::TextLength(value) + 1) * 2);
        ASSERT_EQ(RegSetValueEx(key, kPluginAssociationValue, 0, REG_SZ, reinterpret_cast<BYTE const*>(value), bytes),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

TEST(PluginAssociationTest, ReadsThePreferredNames)
{
    CScratchFolder folder;
    CRegistryOverride registry(folder.Host());
    CWideStringList names;
    names.Add(L"stale");
    // With no key the call returns false and the stale name is removed.
    EXPECT_FALSE(ReadPluginAssociation(L"zip", names));
    EXPECT_TRUE(names.IsEmpty());

    // Runs of spaces separate the names without giving empty ones, and the stored order is kept,
    // PluginC first.
    WriteAssociation(L"zip", L"  PluginC   PluginA ");
    WriteAssociation(L"tar", nullptr);
    ASSERT_TRUE(ReadPluginAssociation(L"zip", names));
    EXPECT_EQ(EngineTest::ToSet(names), (std::set<std::string> { "PluginA", "PluginC" }));
    ASSERT_EQ(names.Count(), 2);
    EXPECT_EQ(names[0], CWideString(L"PluginC"));
    EXPECT_TRUE(ReadPluginAssociation(L"tar", names)); // the key without a value
    EXPECT_TRUE(names.IsEmpty());
    EXPECT_EQ(PluginAssociationKey(L"zip"), CWideString(L"Software\\Kelbra\\3.0\\MainView\\Associations\\zip"));
}

TEST(PluginAssociationTest, PreferredPluginsMoveToTheFront)
{
    CScratchFolder folder;
    CRegistryOverride registry(folder.Host());
    // Matching ignores case, so "pluginc" finds PluginC; "Missing" matches no plugin and is passed
    // over.
    WriteAssociation(L"zip", L"pluginc PluginA Missing");
    CFakeProgramFolder program({ "FakePluginB", "FakePluginC" }, "FakePluginA");
    CObjectList<CPluginInfo> plugins;
    LoadPluginListFrom(program.Program(), plugins);
    // Added by hand, a plugin the names do not mention, which must keep its place at the back.
    plugins.AddNew().m_name = L"PluginD";
    CWideStringList names;
    ASSERT_TRUE(ReadPluginAssociation(L"zip", names));
    ApplyPluginPreference(plugins, names);
    std::vector<std::string> order;
    for (CPluginInfo const& plugin : plugins)
        order.push_back(Utf8(plugin.m_name));
    // The first preferred name first; the others keep their order behind.
    EXPECT_EQ(order, (std::vector<std::string> { "PluginC", "PluginA", "PluginB", "PluginD" }));
}

TEST(PluginAssociationTest, ReadsFromManyThreadsAtOnce)
{
    CScratchFolder folder;
    CRegistryOverride registry(folder.Host());
    WriteAssociation(L"7z", L"PluginB PluginA");
    std::vector<std::thread> threads;
    // One slot per thread, so each thread counts only its own failures and no counter is shared.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 50; ++i) {
                CWideStringList names;
                // Each read must succeed with both names and PluginB first, as written.
                if (!ReadPluginAssociation(L"7z", names) || names.Count() != 2 || names[0] != L"PluginB")
                    ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}
