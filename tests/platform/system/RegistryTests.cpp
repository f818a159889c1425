// The registry: open/create/query/set semantics, sizes of strings, the file on
// disk (reload, damage, merging of concurrent saves).
#include "platform/system/Registry.h"
#include "platform/system/RegistryTree.h"

#include "platform/base/Win32Errors.h"

#include "SystemTestSupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A key path several levels deep; in the fresh registry each test starts with, none of its levels
// exist, so creating it reports REG_CREATED_NEW_KEY.
constexpr const wchar_t* kSettingsKey = L"Software\\Vornhal\\Kelbra\\3.0\\General";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unset variable leaves m_old empty, and TearDown then unsets it again. A variable that
        // was set to an empty string is also unset, not restored.
        if (const char* old = std::getenv("KELBRA_CONFIG_DIR"))
            m_old = old;
        setenv("KELBRA_CONFIG_DIR", m_folder.Host().c_str(), 1);
        // The reset comes after the variable is changed, so the next registry call works from this
        // test's folder and not from a tree cached for an earlier one.
        ResetRegistryCacheForTesting();
    }
    void TearDown() override
    {
        // The cache is reset before the variable is restored, so nothing loaded from this test's
        // folder survives into later tests.
        ResetRegistryCacheForTesting();
        if (m_old.empty())
            unsetenv("KELBRA_CONFIG_DIR");
        else
            setenv("KELBRA_CONFIG_DIR", m_old.c_str(), 1);
    }

    // The host path of the file the registry saves to. Tests stat it, read it or overwrite it
    // directly.
    std::string FilePath() const { return m_folder.HostOf("registry.reg"); }

    CTestFolder m_folder;
    std::string m_old;
};

// The value is a by-value parameter, so its address stays valid for the whole call; the size is
// always 4 bytes.
LSTATUS SetDword(HKEY key, const wchar_t* name, DWORD value)
{
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<BYTE const*>(&value), sizeof value);
}

LSTATUS SetString(HKEY key, const wchar_t* name, std::wstring const& text)
{
    // The size counts 2 bytes per character and includes the terminator: "Tahoma" gives (6 + 1) ×
    // 2 = 14 bytes, and an empty string gives 2.
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<BYTE const*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * 2));
}

// Reads a string the way the settings store does: size first, then the text.
std::optional<std::wstring> ReadString(HKEY key, const wchar_t* name)
{
    DWORD type = 0, size = 0;
    // The first query passes no buffer and only learns the type and byte size. A size under 2
    // cannot even hold the terminator, so it is refused along with non-REG_SZ values.
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ || size < 2)
        return std::nullopt;
    std::vector<wchar_t> room(size / 2);
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(room.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The stored terminator is dropped: 14 bytes give 7 units and a 6-character "Tahoma", while an
    // empty string's 2 bytes give length 0.
    return std::wstring(room.data(), size / 2 - 1);
}

HKEY Create(HKEY root, const wchar_t* path, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    // A failed create records a test failure but still returns key, which stays nullptr if the
    // call never wrote it. disposition is passed through and may be null.
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                             disposition),
              ERROR_SUCCESS);
    return key;
}

} // namespace

TEST_F(RegistryTest, ValuesRoundTripThroughTheFile)
{
    DWORD disposition = 0;
    HKEY key = Create(HKEY_CURRENT_USER, kSettingsKey, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY) << "missing subkeys are created";
    EXPECT_EQ(SetDword(key, L"dwFontSize", 11), ERROR_SUCCESS);
    EXPECT_EQ(SetString(key, L"dwFontName", L"Tahoma"), ERROR_SUCCESS);
    EXPECT_EQ(SetString(key, L"strAssc", L""), ERROR_SUCCESS);
    EXPECT_EQ(SetString(key, L"Path", L"\\我的设备\\a \"b\"\\c"), ERROR_SUCCESS);
    // A null name writes the key's default value, which is read back later under the empty name
    // L"".
    EXPECT_EQ(SetString(key, nullptr, L"default"), ERROR_SUCCESS);
    BYTE const bytes[] = { 0, 1, 0xFE };
    EXPECT_EQ(RegSetValueEx(key, L"Bytes", 0, REG_BINARY, bytes, 3), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    struct stat info {};
    // The file appears only after RegCloseKey, and its mode must be owner read and write only.
    ASSERT_EQ(stat(FilePath().c_str(), &info), 0) << "closing a changed key saves";
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The first 36 bytes must be exactly the header text, so no byte-order mark may come before
    // it.
    EXPECT_EQ(ReadHostFile(FilePath()).substr(0, 36), "Windows Registry Editor Version 5.00");

    // Without this reset the reads below would be served from the in-memory tree and would prove
    // nothing about the file.
    ResetRegistryCacheForTesting(); // as a new process would
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD number = 0, type = 0, size = sizeof number;
    // The value is asked for in upper case although it was written as dwFontSize.
    ASSERT_EQ(RegQueryValueEx(key, L"DWFONTSIZE", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size),
              ERROR_SUCCESS)
        << "names are found without regard to case";
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(number, 11u);
    EXPECT_EQ(ReadString(key, L"dwFontName"), L"Tahoma");
    EXPECT_EQ(ReadString(key, L"strAssc"), L"") << "an empty string stays a (2-byte) empty string";
    EXPECT_EQ(ReadString(key, L"Path"), L"\\我的设备\\a \"b\"\\c");
    EXPECT_EQ(ReadString(key, L""), L"default");
    BYTE back[8] = {};
    size = sizeof back;
    // An 8-byte buffer is offered for a 3-byte value, and size must come back as the stored length
    // of 3.
    ASSERT_EQ(RegQueryValueEx(key, L"Bytes", nullptr, &type, back, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
    RegCloseKey(key);
}

TEST_F(RegistryTest, SizesTypesAndMissingValues)
{
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Test");
    SetString(key, L"Name", L"Tahoma");
    SetDword(key, L"Number", 5);
    // Each row gives a value name, the bytes offered, and the result, type and size expected back.
    // "Missing" keeps its offered size of 16 and leaves type at 0.
    struct Case {
        const wchar_t* name;
        DWORD room;         // bytes offered (0: no buffer)
        LSTATUS result;
        DWORD type;
        DWORD size;         // reported size
    } const cases[] = {
        { L"Name", 0, ERROR_SUCCESS, REG_SZ, 14 },     // (6 + 1) x 2 bytes, asked without a buffer
        { L"Name", 14, ERROR_SUCCESS, REG_SZ, 14 },
        { L"Name", 8, ERROR_MORE_DATA, REG_SZ, 14 },   // too small: the size needed
        { L"Number", 0, ERROR_SUCCESS, REG_DWORD, 4 },
        { L"Number", 2, ERROR_MORE_DATA, REG_DWORD, 4 },
        { L"Missing", 16, ERROR_FILE_NOT_FOUND, 0, 16 },
    };
    for (auto const& c : cases) {
        // A fresh 16-unit buffer is made for each row, so every offered room fits inside it.
        std::vector<wchar_t> room(16);
        DWORD type = 0, size = c.room;
        // A room of 0 passes no data pointer, which asks only for type and size and succeeds even
        // for "Name".
        BYTE* data = c.room == 0 ? nullptr : reinterpret_cast<BYTE*>(room.data());
        EXPECT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, data, &size), c.result) << c.name << " " << c.room;
        EXPECT_EQ(type, c.type) << c.name << " " << c.room;
        EXPECT_EQ(size, c.size) << c.name << " " << c.room;
    }
    // A value read as the wrong type: the settings store checks type and size itself.
    DWORD number = 0, type = 0, size = sizeof number;
    // A 14-byte string offered 4 bytes gives ERROR_MORE_DATA and reports REG_SZ; nothing is
    // converted to a number.
    EXPECT_EQ(RegQueryValueEx(key, L"Name", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size), ERROR_MORE_DATA);
    EXPECT_EQ(type, REG_SZ);
    RegCloseKey(key);

    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"Software\\Nothing", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    // A failed open leaves the handle nullptr.
    EXPECT_EQ(missing, nullptr);
}

TEST_F(RegistryTest, AccessRightsDeletionAndEnumeration)
{
    // All four levels are created in one call, and the default value holds a quoted command line.
    HKEY key = Create(HKEY_CLASSES_ROOT, L"zipfile\\shell\\Open\\command");
    SetString(key, nullptr, L"\"/bin/kelbra\" \"%1\"");
    RegCloseKey(key);
    // The key is created and closed at once, so OpenDoc has no values.
    RegCloseKey(Create(HKEY_CLASSES_ROOT, L"zipfile\\shell\\OpenDoc")); // key only
    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, L"zipfile\\shell", 0, KEY_READ, &reader), ERROR_SUCCESS);
    // A handle opened with KEY_READ refuses writes.
    EXPECT_EQ(SetDword(reader, L"x", 1), ERROR_ACCESS_DENIED) << "opened for reading";
    std::vector<std::wstring> names;
    wchar_t name[64];
    // Subkeys are listed by rising index until ERROR_NO_MORE_ITEMS. length is reset to 64 before
    // each call because the call overwrites it with the name's length, terminator excluded.
    for (DWORD index = 0;; ++index) {
        DWORD length = 64;
        LSTATUS const status = RegEnumKeyEx(reader, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        EXPECT_EQ(length, std::wcslen(name));
        names.emplace_back(name);
    }
    // Only direct children are listed, in this order; command, which sits below Open, does not
    // appear.
    EXPECT_EQ(names, (std::vector<std::wstring> { L"Open", L"OpenDoc" }));
    DWORD tooShort = 3;
    // Three units cannot hold "Open" plus its terminator.
    EXPECT_EQ(RegEnumKeyEx(reader, 0, name, &tooShort, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    // shell is deleted together with Open, command and OpenDoc while reader is still open on
    // shell.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, L"zipfile\\shell"), ERROR_SUCCESS) << "with everything below it";
    DWORD type = 0;
    // The open handle now answers ERROR_KEY_DELETED instead of reading what was removed.
    EXPECT_EQ(RegQueryValueEx(reader, nullptr, nullptr, &type, nullptr, nullptr), ERROR_KEY_DELETED);
    RegCloseKey(reader);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, L"zipfile\\shell\\Open\\command", 0, KEY_READ, &reader),
              ERROR_FILE_NOT_FOUND);
    // zipfile itself survives the deletion of its child.
    key = Create(HKEY_CLASSES_ROOT, L"zipfile");
    SetString(key, L"v", L"x");
    EXPECT_EQ(RegDeleteValue(key, L"v"), ERROR_SUCCESS);
    // Deleting the same value a second time finds nothing.
    EXPECT_EQ(RegDeleteValue(key, L"v"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    // A closed handle cannot be closed again.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ADamagedFileIsReportedOnceAndKeptUntilASave)
{
    // The text lacks the header and has a dword that is not hex, so it cannot parse.
    std::string const garbage = "this is not a settings file\n[HKEY_CURRENT_USER\\x]\n\"a\"=dword:zz\n";
    WriteHostFile(FilePath(), garbage);
    // stderr is captured across two opens so the damage messages can be counted.
    testing::internal::CaptureStderr();
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"x", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << "taken as empty";
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"x", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    std::string const messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("damaged"), std::string::npos);
    // find equal to rfind, together with the check above, means the word appears exactly once.
    EXPECT_EQ(messages.find("damaged"), messages.rfind("damaged")) << "reported once";
    EXPECT_EQ(ReadHostFile(FilePath()), garbage) << "reading never rewrites it";

    // Changing a value and closing the key forces a save. The save writes a fresh file and moves
    // the unreadable text to registry.reg.damaged.
    key = Create(HKEY_CURRENT_USER, L"Software\\Fresh");
    SetDword(key, L"n", 1);
    RegCloseKey(key);
    EXPECT_TRUE(ParseRegistryText(ReadHostFile(FilePath())).has_value()) << "the save wrote a sound file";
    EXPECT_EQ(ReadHostFile(FilePath() + ".damaged"), garbage) << "and kept the damaged one aside";
}

TEST_F(RegistryTest, TextFormatEdgeCases)
{
    // Each text is parsed whole, and valid says whether a tree comes back. Accepted texts include
    // CRLF line ends after a UTF-8 byte-order mark and hex data continued on the next line.
    // Refused texts include a nine-digit dword, an unclosed quote, a three-byte hex(1) value and a
    // REGEDIT4 header.
    struct Case {
        const char* text;
        bool valid;
    } const cases[] = {
        { "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"n\"=dword:0000000b\n", true },
        { "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n@=\"x\"\r\n", true },
        { "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"b\"=hex:01,02,\\\n  03\n", true },
        { "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n", false },       // a root we do not keep
        { "Windows Registry Editor Version 5.00\n\"n\"=dword:1\n", false },                 // a value outside a key
        { "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"n\"=dword:123456789\n", false },
        { "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"s\"=\"open\n", false },
        { "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"t\"=hex(1):41,00,42\n", false },
        { "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\\\\B]\n", false },     // an empty key name
        { "REGEDIT4\n", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(ParseRegistryText(c.text).has_value(), c.valid) << c.text;

    // Strings that cannot be quoted travel as hex(1) and come back unchanged.
    CRegistryTree tree;
    // The four differ from a plain terminated string: one has no final zero, one has embedded
    // zeros (a\0b\0\0 is five units), one has a newline, and one is a two-unit string built from a
    // single character literal.
    CRegistryValue unterminated { L"raw", REG_SZ, std::wstring(L"no end"), {} };
    CRegistryValue multi { L"multi", REG_MULTI_SZ, std::wstring(L"a\0b\0\0", 5), {} };
    CRegistryValue lines { L"lines", REG_SZ, std::wstring(L"one\ntwo\0", 8), {} };
    CRegistryValue wide { L"wide", REG_SZ, std::wstring(L"\U0001F600\0", 2), {} };
    // Each pass creates the same path, K under CurrentUser, and all four values must end up in
    // that one node, as the lookups below expect.
    for (auto const* value : { &unterminated, &multi, &lines, &wide })
        tree.Create(RegistryRoot::CurrentUser, { L"K" }).SetValue(*value);
    auto reread = ParseRegistryText(FormatRegistryText(tree));
    ASSERT_TRUE(reread.has_value());
    CRegistryKeyNode* node = reread->Find(RegistryRoot::CurrentUser, { L"K" });
    ASSERT_NE(node, nullptr);
    for (auto const* value : { &unterminated, &multi, &lines, &wide }) {
        CRegistryValue const* back = node->FindValue(value->name);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->type, value->type);
        EXPECT_EQ(back->text, value->text);
    }
}

TEST_F(RegistryTest, ConcurrentSavesKeepEachOthersChanges)
{
    // The child process runs this same binary with role registry-writer. There this test skips, so
    // only RegistryChild.WritesOneValue does work.
    if (ChildRole() == "registry-writer")
        GTEST_SKIP();
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Shared");
    // The key stays open, so this change is not yet saved while the child runs.
    SetString(key, L"parent", L"before");
    // Another process saves its own change while ours is pending.
    ASSERT_EQ(RunTestInChildProcess("RegistryChild.WritesOneValue",
                                    { { "KELBRA_TEST_CHILD_ROLE", "registry-writer" },
                                      { "KELBRA_CONFIG_DIR", m_folder.Host() } }),
              0);
    // Closing now saves. The save must merge the "child" value the other process already wrote,
    // not replace the file with this process's tree alone.
    RegCloseKey(key);
    // The cache is dropped so the reads below come from the file as saved.
    ResetRegistryCacheForTesting();
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"Software\\Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(key, L"parent"), L"before");
    EXPECT_EQ(ReadString(key, L"child"), L"written by the other process");
    RegCloseKey(key);
}

TEST(RegistryChild, WritesOneValue)
{
    // In a normal run this test skips; it only does work when launched with the child role.
    if (ChildRole() != "registry-writer")
        GTEST_SKIP() << "runs only as the second process of ConcurrentSavesKeepEachOthersChanges";
    // The key is created in this process's own empty cache, and closing it saves "child" to the
    // shared file.
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Shared");
    ASSERT_EQ(SetString(key, L"child", L"written by the other process"), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}
