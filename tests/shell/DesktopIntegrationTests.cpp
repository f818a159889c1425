// The install target and the desktop's side of the file associations: an
// install into a private prefix is laid out as the program expects, its
// desktop entry is valid, the installed programs find their libraries, and
// associating a type in the dialog makes Kelbra the desktop's default for it
// until the type is released, when the previous answer is back.
#include "handlers/common/HandlerTestKit.h"
#include "engine/RegistryOverride.h"
#include "platform/system/DevicePath.h"
#include "shell/CommandIds.h"
#include "shell/DesktopAssociation.h"
#include "shell/FileAssociations.h"
#include "shell/MainFrame.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadText(fs::path const& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DesktopIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
        // The installed share/ first; the system's for the types themselves.
        setenv("XDG_DATA_DIRS", (m_prefix / "share").string().append(":/usr/share").c_str(), 1);
        unsetenv("XDG_CURRENT_DESKTOP");
        unsetenv("DESKTOP_SESSION");
        auto const installed = HandlerTest::RunTool({ KELBRA_CMAKE_COMMAND, "--install", KELBRA_BUILD_DIR,
                                                      "--prefix", m_prefix.string() });
        ASSERT_EQ(installed.exitCode, 0) << installed.output;
    }

    std::string QueryDefault(std::string const& mimeType) const
    {
        auto const answer = HandlerTest::RunTool({ "xdg-mime", "query", "default", mimeType });
        std::string text = answer.output;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    CTestFolder m_folder;
    fs::path const m_prefix = m_folder / "prefix";
    CRegistryOverride m_registry { (m_folder / "registry").string() };
};

TEST_F(DesktopIntegrationTest, InstalledProgramsFindTheirLibrariesAndTheDesktopEntryIsValid)
{
    for (const char* file : { "bin/kelbra", "bin/kelbra-cli", "lib/kelbra/kelbra", "lib/kelbra/kelbra-cli",
                              "lib/kelbra/KelbraServer.so", "lib/kelbra/Cores/Zip.so", "lib/kelbra/Cores/Tar.so",
                              "share/kelbra/help/KelbraMobile.htm", "share/icons/hicolor/64x64/apps/kelbra.png",
                              "share/applications/kelbra.desktop" })
        EXPECT_TRUE(fs::exists(m_prefix / file)) << file;
    EXPECT_TRUE(fs::is_symlink(m_prefix / "bin/kelbra"));

    fs::path const entry = m_prefix / "share/applications/kelbra.desktop";
    auto const validation = HandlerTest::RunTool({ "desktop-file-validate", entry.string() });
    EXPECT_EQ(validation.exitCode, 0) << validation.output;
    EXPECT_EQ(validation.output, "") << "no warnings either";
    std::string const text = ReadText(entry);
    // A temporary prefix needs no quoting.
    EXPECT_NE(text.find("\nExec=" + (m_prefix / "bin/kelbra").string() + " %f\n"), std::string::npos) << text;
    // Every type the association dialog can give to Kelbra is one the entry declares.
    for (const wchar_t* extension : { L".ZIP", L".ARJ", L".BZ2", L".CHM", L".CPIO", L".DEB", L".ISO", L".LZH",
                                      L".GZ", L".RAR", L".RPM", L".TAR", L".Z" }) {
        for (const char* type : MimeTypesOfExtension(extension))
            EXPECT_NE(text.find(std::string(type) + ";"), std::string::npos) << type;
    }

    // The installed command-line program, started through its link, finds the
    // handler libraries of the prefix.
    fs::path const data = m_folder / "hello.txt";
    std::ofstream(data) << "hello from the installed tree\n";
    fs::path const archive = m_folder / "hello.zip";
    auto const made = HandlerTest::RunTool(
        { (m_prefix / "bin/kelbra-cli").string(), "a", "-tzip", archive.string(), data.string() }, m_folder.Path());
    ASSERT_EQ(made.exitCode, 0) << made.output;
    auto const listed = HandlerTest::RunTool({ "unzip", "-l", archive.string() });
    EXPECT_NE(listed.output.find("hello.txt"), std::string::npos) << listed.output;
}

TEST_F(DesktopIntegrationTest, AssociatingMakesKelbraTheDefaultAndReleasingRestoresTheOldAnswer)
{
    // Another program owns zip files in the user's configuration; tar files
    // have no entry of the user's.
    fs::create_directories(m_folder / "data/applications");
    std::ofstream(m_folder / "data/applications/other-archiver.desktop")
        << "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=application/zip;\n";
    ASSERT_EQ(HandlerTest::RunTool({ "xdg-mime", "default", "other-archiver.desktop", "application/zip" }).exitCode, 0);
    std::string const zipBefore = QueryDefault("application/zip");
    std::string const tarBefore = QueryDefault("application/x-tar");
    ASSERT_EQ(zipBefore, "other-archiver.desktop");
    fs::path const userList = m_folder / "config/mimeapps.list";
    ASSERT_EQ(ReadText(userList).find("application/x-tar="), std::string::npos);

    ApplyAssociationText(L".ZIP;.TAR;");
    EXPECT_EQ(QueryDefault("application/zip"), kDesktopFileId);
    EXPECT_EQ(QueryDefault("application/x-tar"), kDesktopFileId);
    EXPECT_NE(ReadText(userList).find("application/x-tar=kelbra.desktop"), std::string::npos);
    // ".Z" is inside ".ZIP" for the registry, but the desktop takes whole names only.
    EXPECT_EQ(ReadText(userList).find("application/x-compress="), std::string::npos);

    ApplyAssociationText(L".TAR;");
    EXPECT_EQ(QueryDefault("application/zip"), zipBefore);
    EXPECT_EQ(QueryDefault("application/x-tar"), kDesktopFileId);

    ApplyAssociationText(L"");
    EXPECT_EQ(QueryDefault("application/zip"), zipBefore);
    EXPECT_EQ(QueryDefault("application/x-tar"), tarBefore);
    EXPECT_EQ(ReadText(userList).find(kDesktopFileId), std::string::npos) << ReadText(userList);
}

TEST_F(DesktopIntegrationTest, ReleasingLeavesADefaultTheUserChangedSince)
{
    ApplyAssociationText(L".GZ;");
    ASSERT_EQ(QueryDefault("application/gzip"), kDesktopFileId);
    fs::create_directories(m_folder / "data/applications");
    std::ofstream(m_folder / "data/applications/newer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Newer\nExec=true %f\nMimeType=application/gzip;\n";
    ASSERT_EQ(HandlerTest::RunTool({ "xdg-mime", "default", "newer.desktop", "application/gzip" }).exitCode, 0);

    ApplyAssociationText(L"");
    EXPECT_EQ(QueryDefault("application/gzip"), "newer.desktop");
}

TEST_F(DesktopIntegrationTest, AnArchiveOpenedFromTheDesktopGoesToTheRunningProgram)
{
    fs::path const data = m_folder / "note.txt";
    std::ofstream(data) << "opened from the desktop\n";
    fs::path const archive = m_folder / "my archive.zip";
    ASSERT_EQ(HandlerTest::RunTool({ "zip", "-j", archive.string(), data.string() }).exitCode, 0);

    fs::create_directories(m_folder / "home");
    CProgramRun run((m_folder / "home").string());
    run.Start();
    // The user associates zip files in 选项 › 文件关联.
    run.Send(Command::FileAssociations);
    run.TypeInto(1064, L".zip");
    run.Kit().TapTitleOk();
    ASSERT_EQ(QueryDefault("application/zip"), kDesktopFileId);

    // A file manager opens the archive: xdg-open starts the installed program
    // from the desktop entry, which hands the path to the running one. (xdg-open
    // asks only that a display is named; the started program needs none.)
    setenv("DISPLAY", ":kelbra-test", 1);
    setenv("KELBRA_BACKEND", "headless", 1);
    auto const opened = HandlerTest::RunTool({ "xdg-open", archive.string() });
    unsetenv("DISPLAY");
    unsetenv("KELBRA_BACKEND");
    ASSERT_EQ(opened.exitCode, 0) << opened.output;
    run.Kit().WaitIdle();
    EXPECT_EQ(run.View(), kViewPane1);
    std::wstring const path = run.Kit().OnUiThread([] { return std::wstring(MainFrame().Pane(1).PathText().Ptr()); });
    // The pane walked into the archive.
    EXPECT_EQ(path, HostPathToDevicePath(archive.string()) + L"\\");
    EXPECT_TRUE(run.Kit().OnUiThread([] { return MainFrame().Pane(1).IsInArchive(); }));
    run.Exit();
}

}
