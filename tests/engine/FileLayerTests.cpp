/*
 * Tests the engine's file layer: input and output file streams, path look-up and folder listing,
 * creating and removing folder trees, deleting, moving, attributes, times, full-path folding, and
 * temporary names and folders. Each test builds its files in a fresh CScratchFolder with host
 * calls, hands the engine device paths from Device(), and checks the outcome again through host
 * calls such as stat, ReadHostFile and HostExists. Failures are checked as HRESULTs that wrap
 * system error codes, or through GetLastError after a call that returned false.
 * CTempDirectoryOverride points TMPDIR at the scratch folder so the temporary helpers create their
 * items there.
 */
#include "engine/FileFind.h"
#include "engine/FileSystemHelpers.h"
#include "engine/InFileStream.h"
#include "engine/OutFileStream.h"
#include "engine/TempFolder.h"
#include "platform/base/ComPtr.h"
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/FileApi.h"
#include "platform/system/FileSystemApi.h"
#include "platform/system/TimeApi.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

using EngineTest::CScratchFolder;
using EngineTest::Utf8;

// The stream is returned whatever Open gives, so callers must check result before using it; the
// failure test reads only result and drops the stream.
CComPtr<CInFileStream> OpenIn(CWideString const& path, HRESULT& result)
{
    CComPtr<CInFileStream> stream(new CInFileStream);
    result = stream->Open(path);
    return stream;
}

TEST(InFileStreamTest, ReadsSeeksAndSizes)
{
    CScratchFolder folder;
    folder.MakeFile("data.bin", "0123456789");
    HRESULT result = E_FAIL;
    CComPtr<CInFileStream> stream = OpenIn(folder.Device("data.bin"), result);
    ASSERT_EQ(result, S_OK);

    UInt64 size = 0;
    EXPECT_EQ(stream->GetSize(&size), S_OK);
    EXPECT_EQ(size, 10u);

    char buffer[16] {};
    UInt32 processed = 0;
    EXPECT_EQ(stream->Read(buffer, 4, &processed), S_OK);
    EXPECT_EQ(std::string(buffer, processed), "0123");

    // Each row seeks from where the previous one left off: from 4, CUR+2 is 6; END-3 on the
    // 10-byte file is 7; SET 1 is 1; SET 20 is 20.
    struct {
        Int64 offset;
        UInt32 origin;
        UInt64 position;
    } const seeks[] = {
        { 2, STREAM_SEEK_CUR, 6 },
        { -3, STREAM_SEEK_END, 7 },
        { 1, STREAM_SEEK_SET, 1 },
        { 20, STREAM_SEEK_SET, 20 }, // past the end is allowed; reads then give nothing
    };
    UInt64 position = 0;
    // Fixes the starting point, 4, that the first row's CUR offset adds to.
    ASSERT_EQ(stream->Seek(4, STREAM_SEEK_SET, &position), S_OK);
    for (auto const& seek : seeks) {
        ASSERT_EQ(stream->Seek(seek.offset, seek.origin, &position), S_OK);
        EXPECT_EQ(position, seek.position);
    }
    // Position 20 lies past the 10 bytes, so the read succeeds but moves nothing.
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &processed), S_OK);
    EXPECT_EQ(processed, 0u);
    // Origin 3 is none of SET, CUR or END and is refused; a SET to -1 would give a negative
    // position, which is refused with its own system error.
    EXPECT_EQ(stream->Seek(0, 3, &position), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Seek(-1, STREAM_SEEK_SET, &position), HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK));
}

TEST(InFileStreamTest, AnswersItsStreamInterfacesOnly)
{
    CScratchFolder folder;
    folder.MakeFile("f");
    HRESULT result = E_FAIL;
    CComPtr<CInFileStream> stream = OpenIn(folder.Device("f"), result);
    CComPtr<ISeekReadStream> seekable;
    CComPtr<IStreamSize> sized;
    CComPtr<IWriteStream> writable;
    // The stream is first converted to ISeekReadStream to get an IUnknown to query; the write
    // interface must be refused with E_NOINTERFACE while the other two are given.
    EXPECT_EQ(CComPtr<IUnknown>(static_cast<ISeekReadStream*>(stream.Get())).QueryInterface(seekable), S_OK);
    EXPECT_EQ(CComPtr<IUnknown>(static_cast<ISeekReadStream*>(stream.Get())).QueryInterface(sized), S_OK);
    EXPECT_EQ(CComPtr<IUnknown>(static_cast<ISeekReadStream*>(stream.Get())).QueryInterface(writable), E_NOINTERFACE);
}

TEST(InFileStreamTest, OpenFailuresCarryTheSystemError)
{
    CScratchFolder folder;
    folder.MakeFolder("dir");
    HRESULT result = S_OK;
    // A missing name in an existing folder is FILE_NOT_FOUND, while a missing folder on the way is
    // PATH_NOT_FOUND.
    OpenIn(folder.Device("missing"), result);
    EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    OpenIn(folder.Device("nofolder/x"), result);
    EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}

TEST(FileStreamTest, SingleCallsMoveAtMostTheChunkAndTheLoopsMoveAll)
{
    CScratchFolder folder;
    std::size_t const total = kMaxFileChunk + 1000;
    std::vector<UInt8> data(total);
    for (std::size_t i = 0; i < total; ++i)
        data[i] = static_cast<UInt8>(i * 7 + (i >> 13));

    CComPtr<COutFileStream> out(new COutFileStream);
    ASSERT_EQ(out->Create(folder.Device("big"), FileCreateMode::CreateNew), S_OK);
    UInt32 processed = 0;
    // One Write of the whole buffer moves just kMaxFileChunk bytes, leaving the last 1000 for
    // WriteStreamFully's loop.
    ASSERT_EQ(out->Write(data.data(), static_cast<UInt32>(total), &processed), S_OK);
    EXPECT_EQ(processed, kMaxFileChunk);
    ASSERT_EQ(WriteStreamFully(out, data.data() + processed, static_cast<UInt32>(total - processed)), S_OK);
    ASSERT_EQ(out->Close(), S_OK);

    HRESULT result = E_FAIL;
    CComPtr<CInFileStream> in = OpenIn(folder.Device("big"), result);
    ASSERT_EQ(result, S_OK);
    std::vector<UInt8> back(total);
    ASSERT_EQ(in->Read(back.data(), static_cast<UInt32>(total), &processed), S_OK);
    EXPECT_EQ(processed, kMaxFileChunk);
    UInt32 rest = 0;
    // Asked for the whole size, more than the 1000 bytes left, ReadStreamFully still succeeds and
    // reports only what the file held.
    ASSERT_EQ(ReadStreamFully(in, back.data() + processed, static_cast<UInt32>(total), &rest), S_OK);
    EXPECT_EQ(rest, total - processed); // stops at the end, short of the size asked
    EXPECT_EQ(back, data);
}

TEST(OutFileStreamTest, CreateModes)
{
    CScratchFolder folder;
    folder.MakeFile("old", "old contents");
    CWideString const path = folder.Device("old");

    CComPtr<COutFileStream> stream(new COutFileStream);
    // The same stream object goes through several Create and Close rounds; CreateNew refuses a
    // name that already exists.
    EXPECT_EQ(stream->Create(path, FileCreateMode::CreateNew), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));

    ASSERT_EQ(stream->Create(path, FileCreateMode::OpenOrCreate), S_OK);
    UInt64 position = 0;
    // OpenOrCreate keeps the contents: "NEW" written at offset 4 covers "con", giving "old
    // NEWtents".
    ASSERT_EQ(stream->Seek(4, STREAM_SEEK_SET, &position), S_OK);
    UInt32 processed = 0;
    ASSERT_EQ(stream->Write("NEW", 3, &processed), S_OK);
    ASSERT_EQ(stream->Close(), S_OK);
    EXPECT_EQ(ReadHostFile(folder.HostOf("old")), "old NEWtents");

    ASSERT_EQ(stream->Create(folder.Device("fresh"), FileCreateMode::OpenOrCreate), S_OK);
    ASSERT_EQ(stream->Close(), S_OK);
    EXPECT_TRUE(HostExists(folder.HostOf("fresh")));

    // Overwrite drops the old contents, so only the one byte written afterwards remains.
    ASSERT_EQ(stream->Create(path, FileCreateMode::Overwrite), S_OK);
    ASSERT_EQ(stream->Write("x", 1, &processed), S_OK);
    ASSERT_EQ(stream->Close(), S_OK);
    EXPECT_EQ(ReadHostFile(folder.HostOf("old")), "x");
}

TEST(OutFileStreamTest, SetSizeCutsAndComesBack)
{
    CScratchFolder folder;
    CComPtr<COutFileStream> stream(new COutFileStream);
    ASSERT_EQ(stream->Create(folder.Device("f"), FileCreateMode::CreateNew), S_OK);
    UInt32 processed = 0;
    ASSERT_EQ(stream->Write("0123456789", 10, &processed), S_OK);
    // Cutting to 4 leaves the position at 10, past the new end, while the end itself is now 4;
    // growing to 6 then adds two zero bytes.
    ASSERT_EQ(stream->SetSize(4), S_OK);
    UInt64 position = 0;
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position, 10u); // the position from before
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position, 4u);
    ASSERT_EQ(stream->SetSize(6), S_OK); // growing fills with zeros
    ASSERT_EQ(stream->Close(), S_OK);
    EXPECT_EQ(ReadHostFile(folder.HostOf("f")), std::string("0123\0\0", 6));
}

TEST(OutFileStreamTest, SetsTimesAndLetsOthersRead)
{
    CScratchFolder folder;
    CComPtr<COutFileStream> stream(new COutFileStream);
    ASSERT_EQ(stream->Create(folder.Device("f"), FileCreateMode::CreateNew), S_OK);

    // Others may read while it is written (a reader that lets writers in).
    HANDLE const reader = CreateFile(folder.Device("f").Ptr(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);

    // The FILETIME is the Unix epoch in file-time ticks plus 1234567890 seconds of ticks, so stat
    // must read back exactly 1234567890 seconds as the write time.
    FILETIME const written = UInt64ToFileTime(kFileTimeUnixEpoch + 1234567890ull * kFileTimeTicksPerSecond);
    ASSERT_EQ(stream->SetTimes(nullptr, nullptr, &written), S_OK);
    ASSERT_EQ(stream->Close(), S_OK);
    struct stat info {};
    ASSERT_EQ(stat(folder.HostOf("f").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1234567890);
}

TEST(FindFileTest, LooksPathsUp)
{
    CScratchFolder folder;
    folder.MakeFile("one.txt", "12345");
    folder.MakeFolder("dir");
    CFileFindInfo info;
    // An exact name fills in name, size and folder flag; the object id is compared with the inode
    // cut down to a DWORD.
    ASSERT_TRUE(FindFile(folder.Device("one.txt"), info));
    EXPECT_EQ(info.m_name, CWideString(L"one.txt"));
    EXPECT_EQ(info.m_size, 5u);
    EXPECT_FALSE(info.IsFolder());
    struct stat status {};
    ASSERT_EQ(stat(folder.HostOf("one.txt").c_str(), &status), 0);
    EXPECT_EQ(info.m_objectId, static_cast<DWORD>(status.st_ino));

    // The wildcard "d*" matches only "dir", since "one.txt" starts with another letter.
    ASSERT_TRUE(FindFile(folder.Device("d*"), info));
    EXPECT_EQ(info.m_name, CWideString(L"dir"));
    EXPECT_TRUE(info.IsFolder());
    EXPECT_TRUE(FolderExists(folder.Device("dir")));
    EXPECT_FALSE(FolderExists(folder.Device("one.txt")));

    // A file used as a folder is PATH_NOT_FOUND like a missing folder; "." and ".." as the last
    // part, and a wildcard that matches nothing, are FILE_NOT_FOUND; FileExists must agree with
    // each miss.
    struct {
        const char* relative;
        DWORD error;
    } const missing[] = {
        { "none.txt", ERROR_FILE_NOT_FOUND },
        { "nofolder/none.txt", ERROR_PATH_NOT_FOUND },
        { "one.txt/inside", ERROR_PATH_NOT_FOUND },
        { "dir/.", ERROR_FILE_NOT_FOUND },
        { "dir/..", ERROR_FILE_NOT_FOUND },
        { "z*", ERROR_FILE_NOT_FOUND },
    };
    for (auto const& row : missing) {
        EXPECT_FALSE(FindFile(folder.Device(row.relative), info)) << row.relative;
        EXPECT_EQ(GetLastError(), row.error) << row.relative;
        EXPECT_FALSE(FileExists(folder.Device(row.relative))) << row.relative;
    }
}

TEST(FolderEnumeratorTest, ListsEntriesWithoutDots)
{
    CScratchFolder folder;
    folder.MakeFile("a");
    folder.MakeFile("b.txt");
    folder.MakeFolder("c");
    folder.MakeFolder("empty");

    // Error() tells an empty listing from a failed one: it is 0 after the last entry and for an
    // empty folder, and holds PATH_NOT_FOUND when the folder is missing.
    CFolderEnumerator all(folder.Device("*"));
    std::set<std::string> names;
    CFileFindInfo info;
    while (all.Next(info))
        names.insert(Utf8(info.m_name));
    EXPECT_EQ(all.Error(), 0u);
    EXPECT_EQ(names, (std::set<std::string> { "a", "b.txt", "c", "empty" }));

    CFolderEnumerator nothing(folder.Device("empty/*"));
    EXPECT_FALSE(nothing.Next(info));
    EXPECT_EQ(nothing.Error(), 0u); // an empty folder is no error

    CFolderEnumerator missing(folder.Device("gone/*"));
    EXPECT_FALSE(missing.Next(info));
    EXPECT_EQ(missing.Error(), ERROR_PATH_NOT_FOUND);
}

TEST(CreateFolderChainTest, CreatesWhatIsMissing)
{
    CScratchFolder folder;
    EXPECT_TRUE(CreateFolderChain(folder.Device("a/b/c")));
    EXPECT_TRUE(FolderExists(folder.Device("a/b/c")));
    // An existing chain, a trailing separator, and '/' mixed with '\' are all accepted; the bare
    // root succeeds while an empty path fails.
    EXPECT_TRUE(CreateFolderChain(folder.Device("a/b/c/"))); // exists, trailing separator
    EXPECT_TRUE(CreateFolderChain(folder.Device() + L"\\a/x\\y/")); // both separators
    EXPECT_TRUE(FolderExists(folder.Device("a/x/y")));
    EXPECT_TRUE(CreateFolderChain(L"\\")); // the device root exists already
    EXPECT_FALSE(CreateFolderChain(L""));

    folder.MakeFile("file");
    // An existing file at the end fails with ALREADY_EXISTS; a file midway fails before any level
    // beneath it is made.
    EXPECT_FALSE(CreateFolderChain(folder.Device("file")));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateFolderChain(folder.Device("file/sub/deeper")));
    EXPECT_FALSE(HostExists(folder.HostOf("file/sub")));

    // A chain of many levels is created level by level, not by recursion.
    CWideString deep = folder.Device();
    for (int i = 0; i < 300; ++i)
        deep += L"\\d";
    EXPECT_TRUE(CreateFolderChain(deep));
    EXPECT_TRUE(FolderExists(deep));
}

TEST(DeleteFileAlwaysTest, RemovesReadOnlyFilesAndOnlyTheLinkOfALink)
{
    CScratchFolder folder;
    folder.MakeFile("ro");
    ASSERT_EQ(chmod(folder.HostOf("ro").c_str(), 0444), 0);
    EXPECT_FALSE(DeleteFile(folder.Device("ro").Ptr())); // the platform refuses read-only files
    EXPECT_TRUE(DeleteFileAlways(folder.Device("ro")));
    EXPECT_FALSE(HostExists(folder.HostOf("ro")));

    folder.MakeFile("target");
    ASSERT_EQ(chmod(folder.HostOf("target").c_str(), 0444), 0);
    ASSERT_EQ(symlink(folder.HostOf("target").c_str(), folder.HostOf("link").c_str()), 0);
    // Only the link's own name is removed; stat on the target must still succeed afterwards.
    EXPECT_TRUE(DeleteFileAlways(folder.Device("link")));
    EXPECT_FALSE(HostExists(folder.HostOf("link")));
    struct stat info {};
    ASSERT_EQ(stat(folder.HostOf("target").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u); // the target was not made writable

    EXPECT_FALSE(DeleteFileAlways(folder.Device("missing")));
}

TEST(RemoveFolderTreeTest, RemovesEverythingBelow)
{
    CScratchFolder folder;
    // The tree mixes nested files, a read-only file and an empty folder; a second call on the
    // removed path must return false.
    folder.MakeFile("tree/a");
    folder.MakeFile("tree/sub/deeper/b");
    folder.MakeFile("tree/sub/ro");
    folder.MakeFolder("tree/empty");
    ASSERT_EQ(chmod(folder.HostOf("tree/sub/ro").c_str(), 0444), 0);
    EXPECT_TRUE(RemoveFolderTree(folder.Device("tree")));
    EXPECT_FALSE(HostExists(folder.HostOf("tree")));
    EXPECT_FALSE(RemoveFolderTree(folder.Device("tree")));
}

TEST(RemoveFolderTreeTest, NeverReachesThroughLinks)
{
    CScratchFolder folder;
    folder.MakeFile("outside/keep.txt");
    folder.MakeFile("tree/a");
    // One link points at a folder outside the tree, one at a file outside; removal must delete the
    // links without following them, leaving outside/keep.txt.
    ASSERT_EQ(symlink(folder.HostOf("outside").c_str(), folder.HostOf("tree/to-outside").c_str()), 0);
    ASSERT_EQ(symlink(folder.HostOf("outside/keep.txt").c_str(), folder.HostOf("tree/file-link").c_str()), 0);
    EXPECT_TRUE(RemoveFolderTree(folder.Device("tree")));
    EXPECT_FALSE(HostExists(folder.HostOf("tree")));
    EXPECT_TRUE(HostExists(folder.HostOf("outside/keep.txt")));

    // The path itself a link: the link goes, not what it points to.
    ASSERT_EQ(symlink(folder.HostOf("outside").c_str(), folder.HostOf("alias").c_str()), 0);
    EXPECT_TRUE(RemoveFolderTree(folder.Device("alias")));
    EXPECT_FALSE(HostExists(folder.HostOf("alias")));
    EXPECT_TRUE(HostExists(folder.HostOf("outside/keep.txt")));
}

TEST(RemoveFolderTreeTest, AFileHeldOpenStopsItAndTheFolderStays)
{
    CScratchFolder folder;
    folder.MakeFile("tree/locked");
    // Opened with share mode 0, so no other opener is let in: removal stops with SHARING_VIOLATION
    // and leaves the file, then succeeds once the handle is closed.
    HANDLE const file = CreateFile(folder.Device("tree/locked").Ptr(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(RemoveFolderTree(folder.Device("tree")));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(HostExists(folder.HostOf("tree/locked")));
    CloseHandle(file);
    EXPECT_TRUE(RemoveFolderTree(folder.Device("tree")));
}

TEST(RemoveFolderTreeTest, RemovesFoldersTheOwnerMayNotWrite)
{
    // Runs in a child as an unprivileged user, for whom the 0555 folders truly lack write rights;
    // the child exits 0 only if the call reports success and the tree is gone.
    int const result = RunUnprivileged([&] {
        // Built by the unprivileged user, so that the permissions bind it.
        CScratchFolder own;
        own.MakeFile("tree/inner/f");
        chmod(own.HostOf("tree/inner").c_str(), 0555);
        chmod(own.HostOf("tree").c_str(), 0555);
        bool const removed = RemoveFolderTree(own.Device("tree"));
        return removed && !HostExists(own.HostOf("tree")) ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

TEST(FullPathTest, FoldsDotsAndFindsTheName)
{
    CWideString full;
    int nameStart = 0;
    // ".." cancels "a" and "." drops out, giving "\b\c.txt", where the name starts at index 3,
    // right after "\b\".
    ASSERT_TRUE(GetFullPath(L"\\a\\..\\b\\.\\c.txt", full, nameStart));
    EXPECT_EQ(full, CWideString(L"\\b\\c.txt"));
    EXPECT_EQ(full.Mid(nameStart), CWideString(L"c.txt"));
    CWideString folder;
    CWideString name;
    // '/' counts as a separator too, and the folder part keeps its trailing '\'.
    ASSERT_TRUE(GetFullPathFolderAndName(L"\\x/y\\z", folder, name));
    EXPECT_EQ(folder, CWideString(L"\\x\\y\\"));
    EXPECT_EQ(name, CWideString(L"z"));
}

TEST(MoveAndAttributesTest, OneCallEach)
{
    CScratchFolder folder;
    folder.MakeFile("from", "data");
    folder.MakeFolder("dir");
    // Moves into another folder under a new name; a second move onto the taken name must fail
    // rather than replace it.
    EXPECT_TRUE(MoveItem(folder.Device("from"), folder.Device("dir/to")));
    EXPECT_EQ(ReadHostFile(folder.HostOf("dir/to")), "data");
    folder.MakeFile("other");
    EXPECT_FALSE(MoveItem(folder.Device("other"), folder.Device("dir/to"))); // never replaces
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // READONLY makes DeleteFile fail; NORMAL clears it, so the same delete then succeeds.
    EXPECT_TRUE(SetItemAttributes(folder.Device("dir/to"), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(DeleteFile(folder.Device("dir/to").Ptr()));
    EXPECT_TRUE(SetItemAttributes(folder.Device("dir/to"), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFile(folder.Device("dir/to").Ptr()));

    FILETIME const written = UInt64ToFileTime(kFileTimeUnixEpoch + 1000000000ull * kFileTimeTicksPerSecond);
    // Only the folder's write time is given, read back through stat as 1000000000 seconds.
    EXPECT_TRUE(SetFolderTimes(folder.Device("dir"), nullptr, nullptr, &written));
    struct stat info {};
    ASSERT_EQ(stat(folder.HostOf("dir").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);

    EXPECT_TRUE(RemoveFolder(folder.Device("dir")));
    // The folder is gone after the first call, so the second one fails.
    EXPECT_FALSE(RemoveFolder(folder.Device("dir")));
}

// Points the system temporary folder at a scratch folder for one test.
class CTempDirectoryOverride {
public:
    // Saves any current TMPDIR before replacing it, so the destructor can put it back.
    explicit CTempDirectoryOverride(std::string const& host)
    {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        setenv("TMPDIR", host.c_str(), 1);
    }
    ~CTempDirectoryOverride()
    {
        // An empty saved value counts as unset, so the variable is removed rather than set to
        // empty.
        if (m_old.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_old.c_str(), 1);
    }

private:
    // Empty when TMPDIR was not set before the override.
    std::string m_old;
};

TEST(TempNamesTest, TempFilesAreCreatedWithUniqueNames)
{
    CScratchFolder folder;
    CTempDirectoryOverride tempOverride(folder.Host());
    CWideString temp;
    ASSERT_TRUE(GetSystemTempFolder(temp));
    // The temp folder comes back as the scratch folder's device path with a trailing separator.
    EXPECT_EQ(temp, folder.Device() + L"\\");

    CWideString first;
    CWideString second;
    ASSERT_TRUE(MakeTempFileName(L"klbX", first));
    ASSERT_TRUE(MakeTempFileName(L"klbX", second));
    EXPECT_NE(first, second);
    // The prefix "klbX" is cut to "klb", so each name starts with the temp folder followed by
    // those three characters.
    EXPECT_EQ(first.Left(temp.Length() + 3), temp + L"klb"); // up to three prefix characters
    // The name is taken by creating the file, so it exists already.
    EXPECT_TRUE(FileExists(first));
    EXPECT_TRUE(FileExists(second));
}

TEST(TempNamesTest, TempFoldersGoWithTheirContents)
{
    CScratchFolder folder;
    CTempDirectoryOverride tempOverride(folder.Host());
    CWideString path;
    {
        // The inner scope ends before the final check, so temp's destruction is what removes the
        // folder along with the inner folder and file made in it.
        CTempFolder temp;
        ASSERT_TRUE(temp.Create(L"klB"));
        path = temp.Path();
        EXPECT_EQ(path.Left(folder.Device().Length() + 4), folder.Device() + L"\\klB");
        EXPECT_TRUE(FolderExists(path));
        CTempFolder other;
        ASSERT_TRUE(other.Create(L"klB"));
        EXPECT_NE(other.Path(), path);
        ASSERT_TRUE(CreateFolderChain(path + L"\\inner"));
        // Declared after temp, this stream is released first when the scope closes, before temp
        // removes the folder.
        CComPtr<COutFileStream> stream(new COutFileStream);
        ASSERT_EQ(stream->Create(path + L"\\inner\\f", FileCreateMode::CreateNew), S_OK);
    }
    EXPECT_FALSE(FileExists(path));
}

}
