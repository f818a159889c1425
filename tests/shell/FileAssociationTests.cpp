// File associations in the registry's classes root: the Zip keys written at
// start, who owns ".zip", and the twelve dialog types registered and released
// by the dialog's text.
#include "engine/RegistryOverride.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/Module.h"
#include "platform/system/Registry.h"
#include "platform/system/SystemTestSupport.h"
#include "shell/FileAssociations.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>

namespace {

// The default value of a key under the classes root; nullopt when the key is missing.
std::optional<std::wstring> DefaultValue(std::wstring const& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t buffer[1024] = {};
    // Leaves one wchar_t of the zeroed buffer as a terminator, whatever the stored length.
    DWORD size = (std::size(buffer) - 1) * kRegistryBytesPerCharacter;
    DWORD type = 0;
    LSTATUS const status = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    // The key exists but holds no default value. This marker string keeps that case apart from
    // nullopt for a missing key, as the check on zipfile\shell relies on.
    if (status != ERROR_SUCCESS)
        return std::wstring(L"<no value>");
    // Values written as anything but REG_SZ fail here, with the path in the message.
    EXPECT_EQ(type, REG_SZ) << "at " << std::string(path.begin(), path.end());
    return std::wstring(buffer);
}

void SetDefaultValue(std::wstring const& path, std::wstring const& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The byte count includes the terminating null character.
    RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<BYTE const*>(value.c_str()),
                  static_cast<DWORD>((value.size() + 1) * kRegistryBytesPerCharacter));
    RegCloseKey(key);
}

class FileAssociationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog's text also sets desktop defaults: keep them in the test's folder.
        setenv("XDG_CONFIG_HOME", m_folder.HostOf("config").c_str(), 1);
        setenv("XDG_DATA_HOME", m_folder.HostOf("data").c_str(), 1);
    }

    CTestFolder m_folder;
    // Redirects the registry into the test folder, so each test starts from an empty classes root.
    CRegistryOverride m_registry { m_folder.Host() };
    std::wstring const m_program = GetProgramFilePath();
    // The quoted program path and quoted %1, in the exact form that FindZipOwner compares against.
    std::wstring const m_command = L"\"" + m_program + L"\" \"%1\"";
};

TEST_F(FileAssociationTest, FirstStartWritesTheZipKeysWithoutAsking)
{
    // An empty registry has no .zip key, so nobody owns it.
    EXPECT_EQ(FindZipOwner(), ZipOwner::Nobody);
    CheckZipAssociation(nullptr); // no window: a question could not be shown
    EXPECT_EQ(DefaultValue(L".zip"), L"zipfile");
    EXPECT_EQ(DefaultValue(L"zipfile"), L"ZIP File");
    EXPECT_EQ(DefaultValue(L"zipfile\\shell\\Open\\command"), m_command);
    EXPECT_EQ(DefaultValue(L"zipfile\\shell\\OpenDoc\\command"), m_command);
    EXPECT_EQ(DefaultValue(L"zipfile\\DefaultIcon"), m_program + L",-152");
    EXPECT_EQ(DefaultValue(L"zipfile\\shell"), L"<no value>");
    EXPECT_EQ(FindZipOwner(), ZipOwner::Kelbra);
}

TEST_F(FileAssociationTest, ZipOwnerFollowsTheTypeNameAndTheCommand)
{
    struct Case {
        const char* why;
        const wchar_t* typeName;
        const wchar_t* command; // null: no command key
        ZipOwner expected;
    } const cases[] = {
        { "an empty type name is nobody's", L"", nullptr, ZipOwner::Nobody },
        { "another type name belongs to another program", L"WinZip", nullptr, ZipOwner::Other },
        { "zipfile without a command is nobody's", L"zipfile", nullptr, ZipOwner::Nobody },
        { "a command of another program", L"zipfile", L"\"\\usr\\bin\\other\" \"%1\"", ZipOwner::Other },
        { "our own command", L"zipfile", L"", ZipOwner::Kelbra },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.why);
        // Both keys are deleted first, so one case's values cannot leak into the next.
        RegDeleteKey(HKEY_CLASSES_ROOT, L".zip");
        RegDeleteKey(HKEY_CLASSES_ROOT, L"zipfile");
        SetDefaultValue(L".zip", c.typeName);
        if (c.command != nullptr)
            SetDefaultValue(L"zipfile\\shell\\Open\\command", *c.command ? c.command : m_command.c_str());
        EXPECT_EQ(FindZipOwner(), c.expected);
    }
    // The comparison covers the quoted path and is exact about letter case.
    std::wstring upper = m_command;
    for (auto& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    // Skipped when the program path has no lower-case letters, since the upper-cased command would
    // then equal the original.
    if (upper != m_command) {
        SetDefaultValue(L"zipfile\\shell\\Open\\command", upper);
        EXPECT_EQ(FindZipOwner(), ZipOwner::Other);
    }
}

TEST_F(FileAssociationTest, DialogTextRegistersContainedTypesAndReleasesTheRest)
{
    struct Case {
        const char* why;
        const wchar_t* text; // upper case, as the dialog passes it
        std::wstring associated;
    } const cases[] = {
        { "one type", L".RAR", L".RAR" },
        { "\".Z\" is found inside \".ZIP\"", L".ZIP", L".Z" },
        { "every type", L".ARJ;.BZ2;.CHM;.CPIO;.DEB;.ISO;.LZH;.GZ;.RAR;.RPM;.TAR;.Z;", L"*" },
        { "nothing", L"", L"" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.why);
        ApplyAssociationText(c.text);
        // Every row of the table is checked in every case, so types that were not named are seen
        // as released.
        for (CArchiveTypeRow const& row : ArchiveTypeTable()) {
            SCOPED_TRACE(std::string(row.typeKey, row.typeKey + std::wcslen(row.typeKey)));
            // "*" marks every type as associated. Otherwise only the row whose extension equals
            // the expected text is associated.
            bool const on = c.associated == L"*" || c.associated == row.extension;
            std::wstring const type = row.typeKey;
            // A released type keeps its extension and type keys.
            EXPECT_EQ(DefaultValue(row.extension), type);
            EXPECT_EQ(DefaultValue(type), row.description);
            // A released type has an empty command and icon value, not a missing key.
            EXPECT_EQ(DefaultValue(type + L"\\shell\\open\\command"), on ? m_command : L"");
            EXPECT_EQ(DefaultValue(type + L"\\DefaultIcon"), on ? m_program + L",-153" : L"");
        }
    }
}

// Another program owns ".zip": the start asks; No leaves it, Yes takes it.
TEST(ZipAssociationAtStart, AnotherOwnerIsAskedAboutAndOnlyYesTakesZipFiles)
{
    CTestFolder folder;
    CProgramRun run(folder.Host());
    // Before the start, .zip names another type, so the start asks its question.
    SetDefaultValue(L".zip", L"WinZip");
    run.Start();
    EXPECT_EQ(CUiTestKit::Text(run.Kit().Foreground()), L"Kelbra") << "the question of string 50063";
    run.TapText(L"否");
    EXPECT_EQ(DefaultValue(L".zip"), L"WinZip");
    // After No, no zipfile command key was written.
    EXPECT_EQ(DefaultValue(L"zipfile\\shell\\Open\\command"), std::nullopt);
    run.Exit();

    // The owner is unchanged, so the second start asks again.
    run.Start();
    run.TapText(L"是");
    EXPECT_EQ(DefaultValue(L".zip"), L"zipfile");
    EXPECT_EQ(FindZipOwner(), ZipOwner::Kelbra);
    run.Exit();
}

}
