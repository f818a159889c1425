// Shell launches through a substituted tool, and file types.
#include "platform/system/FileAttributes.h"
#include "platform/system/FileTypes.h"
#include "platform/system/ShellExecute.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/Registry.h"
#include "platform/system/Synchronization.h"

#include "SystemTestSupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

namespace {

// A tool that writes its arguments, each ending in a zero byte, to a file and
// exits with the status it is told.
class ShellTest : public ::testing::Test {
protected:
    // The tool is a shell script that writes each argument followed by a zero byte to the file
    // named in KELBRA_TEST_ARGV_FILE, then exits with KELBRA_TEST_TOOL_EXIT or 0. Both the Open
    // and Mail tools are pointed at it, so each test sees the exact argv that was built.
    void SetUp() override
    {
        WriteHostFile(m_folder.HostOf("tool"),
                      "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$KELBRA_TEST_ARGV_FILE\"\n"
                      "exit \"${KELBRA_TEST_TOOL_EXIT:-0}\"\n");
        // The script is run through its #! line, so it needs the execute bit.
        chmod(m_folder.HostOf("tool").c_str(), 0755);
        setenv("KELBRA_TEST_ARGV_FILE", m_folder.HostOf("argv").c_str(), 1);
        // A status left over from an earlier test would change how every launch ends.
        unsetenv("KELBRA_TEST_TOOL_EXIT");
        SetShellToolForTesting(ShellTool::Open, m_folder.HostOf("tool"));
        SetShellToolForTesting(ShellTool::Mail, m_folder.HostOf("tool"));
    }
    void TearDown() override
    {
        // Both tools get an empty path and the variables are cleared, so later tests do not launch
        // this folder's script.
        SetShellToolForTesting(ShellTool::Open, {});
        SetShellToolForTesting(ShellTool::Mail, {});
        unsetenv("KELBRA_TEST_ARGV_FILE");
        unsetenv("KELBRA_TEST_TOOL_EXIT");
    }

    // The arguments the tool received (without its own name), then forgets them.
    std::vector<std::string> Arguments()
    {
        std::vector<std::string> arguments;
        std::string const text = ReadHostFile(m_folder.HostOf("argv"));
        std::size_t start = 0;
        // Every argument ends in a zero byte, so splitting on zeros yields each one, empty ones
        // included. With no file the text is empty and the list is empty.
        for (std::size_t zero; (zero = text.find('\0', start)) != std::string::npos; start = zero + 1)
            arguments.push_back(text.substr(start, zero - start));
        // Deleting the file keeps one launch's arguments from being read for the next. It also
        // lets the rejection test treat a missing file as proof that the tool never ran.
        std::remove(m_folder.HostOf("argv").c_str());
        return arguments;
    }

    BOOL Execute(const wchar_t* file, const wchar_t* parameters, SHELLEXECUTEINFO& info)
    {
        // info is cleared so fMask is 0 and nothing from an earlier call remains. It is an
        // out-parameter so the caller can check hInstApp.
        info = {};
        info.cbSize = sizeof info;
        info.lpFile = file;
        info.lpParameters = parameters;
        info.nShow = SW_SHOWNORMAL;
        return ShellExecuteEx(&info);
    }

    CTestFolder m_folder;
};

} // namespace

TEST_F(ShellTest, EachLaunchGivesTheToolExactlyTheseArguments)
{
    // The names have a leading dash, non-ASCII characters and quotes, which an argv builder could
    // misread.
    WriteHostFile(m_folder.HostOf("-dash name.txt"), "");
    WriteHostFile(m_folder.HostOf("归档 \"q\".zip"), "");
    mkdir(m_folder.HostOf("help").c_str(), 0755);
    WriteHostFile(m_folder.HostOf("help/KelbraMobile.htm"), "<html/>");
    // Help pages are looked up in this folder, so file:KelbraMobile.htm resolves to the file
    // written above.
    setenv("KELBRA_HELP_DIR", m_folder.HostOf("help").c_str(), 1);
    std::wstring const dash = m_folder.Device(L"-dash name.txt");
    std::wstring const archive = m_folder.Device(L"归档 \"q\".zip");
    std::wstring const attach = L"-ATTACH \"" + archive + L"\"";
    // Each row gives a target, its parameters and the argv the tool must get. -ATTACH with a
    // quoted device path becomes "--attach" plus the host path. mailto and URL parameters are
    // passed as one argument despite their spaces and quotes. PegHelp's file: name resolves in the
    // help folder.
    struct Case {
        std::wstring file;
        std::wstring parameters;
        std::vector<std::string> arguments;
    } const cases[] = {
        { dash, L"", { m_folder.HostOf("-dash name.txt") } }, // absolute: never read as an option
        { L":MSINBOX", attach, { "--attach", m_folder.HostOf("归档 \"q\".zip") } },
        { L":MSINBOX", L"mailto:help@example.org?subject=Kelbra 3.1",
          { "mailto:help@example.org?subject=Kelbra 3.1" } },
        { L":MSPIE", L"http://example.org/a b?c=1&d=\"x\"", { "http://example.org/a b?c=1&d=\"x\"" } },
        { L"\\Windows\\PegHelp.exe", L"file:KelbraMobile.htm", { m_folder.HostOf("help/KelbraMobile.htm") } },
        { L"https://example.org/", L"", { "https://example.org/" } },
    };
    for (auto const& c : cases) {
        SHELLEXECUTEINFO info;
        EXPECT_TRUE(Execute(c.file.c_str(), c.parameters.c_str(), info)) << EncodeUtf8Replacing(c.file);
        // hInstApp must be above 32, the ShellExecute convention for success.
        EXPECT_GT(info.hInstApp, 32u);
        // Arguments also deletes the file, so each row reads only its own launch.
        EXPECT_EQ(Arguments(), c.arguments) << EncodeUtf8Replacing(c.file);
    }
    // ShellSendMail with a device path must give the same argv as the :MSINBOX -ATTACH row.
    EXPECT_EQ(ShellSendMail(archive), ERROR_SUCCESS);
    EXPECT_EQ(Arguments(), (std::vector<std::string> { "--attach", m_folder.HostOf("归档 \"q\".zip") }));
    EXPECT_EQ(ShellShowHelp(L"KelbraMobile.htm"), ERROR_SUCCESS);
    EXPECT_EQ(Arguments(), (std::vector<std::string> { m_folder.HostOf("help/KelbraMobile.htm") }));
    unsetenv("KELBRA_HELP_DIR");
}

TEST_F(ShellTest, UnsafeOrMissingTargetsNeverReachTheTool)
{
    struct Case {
        const wchar_t* file;
        const wchar_t* parameters;
        DWORD error;
    } const cases[] = {
        { L":MSPIE", L"javascript:alert(1)", ERROR_INVALID_PARAMETER },
        { L":MSPIE", L"-oProxyCommand=x", ERROR_INVALID_PARAMETER },
        { L":MSPIE", L"file:///etc/passwd", ERROR_INVALID_PARAMETER },
        { L":MSINBOX", L"--attach /etc/passwd", ERROR_INVALID_PARAMETER },
        { L":MSINBOX", L"-ATTACH \"\\no\\such\\file\"", ERROR_FILE_NOT_FOUND },
        { L"\\no\\such\\file.txt", L"", ERROR_FILE_NOT_FOUND },
        { L"PegHelp.exe", L"file:..\\..\\etc\\passwd", ERROR_INVALID_PARAMETER },
    };
    for (auto const& c : cases) {
        SHELLEXECUTEINFO info;
        EXPECT_FALSE(Execute(c.file, c.parameters, info)) << c.parameters;
        EXPECT_EQ(GetLastError(), c.error) << c.parameters;
        EXPECT_LE(info.hInstApp, 32u);
        EXPECT_FALSE(HostExists(m_folder.HostOf("argv"))) << "the tool did not run for " << c.parameters;
    }
}

TEST_F(ShellTest, NoAssociatedProgramIsError31)
{
    // The file exists, so each failure comes from the tool and not from a missing target.
    WriteHostFile(m_folder.HostOf("doc.xyz"), "");
    std::wstring const file = m_folder.Device(L"doc.xyz");
    // The tool's exit status decides the result. A missing tool or status 3 or 4 gives
    // SE_ERR_NOASSOC, status 2 gives SE_ERR_FNF, and 0 succeeds with hInstApp 33.
    struct Case {
        const char* exitStatus; // of the tool; null: the tool does not exist
        UINT instance;
        DWORD error;
    } const cases[] = {
        { nullptr, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION },
        { "3", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION }, // the opener lacks a helper
        { "4", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION }, // nothing could open it
        { "2", SE_ERR_FNF, ERROR_FILE_NOT_FOUND },
        { "0", 33, ERROR_SUCCESS },
    };
    for (auto const& c : cases) {
        if (c.exitStatus == nullptr) {
            SetShellToolForTesting(ShellTool::Open, m_folder.HostOf("no-such-tool"));
        } else {
            SetShellToolForTesting(ShellTool::Open, m_folder.HostOf("tool"));
            // The variable is set again for every row that has a status, so an earlier row's value
            // never decides a later one.
            setenv("KELBRA_TEST_TOOL_EXIT", c.exitStatus, 1);
        }
        SHELLEXECUTEINFO info;
        // Execute must succeed only in the success row. GetLastError is checked there too, so
        // success must set it to ERROR_SUCCESS.
        EXPECT_EQ(Execute(file.c_str(), nullptr, info) != FALSE, c.error == ERROR_SUCCESS);
        EXPECT_EQ(info.hInstApp, c.instance) << (c.exitStatus ? c.exitStatus : "missing");
        EXPECT_EQ(GetLastError(), c.error) << (c.exitStatus ? c.exitStatus : "missing");
    }
}

TEST_F(ShellTest, TheLaunchProcessCanBeKept)
{
    WriteHostFile(m_folder.HostOf("a.txt"), "");
    std::wstring const file = m_folder.Device(L"a.txt");
    // info is built by hand because Execute would clear fMask. SEE_MASK_NOCLOSEPROCESS hands back
    // the launched process, which must end within 10 s, and its handle must close normally.
    SHELLEXECUTEINFO info {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = file.c_str();
    ASSERT_TRUE(ShellExecuteEx(&info));
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(info.hProcess));
}

TEST(FileTypes, IconsAndTypeNamesByExtension)
{
    CTestFolder folder;
    // This test has no fixture, so it sets up its own config folder and empty cache. KELBRA_LOCALE
    // is unset, and the table expects the Chinese type names.
    setenv("KELBRA_CONFIG_DIR", folder.Host().c_str(), 1);
    ResetRegistryCacheForTesting();
    unsetenv("KELBRA_LOCALE");
    struct Case {
        const wchar_t* name;
        DWORD attributes;
        int icon;
        const wchar_t* type;
    } const cases[] = {
        { L"\\MyText.txt", FILE_ATTRIBUTE_NORMAL, kIconText, L"文本文档" },
        { L"\\a\\B.ZIP", FILE_ATTRIBUTE_NORMAL, kIconArchive, L"ZIP 压缩文件" }, // extensions without regard to case
        { L"\\a\\readme", FILE_ATTRIBUTE_NORMAL, kIconFile, L"文件" },
        { L"\\a\\x.qqq", FILE_ATTRIBUTE_NORMAL, kIconFile, L"QQQ 文件" },
        { L"\\Storage Card\\", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY, kIconStorageCard, L"文件夹" },
        { L"\\a\\dir.zip", FILE_ATTRIBUTE_DIRECTORY, kIconFolder, L"文件夹" },
    };
    for (auto const& c : cases) {
        SHFILEINFO info {};
        // SHGFI_USEFILEATTRIBUTES takes the attributes as given, so none of these paths need
        // exist. SHGFI_SYSICONINDEX with SHGFI_SMALLICON returns the small system image list.
        std::uintptr_t const list = SHGetFileInfo(c.name, c.attributes, &info, sizeof info,
                                                  SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON
                                                      | SHGFI_TYPENAME);
        EXPECT_EQ(list, kSystemImageListSmall);
        EXPECT_EQ(info.iIcon, c.icon) << c.name;
        EXPECT_STREQ(info.szTypeName, c.type) << c.name;
        EXPECT_NE(SystemIconName(info.iIcon), nullptr);
    }
    // A registered association names the type.
    HKEY key = nullptr;
    // .rar's default value names the class RarFile, and RarFile's default value is the description
    // used as the type name.
    RegCreateKeyEx(HKEY_CLASSES_ROOT, L".rar", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    std::wstring const typeKey = L"RarFile";
    // 16 bytes is "RarFile", 7 units plus a terminator, at 2 bytes each; the 18 below is "RAR
    // FILE" counted the same way.
    RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<BYTE const*>(typeKey.c_str()), 16);
    RegCloseKey(key);
    RegCreateKeyEx(HKEY_CLASSES_ROOT, L"RarFile", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    std::wstring const description = L"RAR FILE";
    RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<BYTE const*>(description.c_str()), 18);
    RegCloseKey(key);
    SHFILEINFO info {};
    SHGetFileInfo(L"x.rar", FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME);
    EXPECT_STREQ(info.szTypeName, L"RAR FILE");
    // Without SHGFI_USEFILEATTRIBUTES the path is looked up, and a missing entry returns 0.
    EXPECT_EQ(SHGetFileInfo(folder.Device(L"missing").c_str(), 0, &info, sizeof info, SHGFI_TYPENAME), 0u)
        << "without the attributes flag the entry must exist";
    EXPECT_EQ(SystemIconName(0), nullptr);
    // The folder is removed when the test ends, so the cache and the variable must not keep
    // pointing at it.
    ResetRegistryCacheForTesting();
    unsetenv("KELBRA_CONFIG_DIR");
}
