// Device paths: the host mapping round-trips every host name; full paths fold
// "." and ".." and keep the device root.
#include "platform/system/DevicePath.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"

#include <gtest/gtest.h>

TEST(DevicePath, HostNamesRoundTrip)
{
    // Each case maps a host path to its device form and then back again. The round trip must
    // return the exact host bytes, including bytes that are not UTF-8 and a backslash inside a
    // name. Such a backslash therefore cannot become a plain device separator.
    struct Case {
        const char* host;
        std::wstring_view device;
        const char* why;
    } const cases[] = {
        { "/", L"\\", "the device root is the host root" },
        { "/home/ann/a.zip", L"\\home\\ann\\a.zip", "separators turn" },
        { "/a b/c  d.txt", L"\\a b\\c  d.txt", "blanks are ordinary" },
        { "/\xE6\x96\x87\xE4\xBB\xB6/\xE5\x8E\x8B\xE7\xBC\xA9.zip", L"\\文件\\压缩.zip", "Chinese names in UTF-8" },
        { "/x/back\\slash", L"\\x\\back\xF05Cslash", "a backslash inside a host name" },
        { "/bad\xFF\xC3name", L"\\bad\xDD7F\xDD43name", "bytes that are not UTF-8" },
        { "/\xEF\x81\x9C", L"\\\xDD6F\xDD01\xDD1C", "the stand-in character itself stays bytes" },
        { "/\xED\xB2\x80", L"\\\xDD6D\xDD32\xDD00", "an encoded surrogate is not UTF-8" },
        { "/\xF0\x9F\x98\x80", L"\\\U0001F600", "characters past the BMP are one wchar_t" },
        { "rel/x", L"rel\\x", "relative paths stay relative" },
    };
    for (auto const& c : cases) {
        std::wstring const device = HostPathToDevicePath(c.host);
        EXPECT_EQ(device, c.device) << c.why;
        auto const host = DevicePathToHostPath(device);
        // Every device path produced from host bytes must convert back. Only device names with no
        // host encoding give no value.
        ASSERT_TRUE(host.has_value()) << c.why;
        EXPECT_EQ(*host, c.host) << c.why;
    }
}

TEST(DevicePath, ForwardSlashIsASeparatorAndUnencodableNamesAreRefused)
{
    // In a device path, forward slashes act as separators just like backslashes.
    EXPECT_EQ(DevicePathToHostPath(L"\\a/b\\c").value(), "/a/b/c");
    // The last error is cleared first, so the check below sees a value that the failing call set.
    SetLastError(0);
    // A device name that has no host encoding yields no value and sets ERROR_INVALID_NAME.
    EXPECT_FALSE(DevicePathToHostPath(std::wstring(L"\\a\xD800")).has_value());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST(DevicePath, FullPathNormalises)
{
    struct Case {
        const wchar_t* input;
        const wchar_t* expected;
        const wchar_t* name; // expected file part, or null
    } const cases[] = {
        { L"\\", L"\\", nullptr },
        { L"\\a\\.\\b\\..\\c.txt", L"\\a\\c.txt", L"c.txt" },
        { L"\\a\\\\b\\", L"\\a\\b\\", nullptr },
        { L"\\..\\..\\x", L"\\x", L"x" },
        { L"/a/b", L"\\a\\b", L"b" },
    };
    // ".." at the root stays at the root. Doubled separators collapse to one. A trailing separator
    // is kept and leaves no file part.
    for (auto const& c : cases) {
        wchar_t buffer[MAX_PATH];
        LPWSTR filePart = nullptr;
        // On success, the returned length excludes the terminator. filePart points at the name
        // after the last separator, or is null when the path ends in a separator.
        DWORD const length = GetFullPathName(c.input, MAX_PATH, buffer, &filePart);
        EXPECT_EQ(std::wstring(buffer, length), c.expected) << c.input;
        if (c.name == nullptr) {
            EXPECT_EQ(filePart, nullptr) << c.input;
        } else {
            ASSERT_NE(filePart, nullptr) << c.input;
            EXPECT_STREQ(filePart, c.name);
        }
    }
    wchar_t small[4];
    // "\abcdef" has 7 characters and does not fit into 4. The call returns 8 instead: the 7
    // characters plus the terminator.
    EXPECT_EQ(GetFullPathName(L"\\abcdef", 4, small, nullptr), 8u) << "size needed, terminator included";
}

TEST(DevicePath, RelativePathsStartAtTheCurrentDirectory)
{
    wchar_t current[4096];
    DWORD const length = GetCurrentDirectory(4096, current);
    ASSERT_GT(length, 0u);
    // The current directory is reported with a trailing backslash, so a relative name can be
    // appended to it directly.
    EXPECT_EQ(current[length - 1], L'\\');
    EXPECT_EQ(GetFullDevicePath(L"x.txt").value(), std::wstring(current, length) + L"x.txt");
}

TEST(DevicePath, NameSplitting)
{
    // The folder part keeps its trailing separator. A name without a separator is its own name
    // part, and a path ending in a separator is its own folder part.
    EXPECT_EQ(DevicePathFolderPart(L"\\a\\b.txt"), L"\\a\\");
    EXPECT_EQ(DevicePathNamePart(L"\\a\\b.txt"), L"b.txt");
    EXPECT_EQ(DevicePathNamePart(L"name"), L"name");
    EXPECT_EQ(DevicePathFolderPart(L"\\a\\"), L"\\a\\");
}
