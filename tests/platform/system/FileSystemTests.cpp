// Path operations and folder listings: find patterns without "." and "..",
// copy with progress and cancel, move, folders, links, free space.
#include "platform/system/FileSystemApi.h"
#include "platform/system/FindApi.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/KernelObject.h"

#include "SystemTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Lists the names that a pattern matches, sorted so the host's listing order does not matter.
// error receives the last error, either after FindFirstFile fails or after the loop ends.
std::vector<std::wstring> List(std::wstring const& pattern, DWORD* error = nullptr)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATA data {};
    HANDLE find = FindFirstFile(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        if (error != nullptr)
            *error = GetLastError();
        return names;
    }
    // FindFirstFile has already filled data with the first match, so the loop records a name
    // before asking for the next one.
    do
        names.emplace_back(data.cFileName);
    while (FindNextFile(find, &data));
    // Here the last error is the one that ended the loop, which is ERROR_NO_MORE_FILES on a
    // complete listing.
    if (error != nullptr)
        *error = GetLastError();
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Find, PatternsAndNeverDotEntries)
{
    CTestFolder folder;
    // A name starting with a dot is an ordinary entry for listing, unlike "." and "..".
    for (const char* name : { "a.txt", "B.TXT", "c.zip", "noext", ".hidden" })
        WriteHostFile(folder.HostOf(name), "x");
    mkdir(folder.HostOf("sub").c_str(), 0755);
    struct Case {
        const wchar_t* pattern;
        std::vector<std::wstring> expected;
    } const cases[] = {
        { L"*", { L".hidden", L"B.TXT", L"a.txt", L"c.zip", L"noext", L"sub" } },
        { L"*.*", { L".hidden", L"B.TXT", L"a.txt", L"c.zip", L"noext", L"sub" } }, // every name, dot or not
        { L"*.txt", { L"a.txt" } },                                                 // letters as the names spell them
        { L"*.TXT", { L"B.TXT" } },
        { L"?.zip", { L"c.zip" } },
        { L"a.txt", { L"a.txt" } },                                                 // a literal name
        { L"*x*", { L"a.txt", L"noext" } },
    };
    // Every pattern here ends its listing with ERROR_NO_MORE_FILES after its last name.
    for (auto const& c : cases) {
        DWORD error = 0;
        EXPECT_EQ(List(folder.Device(c.pattern), &error), c.expected) << c.pattern;
        EXPECT_EQ(error, ERROR_NO_MORE_FILES) << c.pattern;
    }
}

TEST(Find, EmptyAndMissingFolders)
{
    CTestFolder folder;
    mkdir(folder.HostOf("empty").c_str(), 0755);
    DWORD error = 0;
    EXPECT_TRUE(List(folder.Device(L"empty\\*"), &error).empty()) << "only . and .. inside: nothing listed";
    // An empty folder matches nothing, and FindFirstFile reports that as ERROR_FILE_NOT_FOUND. A
    // missing folder in the path gives ERROR_PATH_NOT_FOUND instead.
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(List(folder.Device(L"missing\\*"), &error).empty());
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(List(folder.Device(L"missing.txt"), &error).empty());
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(List(folder.Device(L"empty\\.."), &error).empty()) << "dot entries are never found";
}

TEST(Find, EntryDataAndLinks)
{
    CTestFolder folder;
    WriteHostFile(folder.HostOf("five"), "12345");
    mkdir(folder.HostOf("dir").c_str(), 0755);
    ASSERT_EQ(symlink(folder.HostOf("dir").c_str(), folder.HostOf("link").c_str()), 0);
    // dir/loop points back at the test folder, which forms a cycle. dangling points at a name that
    // does not exist.
    ASSERT_EQ(symlink(folder.Host().c_str(), folder.HostOf("dir/loop").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", folder.HostOf("dangling").c_str()), 0);

    WIN32_FIND_DATA data {};
    HANDLE find = FindFirstFile(folder.Device(L"five").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & 0xFFFF, FILE_ATTRIBUTE_NORMAL);
    struct stat info {};
    stat(folder.HostOf("five").c_str(), &info);
    // dwOID carries the host inode number, cut down to a DWORD.
    EXPECT_EQ(data.dwOID, static_cast<DWORD>(info.st_ino));
    // A literal name matches a single entry, so the next call finds nothing.
    EXPECT_FALSE(FindNextFile(find, &data));
    EXPECT_TRUE(CloseHandle(find)) << "CloseHandle works on find handles too";

    find = FindFirstFile(folder.Device(L"link").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes & 0xFFFF, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)
        << "a link to a folder says both, so walkers can stay out";
    FindClose(find);
    find = FindFirstFile(folder.Device(L"dangling").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << "a dangling link is still listed";
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    FindClose(find);

    // Removing a link to a folder removes the link, never what it points to.
    EXPECT_TRUE(RemoveDirectory(folder.Device(L"link").c_str()));
    // The loop inside dir survives, so only the link itself was removed. The loop link is then
    // deleted as a file, and the test folder's contents stay.
    EXPECT_TRUE(HostExists(folder.HostOf("dir/loop")));
    EXPECT_TRUE(DeleteFile(folder.Device(L"dir\\loop").c_str()));
    EXPECT_TRUE(HostExists(folder.HostOf("five")));
}

TEST(Folders, CreateAndRemove)
{
    CTestFolder folder;
    std::wstring const sub = folder.Device(L"sub");
    // Creating the folder twice fails with ERROR_ALREADY_EXISTS. A missing parent gives
    // ERROR_PATH_NOT_FOUND, so only one level is ever made.
    EXPECT_TRUE(CreateDirectory(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectory(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectory(folder.Device(L"a\\b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    WriteHostFile(folder.HostOf("sub/f"), "");
    // A folder that still holds a file is not removed.
    EXPECT_FALSE(RemoveDirectory(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(DeleteFile(sub.c_str())) << "DeleteFile never removes a folder";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // RemoveDirectory on a file fails with ERROR_DIRECTORY.
    EXPECT_FALSE(RemoveDirectory(folder.Device(L"sub\\f").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_TRUE(DeleteFile(folder.Device(L"sub\\f").c_str()));
    EXPECT_TRUE(RemoveDirectory((sub + L"\\").c_str())) << "a final separator is fine";
    EXPECT_FALSE(HostExists(folder.HostOf("sub")));
}

TEST(Folders, ClearingAFoldersAttributesMakesItsContentsRemovable)
{
    CTestFolder folder;
    mkdir(folder.HostOf("locked").c_str(), 0755);
    WriteHostFile(folder.HostOf("locked/f"), "");
    // Mode 0555 removes the owner's write bit, which shows up as FILE_ATTRIBUTE_READONLY on the
    // folder.
    chmod(folder.HostOf("locked").c_str(), 0555);
    std::wstring const locked = folder.Device(L"locked");
    EXPECT_TRUE(GetFileAttributes(locked.c_str()) & FILE_ATTRIBUTE_READONLY);
    // Clearing every attribute gives the owner write access back, so entries inside can be removed
    // again.
    ASSERT_TRUE(SetFileAttributes(locked.c_str(), 0));
    struct stat info {};
    stat(folder.HostOf("locked").c_str(), &info);
    EXPECT_TRUE(info.st_mode & S_IWUSR);
    ASSERT_TRUE(SetFileAttributes(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    stat(folder.HostOf("locked").c_str(), &info);
    EXPECT_TRUE(info.st_mode & S_IWUSR) << "folders ignore the read-only bit";
}

namespace {

// Records every progress report. cancelAfter is the transferred count at which the callback asks
// to cancel, and -1 means never.
struct ProgressLog {
    std::vector<LONGLONG> transferred;
    LONGLONG cancelAfter { -1 };
};

DWORD RecordProgress(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE,
                     HANDLE, void* data)
{
    auto* log = static_cast<ProgressLog*>(data);
    // The total is 3 << 20 bytes, the size of the file that the test copies.
    EXPECT_EQ(total.QuadPart, 3 << 20);
    log->transferred.push_back(done.QuadPart);
    // The callback cancels once done reaches cancelAfter. With cancelAfter 1, the first report at
    // 0 continues, and a later report cancels.
    return log->cancelAfter >= 0 && done.QuadPart >= log->cancelAfter ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

} // namespace

TEST(CopyFile, ProgressAndCancel)
{
    CTestFolder folder;
    std::string big(3 << 20, 'k');
    // A single changed byte in an otherwise uniform file makes any copy that misplaces a block
    // fail the comparison.
    big[12345] = 'x';
    WriteHostFile(folder.HostOf("big"), big);
    chmod(folder.HostOf("big").c_str(), 0750);
    std::wstring const source = folder.Device(L"big");

    ProgressLog log;
    // The flag has no effect on this first call because copy does not exist yet. The second call
    // below depends on it.
    ASSERT_TRUE(CopyFileEx(source.c_str(), folder.Device(L"copy").c_str(), RecordProgress, &log, nullptr,
                           COPY_FILE_FAIL_IF_EXISTS));
    EXPECT_EQ(ReadHostFile(folder.HostOf("copy")), big);
    ASSERT_FALSE(log.transferred.empty());
    EXPECT_EQ(log.transferred.front(), 0) << "called once before the first byte";
    EXPECT_EQ(log.transferred.back(), 3 << 20);
    // Reports never go backwards: they rise from 0 to the full size.
    EXPECT_TRUE(std::is_sorted(log.transferred.begin(), log.transferred.end()));
    struct stat info {};
    stat(folder.HostOf("copy").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0750u) << "permissions are copied";

    EXPECT_FALSE(CopyFileEx(source.c_str(), folder.Device(L"copy").c_str(), nullptr, nullptr, nullptr,
                            COPY_FILE_FAIL_IF_EXISTS));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    ProgressLog cancelling;
    // cancelAfter 1 lets the report at 0 through and cancels at the next one, after data has
    // started to move.
    cancelling.cancelAfter = 1;
    EXPECT_FALSE(CopyFileEx(source.c_str(), folder.Device(L"partial").c_str(), RecordProgress, &cancelling,
                            nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_REQUEST_ABORTED);
    EXPECT_FALSE(HostExists(folder.HostOf("partial"))) << "a cancelled copy leaves nothing behind";

    // A cancel flag that is already TRUE stops the copy before anything stays on disk, with the
    // same error.
    BOOL cancel = TRUE;
    EXPECT_FALSE(CopyFileEx(source.c_str(), folder.Device(L"flag").c_str(), nullptr, nullptr, &cancel, 0));
    EXPECT_EQ(GetLastError(), ERROR_REQUEST_ABORTED);
    EXPECT_FALSE(HostExists(folder.HostOf("flag")));
}

TEST(CopyFile, RefusesToDestroyItsSourceOrAReadOnlyTarget)
{
    CTestFolder folder;
    WriteHostFile(folder.HostOf("f"), "precious");
    WriteHostFile(folder.HostOf("ro"), "old");
    chmod(folder.HostOf("ro").c_str(), 0444);
    ASSERT_EQ(link(folder.HostOf("f").c_str(), folder.HostOf("hard").c_str()), 0);
    struct Case {
        const wchar_t* target;
        DWORD error;
    } const cases[] = {
        { L"f", ERROR_SHARING_VIOLATION },
        { L"hard", ERROR_SHARING_VIOLATION }, // another name of the same file
        { L"ro", ERROR_ACCESS_DENIED },
    };
    // Copying onto the source itself, directly or through a hard link, fails with
    // ERROR_SHARING_VIOLATION. A read-only target fails with ERROR_ACCESS_DENIED. In every case
    // both files keep their contents.
    for (auto const& c : cases) {
        EXPECT_FALSE(CopyFile(folder.Device(L"f").c_str(), folder.Device(c.target).c_str(), FALSE)) << c.target;
        EXPECT_EQ(GetLastError(), c.error) << c.target;
    }
    EXPECT_EQ(ReadHostFile(folder.HostOf("f")), "precious");
    EXPECT_EQ(ReadHostFile(folder.HostOf("ro")), "old");
}

TEST(MoveFile, RenamesWithoutReplacing)
{
    CTestFolder folder;
    WriteHostFile(folder.HostOf("a"), "A");
    WriteHostFile(folder.HostOf("b"), "B");
    // MoveFile without flags never replaces an existing target.
    EXPECT_FALSE(MoveFile(folder.Device(L"a").c_str(), folder.Device(L"b").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadHostFile(folder.HostOf("b")), "B");
    // MOVEFILE_REPLACE_EXISTING lets the rename overwrite b, which then holds A's contents.
    EXPECT_TRUE(MoveFileEx(folder.Device(L"a").c_str(), folder.Device(L"b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadHostFile(folder.HostOf("b")), "A");
    EXPECT_TRUE(MoveFile(folder.Device(L"b").c_str(), folder.Device(L"B").c_str())) << "a change of case";
    EXPECT_FALSE(MoveFile(folder.Device(L"gone").c_str(), folder.Device(L"x").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    mkdir(folder.HostOf("d").c_str(), 0755);
    WriteHostFile(folder.HostOf("d/in"), "");
    EXPECT_TRUE(MoveFile(folder.Device(L"d").c_str(), folder.Device(L"e").c_str())) << "folders move whole";
    EXPECT_TRUE(HostExists(folder.HostOf("e/in")));
}

TEST(MoveFile, AcrossFileSystemsByCopy)
{
    CTestFolder folder;

    // mkdtemp fills in the XXXXXX and creates the folder. If that fails, the test is skipped.
    char shm[] = "/dev/shm/kelbra-move-XXXXXX";
    if (mkdtemp(shm) == nullptr)
        GTEST_SKIP() << "no /dev/shm";
    struct stat a {}, b {};
    stat(folder.Host().c_str(), &a);
    stat(shm, &b);
    // An equal st_dev means both folders are on one file system, where a move would be a plain
    // rename and the copying path would not be exercised.
    if (a.st_dev == b.st_dev) {
        rmdir(shm);
        GTEST_SKIP() << "the test folder and /dev/shm share a file system";
    }
    WriteHostFile(folder.HostOf("f"), "moved");
    std::wstring const target = HostPathToDevicePath(std::string(shm) + "/f");
    // Across file systems, a file move copies the data and then removes the source.
    EXPECT_TRUE(MoveFile(folder.Device(L"f").c_str(), target.c_str()));
    EXPECT_FALSE(HostExists(folder.HostOf("f")));
    EXPECT_EQ(ReadHostFile(std::string(shm) + "/f"), "moved");
    mkdir(folder.HostOf("dir").c_str(), 0755);
    // A folder is not moved across file systems. The call fails with ERROR_NOT_SAME_DEVICE.
    EXPECT_FALSE(MoveFile(folder.Device(L"dir").c_str(), HostPathToDevicePath(std::string(shm) + "/dir").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    // The folder in /dev/shm lies outside the test folder, so the test removes its file and the
    // folder by hand.
    unlink((std::string(shm) + "/f").c_str());
    rmdir(shm);
}

TEST(DiskSpace, ReportsTheFileSystem)
{
    CTestFolder folder;
    ULARGE_INTEGER available {}, total {}, free {};
    ASSERT_TRUE(GetDiskFreeSpaceEx(folder.Device().c_str(), &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    // Available space is at most the free space, and the free space is at most the total.
    EXPECT_LE(available.QuadPart, free.QuadPart);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    // The total and free outputs may be null. For a missing folder, the call fails.
    EXPECT_FALSE(GetDiskFreeSpaceEx(folder.Device(L"missing").c_str(), &available, nullptr, nullptr));
}
