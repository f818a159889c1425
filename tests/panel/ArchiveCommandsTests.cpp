// The command strings the panes build for the drivers, blank for blank, and
// that the engine's parser reads them back as meant (names with blanks,
// passwords with blanks); texts that cannot be quoted are refused.
#include "core/TextError.h"
#include "engine/ArchiveCommandLine.h"
#include "engine/CommandWords.h"
#include "panel/ArchiveCommands.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using EngineTest::Utf8;
using EngineTest::Wide;

namespace {

// Adds the items in the given order, which is the order the built commands keep.
CWideStringList List(std::initializer_list<const wchar_t*> items)
{
    CWideStringList list;
    for (auto const* item : items)
        list.Add(CWideString(item));
    return list;
}

// Splits a command with the engine's own word splitter and converts each word to UTF-8, so the
// words are checked as the parser will read them.
std::vector<std::string> Words(CWideString const& command)
{
    CWideStringList words;
    SplitCommandWords(command, words);
    std::vector<std::string> result;
    for (auto const& word : words)
        result.push_back(Utf8(word));
    return result;
}

TEST(ArchiveCommandsTest, TestAndExtractCommandsPiecesInOrder)
{
    struct Case {
        const char* why;
        CWideString command;
        const wchar_t* expected;
    } const cases[] = {
        { "two archives: two blanks between t and -an, includes in selection order",
          BuildTestCommand(List({ L"\\d\\b.zip", L"\\d\\a b.zip" })),
          L"t  -an -ai!\"\\d\\b.zip\" -ai!\"\\d\\a b.zip\" " },
        { "with dialog into a folder: two blanks between -ad and -an",
          BuildExtractCommand(L"\\d\\out\\", true, List({ L"\\d\\a.zip", L"\\d\\c.7z" })),
          L"x -o\"\\d\\out\\\" -ad  -an -ai!\"\\d\\a.zip\" -ai!\"\\d\\c.7z\" " },
        { "no folder, no dialog", BuildExtractCommand(CWideString(), false, List({ L"\\a.zip" })),
          L"x  -an -ai!\"\\a.zip\" " },
        { "folder without trailing separator (extract to a new folder)",
          BuildExtractCommand(L"\\d\\a", false, List({ L"\\d\\a.tar.gz" })),
          L"x -o\"\\d\\a\"  -an -ai!\"\\d\\a.tar.gz\" " },
    };
    // Strings are compared blank for blank: a switch that is left out still leaves its separating
    // blank, which is where the double blanks come from, and each archive becomes -ai!"path"
    // followed by one blank.
    for (auto const& c : cases)
        EXPECT_EQ(Utf8(c.command), Utf8(CWideString(c.expected))) << c.why;
}

TEST(ArchiveCommandsTest, CompressCommandPiecesInOrder)
{
    // The archive path is the location, the name and ".zip" unless locationIsArchivePath is set;
    // then the location is used as it is and -ad is added even though withDialog is false.
    CCompressCommandRequest plain;
    plain.location = L"\\docs\\";
    plain.archiveName = L"report";
    plain.itemPaths = List({ L"\\docs\\report.txt" });

    CCompressCommandRequest mailWithPassword = plain;
    mailWithPassword.withDialog = true;
    mailWithPassword.mail = true;
    mailWithPassword.password = L"secret";
    mailWithPassword.itemPaths = List({ L"\\docs\\a b.txt", L"\\docs\\c" });

    CCompressCommandRequest archivePath = plain;
    archivePath.location = L"\\other\\x.zip";
    archivePath.locationIsArchivePath = true;

    struct Case {
        const char* why;
        // A reference is enough here because the three requests above outlive the array.
        CCompressCommandRequest const& request;
        const wchar_t* expected;
    } const cases[] = {
        { "one file, no dialog, no mail", plain, L"a -tzip \"\\docs\\report.zip\" \"\\docs\\report.txt\" " },
        { "the password comes after the archive path, before the items", mailWithPassword,
          L"a -ad -tzip -seml \"\\docs\\report.zip\" -psecret \"\\docs\\a b.txt\" \"\\docs\\c\" " },
        { "a location that is the archive path asks the dialog and adds no name", archivePath,
          L"a -ad -tzip \"\\other\\x.zip\" \"\\docs\\report.txt\" " },
    };
    for (auto const& c : cases)
        EXPECT_EQ(Utf8(BuildCompressCommand(c.request)), Utf8(CWideString(c.expected))) << c.why;
}

TEST(ArchiveCommandsTest, PasswordsWithBlanksStayOneWord)
{
    CCompressCommandRequest request;
    request.location = L"\\d\\";
    request.archiveName = L"x";
    request.password = L"two words";
    request.itemPaths = List({ L"\\d\\f" });
    CWideString const command = BuildCompressCommand(request);
    // After splitting, "-ptwo words" is one word, so the blank does not cut the password in two.
    EXPECT_EQ(Words(command), (std::vector<std::string> { "a", "-tzip", "\\d\\x.zip", "-ptwo words", "\\d\\f" }));
}

TEST(ArchiveCommandsTest, TextsWithDoubleQuotesAreRefused)
{
    CCompressCommandRequest request;
    request.location = L"\\d\\";
    request.archiveName = L"x";
    // A double quote inside a quoted word would end the quote early and let the rest read as a
    // switch of its own, so every builder throws CTextError instead of returning a command.
    request.itemPaths = List({ L"\\d\\a\" -pinjected \"b" });
    EXPECT_THROW(BuildCompressCommand(request), CTextError);
    request.itemPaths = List({ L"\\d\\f" });
    request.password = L"pa\"ss";
    EXPECT_THROW(BuildCompressCommand(request), CTextError);
    EXPECT_THROW(BuildTestCommand(List({ L"\\d\\\"a.zip" })), CTextError);
    EXPECT_THROW(BuildExtractCommand(L"\\o\"ut\\", false, List({ L"\\a.zip" })), CTextError);
}

TEST(ArchiveCommandsTest, ParserReadsTheBuiltCommands)
{
    EngineTest::CScratchFolder folder;
    folder.MakeFile("a b.zip");
    folder.MakeFolder("out dir");
    CArchiveJobOptions job;
    // A real archive and folder with blanks in their names go through the built command and the
    // parser: x reads as ExtractFull, the output folder keeps its trailing separator and no
    // password is switched on.
    ParseArchiveCommand(
        BuildExtractCommand(folder.Device("out dir") + L"\\", false, List({ folder.Device("a b.zip").Ptr() })), job);
    EXPECT_EQ(job.m_command, CommandKind::ExtractFull);
    EXPECT_EQ(Utf8(job.m_outputFolder), Utf8(folder.Device("out dir") + L"\\"));
    ASSERT_EQ(job.m_archivePathsFullSorted.Count(), 1);
    EXPECT_EQ(Utf8(job.m_archivePathsFullSorted[0]), Utf8(folder.Device("a b.zip")));
    EXPECT_FALSE(job.m_passwordEnabled);
}

TEST(ArchiveCommandsTest, DefaultNamesAndExtractFolders)
{
    EngineTest::CScratchFolder folder;
    folder.MakeFolder("photos");
    folder.MakeFile("photos/report.txt");
    folder.MakeFile("photos/report.final.txt");
    folder.MakeFile("photos/.hidden");
    // A name with one dot loses its extension, one with several is kept whole, a leading-dot name
    // or a folder at the root falls back to a fixed name, and true takes the parent folder's name.
    EXPECT_EQ(Utf8(DefaultArchiveName(folder.Device("photos/report.txt"), false)), "report");
    EXPECT_EQ(Utf8(DefaultArchiveName(folder.Device("photos/report.final.txt"), false)), "report.final.txt");
    EXPECT_EQ(Utf8(DefaultArchiveName(folder.Device("photos/report.txt"), true)), "photos");
    EXPECT_EQ(Utf8(DefaultArchiveName(folder.Device("photos/.hidden"), false)), "我的设备");
    EXPECT_EQ(Utf8(DefaultArchiveName(L"\\tmp", true)), "我的设备");

    // The extract folder name is cut at the first dot, so both extensions of backup.tar.gz go.
    EXPECT_EQ(Utf8(ExtractFolderName(L"a.b.c")), "a");
    EXPECT_EQ(Utf8(ExtractFolderName(L"backup.tar.gz")), "backup");
    EXPECT_EQ(Utf8(ExtractFolderName(L"plain")), "plain");
}

}
