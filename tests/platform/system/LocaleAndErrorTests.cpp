// Locale texts (pictures, names, overrides), error numbers and message texts,
// temporary names.
#include "platform/system/Locale.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemErrors.h"
#include "platform/system/TempFiles.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"

#include "SystemTestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace {

// Sets an environment variable for one scope.
class CEnvironment {
public:
    // Saves any current value of the variable so the destructor can restore it; a null value
    // removes the variable for the scope instead of setting it.
    CEnvironment(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back the saved value if there was one, otherwise removes the variable, so objects for
    // the same name unwind in reverse order of construction.
    ~CEnvironment()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    // True only when the variable existed on entry, which tells an unset variable apart from one
    // that was set to an empty string.
    bool m_had { false };
};

// Formats into a fixed 128-character buffer; the returned count includes the terminator, so one
// character is dropped, and a failure gives a marker text that a comparison can show.
std::wstring Date(LCID locale, SYSTEMTIME const& when, const wchar_t* picture, DWORD flags = 0)
{
    wchar_t buffer[128];
    int const length = GetDateFormat(locale, flags, &when, picture, buffer, 128);
    return length > 0 ? std::wstring(buffer, length - 1) : L"<failed>";
}

// Works the same way as Date, but uses the time pictures and flags of GetTimeFormat.
std::wstring Time(LCID locale, SYSTEMTIME const& when, const wchar_t* picture, DWORD flags = 0)
{
    wchar_t buffer[128];
    int const length = GetTimeFormat(locale, flags, &when, picture, buffer, 128);
    return length > 0 ? std::wstring(buffer, length - 1) : L"<failed>";
}

// Reads one locale setting; a returned length of 0 means failure and becomes the marker text.
std::wstring Info(LCID locale, LCTYPE type)
{
    wchar_t buffer[128];
    int const length = GetLocaleInfo(locale, type, buffer, 128);
    return length > 0 ? std::wstring(buffer, length - 1) : L"<failed>";
}

} // namespace

TEST(Locale, ChineseIsTheDefault)
{
    // Removes both overrides so the test sees the built-in defaults, whatever the caller's
    // environment holds.
    CEnvironment locale("KELBRA_LOCALE", nullptr);
    CEnvironment shortDate("KELBRA_SHORT_DATE", nullptr);
    // With no locale variable set, the user default resolves to the Chinese PRC locale.
    EXPECT_EQ(GetUserDefaultLCID(), kLocaleChinesePrc);
    struct Case {
        LCTYPE type;
        const wchar_t* text;
    } const cases[] = {
        { LOCALE_SSHORTDATE, L"yyyy/M/d" },
        { LOCALE_STIMEFORMAT, L"H:mm:ss" },
        { LOCALE_S1159, L"上午" },
        { LOCALE_S2359, L"下午" },
        { LOCALE_SDAYNAME1, L"星期一" },          // day names are numbered from Monday
        { LOCALE_SDAYNAME1 + 6, L"星期日" },
        { LOCALE_SABBREVDAYNAME1 + 2, L"周三" },
        { LOCALE_SMONTHNAME1 + 11, L"十二月" },
        { LOCALE_SABBREVMONTHNAME1 + 2, L"3月" },
    };
    // Streaming the type number into the failure message identifies which row failed.
    for (auto const& c : cases)
        EXPECT_EQ(Info(LOCALE_USER_DEFAULT, c.type), c.text) << c.type;
    // A null buffer with size 0 asks only for the needed size: "yyyy/M/d" is 8 characters, plus
    // the terminator gives 9.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, nullptr, 0), 9) << "size with terminator";
    wchar_t tiny[3];
    // A 3-character buffer is smaller than the 9 needed, so the call returns 0 and sets the last
    // error.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, tiny, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The buffer is also too small here, yet an unknown setting type is reported as invalid flags.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, 0x7777, tiny, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST(Locale, PicturesExpand)
{
    // Fields run year, month, day of week, day, hour, minute, second, milliseconds; day of week is
    // left 0, and the expected Thursday names show the weekday is worked out from the date.
    SYSTEMTIME const when { 2009, 3, 0, 5, 14, 7, 9, 0 }; // Thursday 5 March 2009, 14:07:09
    struct Case {
        LCID locale;
        const wchar_t* picture;
        const wchar_t* text;
        bool time;
    } const cases[] = {
        { kLocaleEnglishUs, L"d/M/yyyy", L"5/3/2009", false },
        { kLocaleEnglishUs, L"dd.MM.yy.", L"05.03.09.", false },     // literal characters keep their place
        { kLocaleEnglishUs, L"dddd, MMMM d", L"Thursday, March 5", false },
        { kLocaleEnglishUs, L"ddd MMM", L"Thu Mar", false },
        { kLocaleEnglishUs, L"yyyy'年'M'月'", L"2009年3月", false }, // quoted text is copied
        { kLocaleEnglishUs, L"'it''s' d", L"it's 5", false },
        { kLocaleChinesePrc, L"dddd", L"星期四", false },
        { kLocaleEnglishUs, L"h:mm:ss tt", L"2:07:09 PM", true },
        { kLocaleEnglishUs, L"hh:mm t", L"02:07 P", true },
        { kLocaleEnglishUs, L"HH:mm", L"14:07", true },
        { kLocaleChinesePrc, L"tt h:mm", L"下午 2:07", true },
    };
    for (auto const& c : cases) {
        // The time flag picks which formatter gets the picture; every row formats the same moment.
        std::wstring const text = c.time ? Time(c.locale, when, c.picture) : Date(c.locale, when, c.picture);
        EXPECT_EQ(text, c.text) << c.picture;
    }
    SYSTEMTIME const midnight { 2009, 3, 0, 5, 0, 5, 0, 0 };
    EXPECT_EQ(Time(kLocaleEnglishUs, midnight, L"h:mm tt"), L"12:05 AM") << "hour 0 is 12 on the 12-hour clock";
    // A null picture uses the locale's own time format; TIME_NOSECONDS drops the seconds together
    // with their separator, giving "2:07 PM".
    EXPECT_EQ(Time(kLocaleEnglishUs, when, nullptr, TIME_NOSECONDS), L"2:07 PM");
    // TIME_FORCE24HOURFORMAT turns the 12-hour default into the 24-hour clock and keeps the
    // seconds: 14:07:09.
    EXPECT_EQ(Time(kLocaleEnglishUs, when, nullptr, TIME_FORCE24HOURFORMAT), L"14:07:09");
    // TIME_NOTIMEMARKER drops the tt marker together with the space after it.
    EXPECT_EQ(Time(kLocaleEnglishUs, when, L"tt h:mm", TIME_NOTIMEMARKER), L"2:07");
    // 30 February does not exist, so formatting fails with 0 rather than rolling over into March.
    SYSTEMTIME const invalid { 2009, 2, 0, 30, 0, 0, 0, 0 };
    wchar_t buffer[32];
    EXPECT_EQ(GetDateFormat(kLocaleEnglishUs, 0, &invalid, nullptr, buffer, 32), 0);
}

TEST(Locale, UserOverridesComeFromTheEnvironment)
{
    // Environment variables override single user settings: here the short date picture and the
    // morning marker.
    CEnvironment shortDate("KELBRA_SHORT_DATE", "d.M.yyyy");
    CEnvironment am("KELBRA_AM", "vorm.");
    SYSTEMTIME const when { 2009, 3, 0, 5, 9, 7, 9, 0 };
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, when, nullptr), L"5.3.2009");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_S1159), L"vorm.");
    // LOCALE_NOUSEROVERRIDE ORed into the type skips the override and returns the locale's
    // built-in picture.
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE | LOCALE_NOUSEROVERRIDE), L"yyyy/M/d");
    // Setting the locale variable to en-US switches the default locale's names, here the first
    // month name.
    CEnvironment english("KELBRA_LOCALE", "en-US");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1), L"January");
}

TEST(Locale, UserOverridesComeFromTheRegistry)
{
    // Points the configuration folder at a throwaway test folder and clears both environment
    // overrides, so the values read below can only come from the registry.
    CTestFolder folder;
    CEnvironment config("KELBRA_CONFIG_DIR", folder.Host().c_str());
    CEnvironment shortDate("KELBRA_SHORT_DATE", nullptr);
    CEnvironment time("KELBRA_TIME_FORMAT", nullptr);
    // Drops cached registry contents so the new configuration folder is read; it is reset again at
    // the end so later tests do not see this test's values.
    ResetRegistryCacheForTesting();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, L"Control Panel\\International", 0, nullptr, 0, KEY_WRITE, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS);
    std::wstring const picture = L"dd-MM-yyyy";
    // REG_SZ sizes are in bytes and include the terminator: 10 characters plus 1, times 2 bytes,
    // gives 22.
    RegSetValueEx(key, L"sShortDate", 0, REG_SZ, reinterpret_cast<BYTE const*>(picture.c_str()),
                  static_cast<DWORD>((picture.size() + 1) * 2));
    std::wstring const empty;
    // Two bytes hold only the terminator, so the stored value is an empty string.
    RegSetValueEx(key, L"sTimeFormat", 0, REG_SZ, reinterpret_cast<BYTE const*>(empty.c_str()), 2);
    RegCloseKey(key);
    SYSTEMTIME const when { 2009, 3, 0, 5, 14, 7, 9, 0 };
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, when, nullptr), L"05-03-2009");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT), L"H:mm:ss") << "an empty setting keeps the default";
    {
        CEnvironment environment("KELBRA_SHORT_DATE", "yy/M/d");
        EXPECT_EQ(Date(LOCALE_USER_DEFAULT, when, nullptr), L"09/3/5") << "the environment comes first";
    }
    ResetRegistryCacheForTesting();
}

TEST(SystemErrors, ErrnoMapsToTheWindowsNumbers)
{
    struct Case {
        int errnoValue;
        DWORD error;
    } const cases[] = {
        { 0, ERROR_SUCCESS }, { ENOENT, ERROR_FILE_NOT_FOUND }, { ENOTDIR, ERROR_PATH_NOT_FOUND },
        { EACCES, ERROR_ACCESS_DENIED }, { EPERM, ERROR_ACCESS_DENIED }, { EEXIST, ERROR_ALREADY_EXISTS },
        { ENOSPC, ERROR_DISK_FULL }, { ENOTEMPTY, ERROR_DIR_NOT_EMPTY }, { EXDEV, ERROR_NOT_SAME_DEVICE },
        { EROFS, ERROR_WRITE_PROTECT }, { ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE }, { EMFILE, ERROR_TOO_MANY_OPEN_FILES },
        { ETXTBSY, ERROR_SHARING_VIOLATION }, { EBADF, ERROR_INVALID_HANDLE }, { EINVAL, ERROR_INVALID_PARAMETER },
        { EHOSTDOWN, ERROR_GEN_FAILURE }, // no closer match
    };
    // EACCES and EPERM both map to access denied, so the mapping is not one-to-one and cannot be
    // reversed.
    for (auto const& c : cases)
        EXPECT_EQ(ErrnoToWin32Error(c.errnoValue), c.error) << c.errnoValue;
}

TEST(SystemErrors, MessageTexts)
{
    // For each code both languages must have a text and the two texts must differ, which catches
    // one language silently falling back to the other.
    for (DWORD code : { ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
                        ERROR_FILE_EXISTS, ERROR_DISK_FULL, ERROR_ALREADY_EXISTS, ERROR_DIR_NOT_EMPTY,
                        ERROR_NO_ASSOCIATION, ERROR_REQUEST_ABORTED, ERROR_GEN_FAILURE }) {
        const wchar_t* english = FindSystemErrorText(code, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT));
        const wchar_t* chinese = FindSystemErrorText(code, MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
        ASSERT_NE(english, nullptr) << code;
        ASSERT_NE(chinese, nullptr) << code;
        EXPECT_NE(std::wstring(english), std::wstring(chinese)) << code;
    }
    EXPECT_EQ(FindSystemErrorText(ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT)),
              std::wstring(L"The file was not found."));
    // A code with no stored text gets a generated "Error N." text instead of null.
    EXPECT_EQ(SystemErrorText(4242, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT)), L"Error 4242.");

    wchar_t buffer[128];
    // The returned length excludes the terminator, so it can build the string directly.
    DWORD const length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND,
                                       MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), buffer, 128, nullptr);
    EXPECT_EQ(std::wstring(buffer, length), L"The file was not found.\r\n") << "system texts end in a line break";
    // Unlike SystemErrorText, FormatMessage with an unknown code returns 0 and sets the
    // message-not-found error.
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 4242, 0, buffer, 128, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

TEST(SystemErrors, FormatMessageInserts)
{
    struct Case {
        const wchar_t* pattern;
        const wchar_t* expected; // null: refused
    } const cases[] = {
        { L"%1 of %2!d!", L"alpha of 42" },
        { L"%2!u! before %1", L"42 before alpha" },
        { L"%2!d! items, %3!04X!", L"42 items, 00FF" },
        { L"100%% sure%0 cut", L"100% sure" },
        { L"a%tb%rc%nd%.%!", L"a\tb\rc\r\nd.!" },
        { L"%1!d", nullptr },          // an unclosed format
        { L"%2!n!", nullptr },         // a conversion that reads memory is never used
        { L"%2!*d!", nullptr },        // nor one that takes a second argument
    };
    // FORMAT_MESSAGE_ARGUMENT_ARRAY makes the inserts read from this array: %1 is the string
    // pointer, %2 is 42 and %3 is 255, which !04X! prints as 00FF.
    DWORD_PTR const arguments[] = { reinterpret_cast<DWORD_PTR>(L"alpha"), 42, 255 };
    for (auto const& c : cases) {
        LPWSTR text = nullptr;
        // With ALLOCATE_BUFFER the buffer argument receives a pointer to a new buffer, freed below
        // with LocalFree; the array is cast to va_list* as the array flag requires.
        DWORD const length = FormatMessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY
                                               | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                           c.pattern, 0, 0, reinterpret_cast<LPWSTR>(&text), 0,
                                           reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(arguments)));
        if (c.expected == nullptr) {
            EXPECT_EQ(length, 0u) << c.pattern;
        } else {
            ASSERT_NE(text, nullptr) << c.pattern;
            EXPECT_EQ(std::wstring(text, length), c.expected) << c.pattern;
        }
        // Runs in both branches; for a refused pattern text is still null when it is freed.
        LocalFree(text);
    }
    wchar_t buffer[32];
    // IGNORE_INSERTS copies %1 unchanged and needs no argument list.
    DWORD const kept = FormatMessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, L"keep %1 here",
                                     0, 0, buffer, 32, nullptr);
    EXPECT_EQ(std::wstring(buffer, kept), L"keep %1 here");
}

namespace {

// Passes a real va_list instead of an array, so each insert's !type! tells FormatMessage how to
// read the next argument; an insert without a type is read as a wide string.
std::wstring FormatWithList(const wchar_t* pattern, ...)
{
    va_list list;
    va_start(list, pattern);
    wchar_t buffer[64];
    // A length of 0 on failure yields an empty string.
    DWORD const length = FormatMessage(FORMAT_MESSAGE_FROM_STRING, pattern, 0, 0, buffer, 64, &list);
    va_end(list);
    return std::wstring(buffer, length);
}

} // namespace

TEST(SystemErrors, FormatMessageReadsAVaList)
{
    // -5 is read as an int by !d! and 7u as an unsigned by !u!.
    EXPECT_EQ(FormatWithList(L"%1: %2!d! (%3!u!)", L"name", -5, 7u), L"name: -5 (7)");
}

TEST(TempFiles, TempPathAndNames)
{
    CTestFolder folder;
    {
        // With TMPDIR set to an absolute host path, the temp path is that folder in device form
        // with a trailing backslash.
        CEnvironment tmp("TMPDIR", folder.Host().c_str());
        wchar_t path[MAX_PATH];
        DWORD const length = GetTempPath(MAX_PATH, path);
        EXPECT_EQ(std::wstring(path, length), folder.Device() + L"\\");
        // A relative TMPDIR is not used and the result is \tmp\; it lives in the same block, so
        // the outer value is restored when the block ends.
        CEnvironment relative("TMPDIR", "not/absolute");
        GetTempPath(MAX_PATH, path);
        EXPECT_EQ(std::wstring(path), L"\\tmp\\");
    }
    wchar_t name[MAX_PATH];
    // A unique value of 0 has the function choose the number and create the file; only three
    // prefix characters are kept, so klbX becomes klb.
    UINT const number = GetTempFileName(folder.Device().c_str(), L"klbX", 0, name);
    ASSERT_NE(number, 0u);
    std::wstring const text = name;
    // The device path, a backslash and three prefix characters give a length of size + 4.
    EXPECT_EQ(text.substr(0, folder.Device().size() + 4), folder.Device() + L"\\klb") << "three prefix characters";
    EXPECT_EQ(text.substr(text.size() - 4), L".tmp");
    EXPECT_TRUE(HostExists(*DevicePathToHostPath(text))) << "the name is taken by creating the file";
    // A missing folder makes the call return 0 with path-not-found.
    EXPECT_EQ(GetTempFileName(folder.Device(L"missing").c_str(), L"x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(TempFiles, FoldersNeverCollide)
{
    CTestFolder folder;
    // Four workers each create 50 folders with the same prefix in the same parent; each writes
    // only its own vector, so the vectors need no lock.
    std::vector<std::wstring> made[4];
    std::vector<std::thread> workers;
    for (auto& list : made) {
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                // Only successful creations are recorded, so the size checks below also catch
                // failures.
                if (auto path = CreateUniqueTempFolder(folder.Device(), L"KLbE"))
                    list.push_back(*path);
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    std::set<std::wstring> all;
    for (auto const& list : made) {
        EXPECT_EQ(list.size(), 50u);
        all.insert(list.begin(), list.end());
    }
    // 4 × 50 = 200 distinct entries in the set means no two calls, in any thread, returned the
    // same folder.
    EXPECT_EQ(all.size(), 200u);
    // Folder names keep the full four-character prefix, unlike the three kept by GetTempFileName.
    for (auto const& path : all)
        EXPECT_EQ(DevicePathNamePart(path).substr(0, 4), L"KLbE");
}
