// File handles: dispositions, seeking, sizes, end of file, times, sharing and
// the read-only rules.
#include "platform/system/DevicePath.h"
#include "platform/system/FileApi.h"
#include "platform/system/FileSystemApi.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"

#include "SystemTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens with a normal attribute and read sharing by default. Access and sharing can both be
// overridden by the tests that check them.
HANDLE Open(std::wstring const& path, DWORD disposition, DWORD access = GENERIC_READ | GENERIC_WRITE,
            DWORD share = FILE_SHARE_READ)
{
    return CreateFile(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

TEST(FileApi, EveryCreateDisposition)
{
    // There is one row per disposition and per prior existence of the file. The last error is
    // checked on success too, because CREATE_ALWAYS and OPEN_ALWAYS report ERROR_ALREADY_EXISTS
    // when they find a file.
    struct Case {
        DWORD disposition;
        bool fileExists;
        bool opens;
        DWORD lastError;      // after the call
        std::string contents; // afterwards; the old contents are "old"
    } const cases[] = {
        { CREATE_NEW, false, true, ERROR_SUCCESS, "" },
        { CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old" },
        { CREATE_ALWAYS, false, true, ERROR_SUCCESS, "" },
        { CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "" },
        { OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "" },
        { OPEN_EXISTING, true, true, ERROR_SUCCESS, "old" },
        { OPEN_ALWAYS, false, true, ERROR_SUCCESS, "" },
        { OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old" },
        { TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "" },
        { TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, "" },
    };
    for (auto const& c : cases) {
        // Each case gets a fresh folder, so no case sees the file left by another.
        CTestFolder folder;
        if (c.fileExists)
            WriteHostFile(folder.HostOf("f"), "old");
        // A marker value shows that success also writes the last error: ERROR_SUCCESS must replace
        // 12345.
        SetLastError(12345);
        HANDLE file = Open(folder.Device(L"f"), c.disposition);
        DWORD const error = GetLastError();
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.disposition << " exists=" << c.fileExists;
        EXPECT_EQ(error, c.lastError) << c.disposition << " exists=" << c.fileExists;
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(file));
        }
        // The file exists afterwards exactly when the call opened or created it, or when it was
        // there before.
        EXPECT_EQ(HostExists(folder.HostOf("f")), c.opens || c.fileExists);
        if (HostExists(folder.HostOf("f"))) {
            EXPECT_EQ(ReadHostFile(folder.HostOf("f")), c.contents) << c.disposition << " exists=" << c.fileExists;
        }
    }
}

TEST(FileApi, MissingFolderIsPathNotFound)
{
    CTestFolder folder;
    // OPEN_ALWAYS may create the file but never the folder above it, so a missing folder gives
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(Open(folder.Device(L"no\\f"), OPEN_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Open(folder.Device(L"f"), TRUNCATE_EXISTING, GENERIC_READ), INVALID_HANDLE_VALUE)
        << "truncating needs write access";
    // The missing file would give ERROR_FILE_NOT_FOUND. Getting ERROR_INVALID_PARAMETER instead
    // shows that the access check comes before the file is looked up.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(FileApi, ReadWriteSeekAndSize)
{
    CTestFolder folder;
    HANDLE file = Open(folder.Device(L"data"), CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &written, nullptr));
    EXPECT_EQ(written, 10u);

    // Each row seeks from where the previous row left the pointer, so the order matters. 3 from
    // the start gives 3, 2 more gives 5, and 1 back from the end of the 10 bytes gives 9.
    struct Case {
        LONGLONG distance;
        DWORD method;
        LONGLONG expected; // -1: refused
        DWORD error;
    } const cases[] = {
        { 3, FILE_BEGIN, 3, 0 },
        { 2, FILE_CURRENT, 5, 0 },
        { -1, FILE_END, 9, 0 },
        { -20, FILE_CURRENT, -1, ERROR_NEGATIVE_SEEK },
        { 0, 3, -1, ERROR_INVALID_PARAMETER }, // no such origin
        { 5LL << 32, FILE_BEGIN, 5LL << 32, 0 }, // past 4 GiB: positions are 64-bit
    };
    LARGE_INTEGER position {};
    // Rewinds after the write, which left the pointer at 10.
    SetFilePointerEx(file, LARGE_INTEGER { .QuadPart = 0 }, nullptr, FILE_BEGIN);
    for (auto const& c : cases) {
        LARGE_INTEGER distance {};
        distance.QuadPart = c.distance;
        // From 9, moving back 20 would land at -11, so that row fails with ERROR_NEGATIVE_SEEK.
        // Origin 3 is none of the known methods.
        BOOL const ok = SetFilePointerEx(file, distance, &position, c.method);
        if (c.expected < 0) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(GetLastError(), c.error);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(position.QuadPart, c.expected);
        }
    }
    // The 32-bit form with its high half.
    LONG high = 1;
    // With high set to 1, the target is 1 * 2^32 + 7. The return value is the low half, and high
    // still holds 1 afterwards.
    EXPECT_EQ(SetFilePointer(file, 7, &high, FILE_BEGIN), 7u);
    EXPECT_EQ(high, 1);
    // Without a high half, the distance is a plain 32-bit offset, so the pointer goes to 4.
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    char buffer[16] = {};
    DWORD read = 0;
    // Asking for 16 bytes from position 4 of a 10-byte file reads only 6 bytes, and the call still
    // succeeds.
    ASSERT_TRUE(ReadFile(file, buffer, 16, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "456789") << "a short read at the end is success";
    // At the end of the file a read succeeds with zero bytes read, which is how the end is
    // detected.
    ASSERT_TRUE(ReadFile(file, buffer, 16, &read, nullptr));
    EXPECT_EQ(read, 0u);

    // Cutting at the position and growing past the end.
    SetFilePointer(file, 6, nullptr, FILE_BEGIN);
    // SetEndOfFile cuts the file at the pointer, 6, dropping the bytes at positions 6 to 9.
    ASSERT_TRUE(SetEndOfFile(file));
    // sizeHigh starts nonzero to show that GetFileSize overwrites it with the high half of the
    // size, which is 0 here.
    DWORD sizeHigh = 7;
    EXPECT_EQ(GetFileSize(file, &sizeHigh), 6u);
    EXPECT_EQ(sizeHigh, 0u);
    SetFilePointer(file, 100, nullptr, FILE_BEGIN);
    // Setting the end past the data grows the file to 100 bytes.
    ASSERT_TRUE(SetEndOfFile(file));
    LARGE_INTEGER size {};
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 100);
    CloseHandle(file);
    // Only the first 6 bytes are compared. The contents of the grown part are not checked.
    EXPECT_EQ(ReadHostFile(folder.HostOf("data")).substr(0, 6), "012345");
}

TEST(FileApi, AccessIsChecked)
{
    CTestFolder folder;
    WriteHostFile(folder.HostOf("f"), "abc");
    HANDLE reader = Open(folder.Device(L"f"), OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // A handle opened for reading only refuses writing and truncation, with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(WriteFile(reader, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(SetEndOfFile(reader));
    CloseHandle(reader);
    // After the first close, a second close fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(reader)) << "a closed handle is gone";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    char byte;
    DWORD read;
    EXPECT_FALSE(ReadFile(reader, &byte, 1, &read, nullptr)) << "handle values are never reused";
}

TEST(FileApi, ShareModesBetweenHandles)
{
    CTestFolder folder;
    WriteHostFile(folder.HostOf("f"), "abc");
    std::wstring const path = folder.Device(L"f");
    // The writer holds the file and shares reading only.
    HANDLE writer = Open(path, OPEN_EXISTING, GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    struct Case {
        DWORD access;
        DWORD share;
        bool opens;
    } const cases[] = {
        { GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true },
        { GENERIC_READ, FILE_SHARE_READ, false }, // would deny the writer that is already there
        { GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false }, // the writer shares reading only
    };
    // A new open succeeds only when its own sharing admits the writer that is already there, and
    // the writer's sharing admits the new access. Otherwise it fails with ERROR_SHARING_VIOLATION.
    for (auto const& c : cases) {
        HANDLE other = Open(path, OPEN_EXISTING, c.access, c.share);
        EXPECT_EQ(other != INVALID_HANDLE_VALUE, c.opens) << c.access << "/" << c.share;
        if (other != INVALID_HANDLE_VALUE) {
            CloseHandle(other);
        } else {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        }
    }
    // Deleting needs delete sharing from every open handle, and the writer gave none.
    EXPECT_FALSE(DeleteFile(path.c_str())) << "held without delete sharing";
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(writer);
    EXPECT_TRUE(DeleteFile(path.c_str()));
}

TEST(FileApi, ReadOnlyFilesBehaveLikeThePlatform)
{
    CTestFolder folder;
    WriteHostFile(folder.HostOf("ro"), "keep");
    std::wstring const path = folder.Device(L"ro");
    // Setting FILE_ATTRIBUTE_READONLY must clear every write bit of the mode carried in the
    // attributes, which the mask 0222 checks.
    ASSERT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_READONLY));
    DWORD const attributes = GetFileAttributes(path.c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(PosixModeOfAttributes(attributes) & 0222, 0u);

    // While the flag is set, both opening for write and deleting fail with ERROR_ACCESS_DENIED,
    // and the file stays where it is.
    EXPECT_EQ(Open(path, OPEN_EXISTING, GENERIC_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFile(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(HostExists(folder.HostOf("ro")));

    // FILE_ATTRIBUTE_NORMAL clears the flag, and after that the file can be deleted.
    ASSERT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(GetFileAttributes(path.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(DeleteFile(path.c_str()));
    EXPECT_FALSE(HostExists(folder.HostOf("ro")));
}

TEST(FileApi, AttributesFromTheHostMode)
{
    CTestFolder folder;
    // Attributes are derived from the host: a leading dot gives hidden, a folder gives directory,
    // and an executable file is still plain normal in the low bits.
    WriteHostFile(folder.HostOf("plain"), "");
    WriteHostFile(folder.HostOf(".dot"), "");
    WriteHostFile(folder.HostOf("tool"), "");
    chmod(folder.HostOf("tool").c_str(), 0755);
    mkdir(folder.HostOf("sub").c_str(), 0755);
    struct Case {
        const wchar_t* name;
        DWORD lowBits;
    } const cases[] = {
        { L"plain", FILE_ATTRIBUTE_NORMAL },
        { L".dot", FILE_ATTRIBUTE_HIDDEN },
        { L"tool", FILE_ATTRIBUTE_NORMAL },
        { L"sub", FILE_ATTRIBUTE_DIRECTORY },
    };
    for (auto const& c : cases)
        EXPECT_EQ(GetFileAttributes(folder.Device(c.name).c_str()) & 0xFFFF, c.lowBits) << c.name;
    EXPECT_EQ(PosixModeOfAttributes(GetFileAttributes(folder.Device(L"tool").c_str())), S_IFREG | 0755u)
        << "permission bits ride in the high half";
    // Applying POSIX bits through the attributes restores an executable file.
    ASSERT_TRUE(SetFileAttributes(folder.Device(L"plain").c_str(), (S_IFREG | 0700u) << 16));
    struct stat info {};
    stat(folder.HostOf("plain").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A missing file gives INVALID_FILE_ATTRIBUTES together with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetFileAttributes(folder.Device(L"missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Changing the attributes of a link must never change the file it points to:
// extraction sets attributes by name after writing, and a file swapped for a
// link meanwhile would otherwise hand its mode to any file of the user.
TEST(FileApi, AttributeChangeOnALinkLeavesItsTargetAlone)
{
    CTestFolder folder;
    WriteHostFile(folder.HostOf("target"), "secret");
    chmod(folder.HostOf("target").c_str(), 0600);
    ASSERT_EQ(symlink(folder.HostOf("target").c_str(), folder.HostOf("link").c_str()), 0);
    // Both forms of attribute change, a full mode and the read-only flag, report success on the
    // link. Yet the target must keep its 0600.
    EXPECT_TRUE(SetFileAttributes(folder.Device(L"link").c_str(), (S_IFREG | 0777u) << 16));
    EXPECT_TRUE(SetFileAttributes(folder.Device(L"link").c_str(), FILE_ATTRIBUTE_READONLY));
    struct stat info {};
    ASSERT_EQ(stat(folder.HostOf("target").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(FileApi, FileTimesRoundTripIn100NanosecondUnits)
{
    CTestFolder folder;
    HANDLE file = Open(folder.Device(L"t"), CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // 2009-03-05 14:07:09.1234567 UTC.
    FILETIME const when = UInt64ToFileTime(128807356291234567ull);
    // Only the last-write time is set. The null pointers leave the creation and access times
    // alone.
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &when));
    FILETIME written {}, accessed {};
    ASSERT_TRUE(GetFileTime(file, nullptr, &accessed, &written));
    // The value round-trips exactly, so its 100 ns digits survive storage.
    EXPECT_EQ(FileTimeToUInt64(written), FileTimeToUInt64(when));
    FILETIME const zero {};
    ASSERT_TRUE(SetFileTime(file, nullptr, &zero, &zero)) << "zero means unchanged";
    ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    // The time written earlier is still in place after the call with zero times.
    EXPECT_EQ(FileTimeToUInt64(written), FileTimeToUInt64(when));
    CloseHandle(file);

    // A folder opens for its times only with backup semantics.
    std::wstring const self = folder.Device();
    EXPECT_EQ(CreateFile(self.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE dir = CreateFile(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(dir, INVALID_HANDLE_VALUE);
    // A time set through the folder handle is visible afterwards by name, through
    // GetFileAttributesEx.
    EXPECT_TRUE(SetFileTime(dir, nullptr, nullptr, &when));
    CloseHandle(dir);
    WIN32_FILE_ATTRIBUTE_DATA data {};
    ASSERT_TRUE(GetFileAttributesEx(self.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(FileTimeToUInt64(data.ftLastWriteTime), FileTimeToUInt64(when));
}

TEST(FileApi, DeleteOnClose)
{
    CTestFolder folder;
    // The file is opened with share mode 0 and FILE_FLAG_DELETE_ON_CLOSE. It exists on disk while
    // open and disappears when its only handle closes.
    HANDLE file = CreateFile(folder.Device(L"tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(HostExists(folder.HostOf("tmp")));
    CloseHandle(file);
    EXPECT_FALSE(HostExists(folder.HostOf("tmp")));
}

// Writing a tree through open folder handles: levels are made and opened one
// below the other, links are never followed, and names are single names.
TEST(FileApi, FoldersAndFilesBelowAnOpenFolder)
{
    CTestFolder folder;
    // The root is opened as a folder handle with backup semantics. The calls below take names
    // relative to it.
    HANDLE const root = CreateFile(folder.Device(L"").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(root, INVALID_HANDLE_VALUE);
    mkdir(folder.HostOf("elsewhere").c_str(), 0755);
    ASSERT_EQ(symlink(folder.HostOf("elsewhere").c_str(), folder.HostOf("link").c_str()), 0);
    WriteHostFile(folder.HostOf("file"), "x");

    HANDLE const made = OpenFolderBelow(root, L"made", TRUE);
    ASSERT_NE(made, INVALID_HANDLE_VALUE) << "a missing level is created";
    HANDLE const again = OpenFolderBelow(root, L"made", TRUE);
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << "an existing level is opened";
    CloseHandle(again);
    struct Case {
        const wchar_t* name;
        BOOL create;
        DWORD error;
    } const refused[] = {
        { L"missing", FALSE, ERROR_FILE_NOT_FOUND },
        { L"link", TRUE, ERROR_CANT_RESOLVE_FILENAME }, // never followed, also when it points at a folder
        { L"file", TRUE, ERROR_ALREADY_EXISTS },
        { L"a\\b", TRUE, ERROR_INVALID_NAME },
        { L"..", TRUE, ERROR_INVALID_NAME },
        { L"", TRUE, ERROR_INVALID_NAME },
    };
    // Each refusal has its own error: a missing level without create, a link (even one to a
    // folder), a file in the way, and any name that is not a single component, including "" and
    // "..".
    for (auto const& c : refused) {
        EXPECT_EQ(OpenFolderBelow(root, c.name, c.create), INVALID_HANDLE_VALUE) << static_cast<int>(c.error);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // No folder named a appeared under the link's target, so nothing was made through the link.
    EXPECT_FALSE(HostExists(folder.HostOf("elsewhere") + "/a"));

    // CreateFileBelow makes a new file inside the folder handle, and the handle it returns accepts
    // writes.
    HANDLE const file = CreateFileBelow(made, L"new.txt");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "data", 4, &written, nullptr));
    CloseHandle(file);
    EXPECT_EQ(ReadHostFile(folder.HostOf("made/new.txt")), "data");
    // Taken names stay as they are: a file, and a link (not followed).
    ASSERT_EQ(symlink(folder.HostOf("file").c_str(), folder.HostOf("made/alias").c_str()), 0);
    // An existing name, whether a file or a link, fails with ERROR_FILE_EXISTS, and the file the
    // link points to keeps its contents.
    for (const wchar_t* taken : { L"new.txt", L"alias" }) {
        EXPECT_EQ(CreateFileBelow(made, taken), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    }
    EXPECT_EQ(ReadHostFile(folder.HostOf("file")), "x");
    CloseHandle(made);
    CloseHandle(root);
}

TEST(FileApi, AttributesThroughAHandleFollowTheRulesByName)
{
    CTestFolder folder;
    HANDLE const root = CreateFile(folder.Device(L"").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(root, INVALID_HANDLE_VALUE);
    struct Case {
        const wchar_t* name;
        const char* hostName;
        DWORD attributes;
    } const cases[] = {
        { L"plain", "plain", FILE_ATTRIBUTE_NORMAL },
        { L"readonly", "readonly", FILE_ATTRIBUTE_READONLY },
        { L"tool", "tool", (S_IFREG | 0755u) << 16 },
        { L"private", "private", (S_IFREG | 0600u) << 16 },
        { L"readonly-tool", "readonly-tool", FILE_ATTRIBUTE_READONLY | ((S_IFREG | 0775u) << 16) },
    };
    for (auto const& c : cases) {
        // The same change by name on a file made the usual way is the reference.
        std::string const reference = folder.HostOf(std::string("ref-") + c.hostName);
        WriteHostFile(reference, "");
        // The reference file gets the same attributes by name through SetFileAttributes, so the
        // two paths can be compared row by row.
        ASSERT_TRUE(SetFileAttributes(HostPathToDevicePath(reference).c_str(), c.attributes));
        HANDLE const file = CreateFileBelow(root, c.name);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // The change through the handle must give the same mode bits as the change by name, for
        // every row.
        EXPECT_TRUE(SetFileAttributesOfHandle(file, c.attributes));
        EXPECT_TRUE(SetFileAttributesOfHandle(file, c.attributes)) << "a second change to the same mode";
        CloseHandle(file);
        struct stat ours {};
        struct stat theirs {};
        ASSERT_EQ(stat(folder.HostOf(c.hostName).c_str(), &ours), 0);
        ASSERT_EQ(stat(reference.c_str(), &theirs), 0);
        // Masking with 07777 also compares the setuid, setgid and sticky bits, not only the
        // permissions.
        EXPECT_EQ(ours.st_mode & 07777, theirs.st_mode & 07777) << c.hostName;
    }
    CloseHandle(root);
}
