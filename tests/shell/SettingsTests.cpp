// The settings store: defaults, what the registry file holds after a save, and
// stored values the load must refuse or accept.
#include "engine/RegistryOverride.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemTestSupport.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One row of the expected table. isText says which of number and text the row checks; the unused
// one is left as 0 or nullptr.
struct CExpectedSetting {
    const wchar_t* name;
    bool isText;
    Int32 number;
    const wchar_t* text;
};

// The stored order and the defaults of a first start.
const CExpectedSetting kDefaults[] = {
    { L"General.dwFontSize", false, 11, nullptr },
    { L"General.dwFontName", true, 0, L"Tahoma" },
    { L"General.bClearType", false, 1, nullptr },
    { L"General.dwSelectedTab", false, 0, nullptr },
    { L"General.strLang", true, 0, L"En" },
    { L"General.strAssc", true, 0, L"" },
    { L"Folder.str1Path", true, 0, L"\\" },
    { L"Folder.str2Path", true, 0, L"\\" },
    { L"Folder.dw1Style", false, 3, nullptr },
    { L"Folder.dw2Style", false, 3, nullptr },
    { L"Folder.strFolders", true, 0, L"" },
    { L"Folder.strWildcards", true, 0, L"" },
    { L"Folder.bFirstAsc", false, 1, nullptr },
    { L"Folder.dwFirstID", false, 4, nullptr },
    { L"Folder.bSecondAsc", false, 1, nullptr },
    { L"Folder.dwSecondID", false, 4, nullptr },
    { L"Folder.strTemp", true, 0, L"\\" },
    { L"Extract.Overwritemode", false, 3, nullptr },
    { L"Extract.PMode", false, 0, nullptr },
    { L"Compress.Level", false, 5, nullptr },
    { L"Compress.bAES", false, 0, nullptr },
    { L"Log.Debug", false, 0, nullptr },
    { L"Log.DebugLog", false, 0, nullptr },
    { L"Log.dwMaxSize", false, 2097152, nullptr },
    { L"Log.bShowTimeStamp", false, 1, nullptr },
    { L"Log.bShow", false, 1, nullptr },
};

// Members are initialised in declaration order, so m_folder exists before m_registry is built from
// its host path, and every test's registry lands in that test's own folder.
class SettingsTest : public ::testing::Test {
protected:
    CTestFolder m_folder;
    CRegistryOverride m_registry { m_folder.Host() };

    // Host path of the file that holds the redirected registry, the file the tests read and
    // damage.
    std::string RegistryFile() const { return m_folder.HostOf("registry.reg"); }

    // Sets a raw value below the settings root, as another program could.
    static void StoreRaw(const wchar_t* section, const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        // For section L"General" the key is the settings root followed by \General.
        std::wstring key = std::wstring(kSettingsRootKey) + L"\\" + section;
        HKEY handle = nullptr;
        // A failed ASSERT here returns only from StoreRaw, not from the calling test, which then
        // goes on and fails on the values it reads.
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        // The size is passed through as given, so a test can store a value whose length does not
        // fit its type.
        ASSERT_EQ(RegSetValueEx(handle, name, 0, type, static_cast<BYTE const*>(data), size), ERROR_SUCCESS);
        RegCloseKey(handle);
    }
    // What a new process sees: the file read afresh.
    static void NewProcess() { ResetRegistryCacheForTesting(); }
};

}

// Descriptor order and defaults must match kDefaults row by row, and after one SaveAll each value
// must read back from the file through the static readers.
TEST_F(SettingsTest, FirstStartHasTheDefaultsAndTheFirstSaveStoresAllOfThem)
{
    CSettings settings;
    auto const descriptors = settings.Descriptors();
    // Checked first so the index loop cannot read past kDefaults.
    ASSERT_EQ(descriptors.size(), std::size(kDefaults));
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        auto const& expected = kDefaults[i];
        auto const& descriptor = *descriptors[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(descriptor.fullName, expected.name);
        // Exactly one of the two pointers is set; the ASSERTs stop the row before the wrong one is
        // dereferenced.
        ASSERT_EQ(descriptor.text != nullptr, expected.isText);
        ASSERT_EQ(descriptor.integer == nullptr, expected.isText);
        if (expected.isText)
            EXPECT_EQ(*descriptor.text, expected.text);
        else
            EXPECT_EQ(*descriptor.integer, expected.number);
    }
    // Building CSettings loads values but must not create the registry file.
    EXPECT_FALSE(HostExists(RegistryFile())) << "loading must not write";

    settings.SaveAll();
    // Drops the cache so the reads below come from the file SaveAll wrote, not from memory.
    NewProcess();
    for (auto const& expected : kDefaults) {
        std::wstring const name(expected.name);
        // Split at the first dot: "Folder.str1Path" gives section "Folder" and value "str1Path".
        auto const dot = name.find(L'.');
        std::wstring const section = name.substr(0, dot);
        std::wstring const value = name.substr(dot + 1);
        // Each wide character is narrowed on its own, which keeps these ASCII names readable in
        // the trace.
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        // The fallbacks "<missing>" and -7 match no default, so a value absent from the file fails
        // instead of passing by chance.
        if (expected.isText)
            EXPECT_EQ(CSettings::ReadString(section.c_str(), value.c_str(), L"<missing>"), expected.text);
        else
            EXPECT_EQ(CSettings::ReadDword(section.c_str(), value.c_str(), -7), expected.number);
    }
    // Each of the five sections must have its own key header in the file; the closing "]" ties the
    // match to the header line.
    std::string const file = ReadHostFile(RegistryFile());
    for (const char* section : { "General", "Folder", "Extract", "Compress", "Log" })
        EXPECT_NE(file.find(std::string("\\Vornhal\\Kelbra\\3.0\\") + section + "]"), std::string::npos) << section;
}

// Covers a plain number, a non-ASCII path, an empty text, a negative number and a value above the
// Int32 range.
TEST_F(SettingsTest, ChangedValuesSurviveASaveAndANewStart)
{
    {
        CSettings settings;
        settings.General.dwSelectedTab = 4;
        settings.Folder.str1Path = L"\\home\\文档\\";
        settings.Folder.strTemp = L"";
        settings.Compress.Level = -1;
        // 0xFFFFFFF0 does not fit Int32, so it is stored as a negative number with the same 32
        // bits; MaxLogSize gives the unsigned reading back.
        settings.Log.dwMaxSize = static_cast<Int32>(0xFFFFFFF0u);
        settings.SaveAll();
    }
    NewProcess();
    CSettings settings;
    EXPECT_EQ(settings.General.dwSelectedTab, 4);
    EXPECT_EQ(settings.Folder.str1Path, L"\\home\\文档\\");
    // An empty text is a stored value, not a missing one.
    EXPECT_EQ(settings.Folder.strTemp, L"");
    EXPECT_EQ(settings.Compress.Level, -1);
    EXPECT_EQ(settings.Log.MaxLogSize(), 0xFFFFFFF0u);
}

// Each stored value below breaks one rule, type or size, except the last one; a broken value must
// leave its default in place.
TEST_F(SettingsTest, ValuesOfTheWrongTypeOrSizeKeepTheDefault)
{
    // "20" with its terminator is three wide characters, six bytes, stored as text for a number
    // setting.
    StoreRaw(L"General", L"dwFontSize", REG_SZ, L"20", 3 * 2);
    Int32 const number = 9;
    // Four bytes, the right size, but of binary type.
    StoreRaw(L"General", L"bClearType", REG_BINARY, &number, 4);
    // DWORD type with only two of its four bytes.
    StoreRaw(L"Folder", L"dw1Style", REG_DWORD, &number, 2);
    StoreRaw(L"General", L"dwFontName", REG_DWORD, &number, 4);
    // The one value with both the right type and the right size.
    StoreRaw(L"Log", L"dwMaxSize", REG_DWORD, &number, 4);
    NewProcess();
    CSettings settings;
    EXPECT_EQ(settings.General.dwFontSize, 11);
    EXPECT_EQ(settings.General.bClearType, 1);
    EXPECT_EQ(settings.Folder.dw1Style, 3);
    EXPECT_EQ(settings.General.dwFontName, L"Tahoma");
    EXPECT_EQ(settings.Log.dwMaxSize, 9) << "the one well-formed value is taken";
}

// LoadAll after the constructor's own load must change nothing: stored values stay as read,
// unstored ones stay at their default.
TEST_F(SettingsTest, LoadingAgainGivesTheSameResult)
{
    // "\\tmp\\" is five characters plus the terminator, so twelve bytes.
    StoreRaw(L"Folder", L"str2Path", REG_SZ, L"\\tmp\\", 6 * 2);
    Int32 const tab = 2;
    StoreRaw(L"General", L"dwSelectedTab", REG_DWORD, &tab, 4);
    NewProcess();
    CSettings settings;
    settings.LoadAll();
    EXPECT_EQ(settings.Folder.str2Path, L"\\tmp\\");
    EXPECT_EQ(settings.General.dwSelectedTab, 2);
    EXPECT_EQ(settings.Folder.str1Path, L"\\");
}

// The store is empty here, so LoadAll must not reset a value to its default.
TEST_F(SettingsTest, LoadingKeepsWhatIsInMemoryWhenTheStoreHasNothing)
{
    CSettings settings;
    settings.Folder.strWildcards = L"*.zip";
    settings.LoadAll();
    EXPECT_EQ(settings.Folder.strWildcards, L"*.zip");
}

// A name with no dot, or an empty one, still gets its default when registered, but save and load
// pass it by.
TEST_F(SettingsTest, ADescriptorWithoutSectionIsSkipped)
{
    CSettings settings;
    Int32 loose = 0;
    CWideString text;
    settings.RegisterInt(L"NoSection", loose, 17);
    settings.RegisterString(L"", text, L"x");
    EXPECT_EQ(loose, 17);
    settings.SaveAll();
    settings.LoadAll();
    EXPECT_EQ(loose, 17);
    // The sectionless setting must not reach the file.
    EXPECT_EQ(ReadHostFile(RegistryFile()).find("NoSection"), std::string::npos);
}

TEST_F(SettingsTest, ADamagedFileGivesDefaultsAndIsKeptAsACopyAtTheNextSave)
{
    // Not a file header, a key bracket never closed, and a DWORD with no hex digits.
    std::string const damaged = "this is no registry file\n[HKEY_CURRENT_USER\\Software\n\"x\"=dword:zz\n";
    WriteHostFile(RegistryFile(), damaged);
    NewProcess();
    CSettings settings;
    EXPECT_EQ(settings.General.dwFontSize, 11);
    EXPECT_EQ(settings.Folder.str1Path, L"\\");
    // Falling back to defaults must not rewrite or repair the file.
    EXPECT_EQ(ReadHostFile(RegistryFile()), damaged) << "nothing is written before the save";

    settings.General.dwSelectedTab = 5;
    settings.SaveAll();
    // The save first keeps the damaged content as a copy beside the new file.
    EXPECT_EQ(ReadHostFile(RegistryFile() + ".damaged"), damaged);
    NewProcess();
    // A temporary CSettings reads the newly saved file, so the changed tab is seen.
    EXPECT_EQ(CSettings().General.dwSelectedTab, 5);
}
