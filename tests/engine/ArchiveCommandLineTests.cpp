/*
 * Exercises ParseArchiveCommand, which turns one command line into CArchiveJobOptions or throws
 * CArchiveCommandLineException with a message. A fixture fills a scratch folder in SetUp, and each
 * test builds commands from its device paths. Those commands go through Parse, which fails the
 * test on any error, or through ErrorOf, which returns the message. The results are checked field
 * by field: command kind, archive lists, censor groups rendered by DescribeCensor, update options,
 * overwrite mode and flags. The last test runs a copy of this binary in a child process to see the
 * error when no handlers are installed.
 */
#include "engine/ArchiveCommandLine.h"
#include "engine/ArchiveCommandLineException.h"
#include "engine/FileSystemHelpers.h"
#include "engine/FormatList.h"
#include "engine/contract/HandlerEntry.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

using EngineTest::DescribeCensor;
using EngineTest::Utf8;
using EngineTest::Wide;

// Runs the whole conversion; the error text, or "" when it succeeded.
std::string Convert(CWideString const& command, CArchiveJobOptions& options)
{
    // Only the builder's own exception is caught here; any other exception leaves Convert and
    // GoogleTest reports it as a failure.
    try {
        ParseArchiveCommand(command, options);
    } catch (CArchiveCommandLineException const& error) {
        return Utf8(error.Text());
    }
    // Callers compare against "", so success is told apart from failure only by the empty text.
    return "";
}

std::string ErrorOf(CWideString const& command)
{
    // Fresh options for each call, so no field carries over from an earlier command.
    CArchiveJobOptions options;
    return Convert(command, options);
}

// Quoting keeps a path with a space, such as "arc one.zip", as a single argument.
CWideString Quoted(CWideString const& path) { return L"\"" + path + L"\""; }

// Archives and files for the commands:
//   arc one.zip
//   many\A.zip many\b.zip many\c.zip many\notes.txt
//   folders\dir.zip\ (a folder)
//   src\f1.txt src\dir\f2.txt
class ArchiveCommandLineTest : public testing::Test {
protected:
    // The files are rebuilt for each test. The names under many/ are created out of order (b, A,
    // c), so the sorting test cannot pass just because of creation order.
    void SetUp() override
    {
        m_folder.MakeFile("arc one.zip");
        for (const char* name : { "many/b.zip", "many/A.zip", "many/c.zip", "many/notes.txt", "src/f1.txt",
                                  "src/dir/f2.txt" })
            m_folder.MakeFile(name);
        // A folder whose name ends in .zip lets the pattern tests show that folders are not taken
        // as archives.
        m_folder.MakeFolder("folders/dir.zip");
    }

    // Every path goes through m_folder.Device, so expectations compare against the same form the
    // parser received.
    CWideString Path(std::string const& relative) const { return m_folder.Device(relative); }
    CWideString Archive() const { return Path("arc one.zip"); }
    // The -an -ai! pair the panel writes for one archive.
    CWideString SelectArchive() const { return L" -an -ai!" + Quoted(Archive()); }

    // On an error the test is marked failed but the partly filled options are still returned,
    // which is why callers guard indexing with ASSERT.
    CArchiveJobOptions Parse(CWideString const& command)
    {
        CArchiveJobOptions options;
        std::string const error = Convert(command, options);
        EXPECT_EQ(error, "") << Utf8(command);
        return options;
    }

    EngineTest::CScratchFolder m_folder;
};

TEST_F(ArchiveCommandLineTest, TheTestCommandThePanelWrites)
{
    CArchiveJobOptions const options = Parse(L"t" + SelectArchive());
    EXPECT_EQ(options.m_command, CommandKind::Test);
    // ASSERT stops the test before index 0 is read from an empty list.
    ASSERT_EQ(options.m_archivePathsSorted.Count(), 1);
    EXPECT_EQ(options.m_archivePathsSorted[0], Archive());
    // The full-path list must hold the same archives as the sorted list; ToSet ignores their
    // order.
    EXPECT_EQ(EngineTest::ToSet(options.m_archivePathsFullSorted), EngineTest::ToSet(options.m_archivePathsSorted));
    // No file names and no -i: every item, through the implicit "*".
    EXPECT_EQ(DescribeCensor(options.m_censor), (std::vector<std::string> { "group ", ": +*" }));
    // The implicit item matches a file three folders deep, even though the group line shows no r
    // mark.
    EXPECT_TRUE(CheckPath(options.m_censor.Groups()[0].m_root, L"deep\\inside\\f.txt", PathKind::File));
    EXPECT_TRUE(options.m_outputFolder.IsEmpty());
    // Without -y or -ao the parser asks before overwriting.
    EXPECT_EQ(options.m_overwriteMode, OverwriteMode::AskBefore);
}

TEST_F(ArchiveCommandLineTest, TheExtractCommandsThePanelWrites)
{
    CWideString const out = Path("out");
    // The rows cover an attached password, a quoted password with spaces and dashes, and a bare -p
    // that still counts as given with empty text. They also cover -ad written straight after -an,
    // an upper-case command letter with extra spaces, and an output folder that already ends in a
    // backslash.
    struct {
        CWideString command;
        CommandKind kind;
        bool dialog;
        bool passwordGiven;
        const wchar_t* password;
    } const cases[] = {
        { L"x -o" + Quoted(out) + SelectArchive(), CommandKind::ExtractFull, false, false, L"" },
        { L"x -o" + Quoted(out) + L" -ad" + SelectArchive() + L" -pSecret", CommandKind::ExtractFull, true, true,
          L"Secret" },
        { L"x -o" + Quoted(out) + SelectArchive() + L" -p\"two words-and-dashes\"", CommandKind::ExtractFull, false,
          true, L"two words-and-dashes" },
        { L"x -o" + Quoted(out) + SelectArchive() + L" -p", CommandKind::ExtractFull, false, true, L"" },
        { L"X   -o" + Quoted(out + L"\\") + L" -an-ad -ai!" + Quoted(Archive()), CommandKind::ExtractFull, true, false,
          L"" },
        { L"e -o" + Quoted(out) + SelectArchive(), CommandKind::Extract, false, false, L"" },
        { L"T" + SelectArchive(), CommandKind::Test, false, false, L"" },
    };
    for (auto const& row : cases) {
        // Adds the command to every failure message inside this iteration.
        SCOPED_TRACE(Utf8(row.command));
        CArchiveJobOptions const options = Parse(row.command);
        EXPECT_EQ(options.m_command, row.kind);
        EXPECT_EQ(options.m_showDialog, row.dialog);
        EXPECT_EQ(options.m_passwordEnabled, row.passwordGiven);
        EXPECT_EQ(options.m_password, CWideString(row.password));
        if (row.kind != CommandKind::Test) {
            // Given as out or as out\, the output folder ends in exactly one backslash.
            EXPECT_EQ(options.m_outputFolder, out + L"\\");
        }
        ASSERT_EQ(options.m_archivePathsSorted.Count(), 1);
        EXPECT_EQ(options.m_archivePathsSorted[0], Archive());
    }
}

TEST_F(ArchiveCommandLineTest, TheAddCommandThePanelWrites)
{
    // The destination lies in a folder that SetUp never creates.
    CWideString const destination = Path("dest/new.zip");
    CArchiveJobOptions const options = Parse(L"a -tzip " + Quoted(destination) + L" " + Quoted(Path("src/f1.txt")) + L" "
                                             + Quoted(Path("src/dir")));
    EXPECT_EQ(options.m_command, CommandKind::Add);
    CUpdateJobOptions const& update = options.m_update;
    // -tzip selects the Zip library under CoresFolder() and the format class id built from 0x01.
    EXPECT_EQ(update.m_handlerLibraryPath, CoresFolder() + L"Zip.so");
    EXPECT_EQ(update.m_formatClassId, MakeFormatClassId(0x01));
    EXPECT_EQ(update.m_archivePath.m_prefix, Path("dest") + L"\\");
    EXPECT_EQ(update.m_archivePath.m_name, CWideString(L"new"));
    EXPECT_EQ(update.m_archivePath.m_baseExtension, CWideString(L"zip"));
    EXPECT_EQ(update.m_archivePath.m_volumeExtension, CWideString(L"zip"));
    // FinalPath joins the split parts back into the path that was typed.
    EXPECT_EQ(update.m_archivePath.FinalPath(), destination);
    EXPECT_TRUE(update.m_updateArchiveItself);
    ASSERT_EQ(update.m_targets.Count(), 1);
    EXPECT_EQ(update.m_targets[0].m_actionSet, AddActionSet);
    EXPECT_FALSE(update.m_emailMode);
    EXPECT_FALSE(options.m_passwordEnabled);
    // The censor root is the folder shared by both inputs, src\, and each input is listed relative
    // to it.
    EXPECT_EQ(DescribeCensor(options.m_censor),
              (std::vector<std::string> { "group " + Utf8(Path("src")) + "\\", ": +f1.txt", ": +dir" }));

    // -seml with nothing after it turns on email mode with an empty address and no removal
    // afterwards.
    CArchiveJobOptions const mail = Parse(L"a -ad -tzip -pPw -seml " + Quoted(destination) + L" "
                                          + Quoted(Path("src/f1.txt")));
    EXPECT_TRUE(mail.m_showDialog);
    EXPECT_TRUE(mail.m_passwordEnabled);
    EXPECT_EQ(mail.m_password, CWideString(L"Pw"));
    EXPECT_TRUE(mail.m_update.m_emailMode);
    EXPECT_TRUE(mail.m_update.m_emailAddress.IsEmpty());
    EXPECT_FALSE(mail.m_update.m_emailRemoveAfter);
}

TEST_F(ArchiveCommandLineTest, FailuresCarryTheirMessages)
{
    CWideString const missing = Path("missing.zip");
    // Messages are compared as exact UTF-8 text. Volume sizes are refused at zero, with an unknown
    // suffix, or when the value overflows 64 bits: 18446744073709551616 is 2^64, and 17179869184G
    // is 2^34 times 2^30, also 2^64.
    struct {
        CWideString command;
        const char* error;
    } const cases[] = {
        { L"", "Incorrect command line" },
        { L"-y", "Incorrect command line" },                           // no command word
        { L"ax x.zip", "Incorrect command line" },                     // two letters
        { L"ADD x.zip", "Incorrect command line" },
        { L"q x.zip", "Incorrect command line" },
        { L"a", "Incorrect command line" },                            // no archive name
        { L"x -", "Incorrect command line" },                          // a lone '-'
        { L"a -tzip -t7z x.zip", "Incorrect command line" },           // a switch given twice
        { L"x -ao" + SelectArchive(), "Incorrect command line" },      // -ao needs its character
        { L"x -aoy" + SelectArchive(), "Incorrect command line" },     // a character outside "asut"
        { L"x -scsKOI8" + SelectArchive(), "Incorrect command line" },
        { L"x -an -ai!", "Incorrect command line" },                   // tail too short
        { L"x -an -air!", "Incorrect command line" },                  // too short after the prefix
        { L"x -an -ai?x", "Incorrect command line" },                  // unknown argument type
        { L"x -an -ai#abc", "Incorrect command line" },
        { L"a -i!a -i!", "Incorrect command line" },
        { L"x -si" + SelectArchive(), "Reading archives from stdin is not implemented" },
        { L"l -si x.zip", "Reading archives from stdin is not implemented" },
        { L"x" + SelectArchive() + L" C:\\x\\y.txt", "Cannot use absolute pathnames for this command" },
        { L"t" + SelectArchive() + L" \\abs\\name", "Cannot use absolute pathnames for this command" },
        { L"t -an -ai!" + Quoted(missing), "cannot find archive" },
        { L"t " + Quoted(missing), "cannot find archive" },
        { L"t -an -ai!" + Quoted(Path("folders/*.zip")), "there is no such archive" }, // folders only
        { L"l -an -ai!" + Quoted(Path("many/*.rar")), "there is no such archive" },
        { L"l -an -ai!" + Quoted(Path("many/*.ZIP")), "there is no such archive" },   // names keep their case
        { L"a -tnosuch x.zip", "Incorrect archive type was assigned" },
        { L"a -v10MB x.zip", "Incorrect volume size" },
        { L"a -vM x.zip", "Incorrect volume size" },
        { L"a -v10X x.zip", "Incorrect volume size" },
        { L"a -v0 x.zip", "Incorrect volume size" },                   // a volume must hold a byte
        { L"a -v18446744073709551616 x.zip", "Incorrect volume size" },
        { L"a -v17179869184G x.zip", "Incorrect volume size" },        // 2^34 GiB overflows
        { L"a -so -seml x.zip", "stdout mode and email mode cannot be combined" },
        { L"a -u x.zip", "Incorrect command line" },
        { L"a -up2 x.zip", "Incorrect command line" },                 // refused combinations
        { L"a -uq2 x.zip", "Incorrect command line" },
        { L"a -ur1 x.zip", "Incorrect command line" },
        { L"a -up x.zip", "Incorrect command line" },                  // a letter without digit
        { L"a -up4 x.zip", "Incorrect command line" },
        { L"a -ux1! x.zip", "Incorrect command line" },                // '!' with no path
        { L"a -ux1?y.zip x.zip", "Incorrect command line" },
    };
    // The command is streamed so that a failure names its row.
    for (auto const& row : cases)
        EXPECT_EQ(ErrorOf(row.command), row.error) << Utf8(row.command);
}

TEST_F(ArchiveCommandLineTest, TheErrorIsTheOptionBuildersOwnType)
{
    // A bare unknown command word is enough to raise the error.
    try {
        CArchiveJobOptions options;
        ParseArchiveCommand(L"zz", options);
        FAIL() << "no error raised";
    } catch (CTextError const& error) {
        // The error is caught as CTextError, but its dynamic type is CArchiveCommandLineException,
        // so callers can catch either.
        EXPECT_NE(dynamic_cast<CArchiveCommandLineException const*>(&error), nullptr);
        EXPECT_STREQ(error.what(), "Incorrect command line");
    }
}

TEST_F(ArchiveCommandLineTest, ArchivePathsAreTakenApartByTheFormatsExtension)
{
    // In these rows the extension is split off only when it equals the format's extension without
    // regard to case, or is exe under -sfx. The name keeps any other suffix, and m_volumeExtension
    // holds the format's lower-case extension.
    struct {
        const wchar_t* switches;
        const wchar_t* archive;
        const wchar_t* prefix;
        const wchar_t* name;
        const wchar_t* base;
        const wchar_t* volume;
    } const cases[] = {
        { L"-tzip", L"name.ZIP", L"", L"name", L"ZIP", L"zip" },      // the typed spelling is kept
        { L"-tzip", L"name.", L"", L"name", L"", L"zip" },
        { L"-tzip", L"name.tar", L"", L"name.tar", L"", L"zip" },     // another extension stays in the name
        { L"-tzip", L".zip", L"", L".zip", L"zip", L"zip" },          // a dot first is no extension
        { L"-tzip", L"dir\\name", L"dir\\", L"name", L"zip", L"zip" },
        { L"-tzip", L"d.x/n.zip", L"d.x/", L"n", L"zip", L"zip" },
        { L"-tzip -sfx", L"setup.exe", L"", L"setup", L"exe", L"zip" },
        { L"-tzip -sfx", L"setup.zip", L"", L"setup.zip", L"", L"zip" },
        { L"-ttar", L"b.tar", L"", L"b", L"tar", L"tar" },
        { L"-t7Z", L"c.7z", L"", L"c", L"7z", L"7z" },                // the format name without case
        { L"", L"d.zip", L"", L"d", L"zip", L"zip" },                // Zip without -t
    };
    // Each row is parsed as an add command, so the archive word is split as the destination.
    for (auto const& row : cases) {
        CWideString const command = CWideString(L"a ") + row.switches + L" " + row.archive;
        CArchiveJobOptions const options = Parse(command);
        CArchivePathParts const& path = options.m_update.m_archivePath;
        EXPECT_EQ(path.m_prefix, CWideString(row.prefix)) << Utf8(command);
        EXPECT_EQ(path.m_name, CWideString(row.name)) << Utf8(command);
        EXPECT_EQ(path.m_baseExtension, CWideString(row.base)) << Utf8(command);
        EXPECT_EQ(path.m_volumeExtension, CWideString(row.volume)) << Utf8(command);
    }
}

// ParseArchivePath splits against the base extension set beforehand. TemporaryPath then gives
// "\work\" + "backup" + ".zip" + ".tmp" + "1".
TEST(ArchivePathPartsTest, ComposesFinalAndTemporaryNames)
{
    CArchivePathParts parts;
    parts.m_baseExtension = L"zip";
    ParseArchivePath(L"\\data\\backup.zip", parts);
    EXPECT_EQ(parts.FinalPath(), CWideString(L"\\data\\backup.zip"));
    parts.m_temporaryPrefix = L"\\work\\";
    parts.m_temporaryPostfix = L"1";
    EXPECT_EQ(parts.TemporaryPath(), CWideString(L"\\work\\backup.zip.tmp1"));
    // With no base extension, FinalPath drops the dot as well as the extension.
    parts.m_baseExtension.Empty();
    EXPECT_EQ(parts.FinalPath(), CWideString(L"\\data\\backup"));
}

TEST_F(ArchiveCommandLineTest, VolumeSizes)
{
    // Suffixes ignore case: k is 1024, m is 2^20, g is 2^30, and b or no suffix means bytes. Each
    // -v appends one size in order, so 10M is 10 × 1048576 = 10485760.
    struct {
        const wchar_t* switches;
        std::vector<UInt64> sizes;
    } const cases[] = {
        { L"-v10M", { 10485760 } },
        { L"-v10m", { 10485760 } },
        { L"-v100k -v1g -v123 -v5b", { 102400, 1073741824, 123, 5 } },
        { L"-v17179869183G", { 17179869183ull << 30 } }, // the largest that fits
    };
    for (auto const& row : cases) {
        CArchiveJobOptions const options = Parse(CWideString(L"a ") + row.switches + L" x.zip");
        // The sizes are copied into a std::vector so that EXPECT_EQ can compare and print them.
        std::vector<UInt64> const sizes(options.m_update.m_volumeSizes.begin(), options.m_update.m_volumeSizes.end());
        EXPECT_EQ(sizes, row.sizes) << Utf8(row.switches);
    }
}

TEST_F(ArchiveCommandLineTest, UpdateActionStrings)
{
    // Digit 0 after q sets the ArchiveOnly state to Ignore; the other states keep the add
    // defaults.
    CUpdateActionSet otherSet = AddActionSet;
    otherSet[PairState::ArchiveOnly] = UpdateAction::Ignore;
    // -u- stops the archive itself from being updated. The !other.zip path turns the q0 set into a
    // separate target, split by the zip extension.
    CArchiveJobOptions const other = Parse(L"a -u- -uq0!other.zip x.zip");
    EXPECT_FALSE(other.m_update.m_updateArchiveItself);
    ASSERT_EQ(other.m_update.m_targets.Count(), 1);
    EXPECT_EQ(other.m_update.m_targets[0].m_actionSet, otherSet);
    EXPECT_EQ(other.m_update.m_targets[0].m_pathParts.m_name, CWideString(L"other"));
    EXPECT_EQ(other.m_update.m_targets[0].m_pathParts.m_baseExtension, CWideString(L"zip"));

    CUpdateActionSet pairs = AddActionSet;
    pairs[PairState::ArchiveNotSelected] = UpdateAction::Ignore;
    pairs[PairState::ArchiveOnly] = UpdateAction::WriteDeletionMarker;
    // Without a path, p0 and Q3 edit the archive's own set; the letter may be upper case.
    CArchiveJobOptions const edited = Parse(L"a -up0Q3 x.zip");
    ASSERT_EQ(edited.m_update.m_targets.Count(), 1);
    EXPECT_EQ(edited.m_update.m_targets[0].m_actionSet, pairs);

    // A set without a path only changes the archive itself while it is written.
    CArchiveJobOptions const dropped = Parse(L"a -u- -up0 -u- x.zip");
    EXPECT_TRUE(dropped.m_update.m_targets.IsEmpty());

    // The archive's own add set stays target 0 and the new set becomes target 1. second.7z keeps
    // its extension in the name because the format is zip.
    CArchiveJobOptions const second = Parse(L"a -uR0!sub\\second.7z x.zip");
    ASSERT_EQ(second.m_update.m_targets.Count(), 2);
    EXPECT_EQ(second.m_update.m_targets[0].m_actionSet, AddActionSet);
    EXPECT_EQ(second.m_update.m_targets[1].m_pathParts.m_prefix, CWideString(L"sub\\"));
    EXPECT_EQ(second.m_update.m_targets[1].m_pathParts.m_name, CWideString(L"second.7z"));
    EXPECT_TRUE(second.m_update.m_targets[1].m_pathParts.m_baseExtension.IsEmpty());

    // The command letters u and d choose their predefined sets for the archive itself.
    EXPECT_EQ(Parse(L"u x.zip").m_update.m_targets[0].m_actionSet, UpdateActionSet);
    EXPECT_EQ(Parse(L"d x.zip").m_update.m_targets[0].m_actionSet, DeleteActionSet);
    EXPECT_EQ(Parse(L"d x.zip").m_command, CommandKind::Delete);
}

// In PairState order, the integer value of each state's action must equal the listed digit.
TEST(UpdateActionSetTest, PredefinedSetsFollowTheirDigits)
{
    struct {
        CUpdateActionSet set;
        std::vector<int> digits;
    } const cases[] = {
        { AddActionSet, { 1, 1, 2, 2, 2, 2, 2 } },     { UpdateActionSet, { 1, 1, 2, 1, 2, 1, 2 } },
        { FreshenActionSet, { 1, 1, 0, 1, 2, 1, 2 } }, { SyncActionSet, { 1, 0, 2, 1, 2, 1, 2 } },
        { DeleteActionSet, { 1, 0, 0, 0, 0, 0, 0 } },
    };
    for (auto const& row : cases) {
        for (int state = 0; state < kPairStateCount; ++state)
            EXPECT_EQ(static_cast<int>(row.set[static_cast<PairState>(state)]), row.digits[static_cast<std::size_t>(state)]);
    }
}

TEST_F(ArchiveCommandLineTest, EmailWorkingFolderAndMethodProperties)
{
    // A dot after -seml turns on removal afterwards, and the dot is not part of the address.
    CArchiveJobOptions const remove = Parse(L"a -seml.someone@example.com x.zip");
    EXPECT_TRUE(remove.m_update.m_emailMode);
    EXPECT_TRUE(remove.m_update.m_emailRemoveAfter);
    EXPECT_EQ(remove.m_update.m_emailAddress, CWideString(L"someone@example.com"));
    CArchiveJobOptions const keep = Parse(L"a -semlsomeone@example.com x.zip");
    EXPECT_FALSE(keep.m_update.m_emailRemoveAfter);
    EXPECT_EQ(keep.m_update.m_emailAddress, CWideString(L"someone@example.com"));

    CWideString temp;
    ASSERT_TRUE(GetSystemTempFolder(temp));
    // A bare -w means the system temp folder, and -w with a path uses that path unchanged.
    EXPECT_EQ(Parse(L"a -w x.zip").m_update.m_workingFolder, temp);
    EXPECT_EQ(Parse(L"a -w\\work x.zip").m_update.m_workingFolder, CWideString(L"\\work"));
    EXPECT_TRUE(Parse(L"a x.zip").m_update.m_workingFolder.IsEmpty());

    // Each -m is split at its first '=': -mhe gets an empty value, and -mpass==x keeps "=x" as its
    // value.
    CArchiveJobOptions const methods = Parse(L"a -mx=9 -mm=Deflate -mhe -mpass==x x.zip");
    std::vector<std::pair<std::string, std::string>> properties;
    for (CMethodProperty const& property : methods.m_update.m_methodProperties)
        properties.emplace_back(Utf8(property.m_name), Utf8(property.m_value));
    EXPECT_EQ(properties, (std::vector<std::pair<std::string, std::string>> {
                              { "x", "9" }, { "m", "Deflate" }, { "he", "" }, { "pass", "=x" } }));

    // Under an extract command, -m properties go to m_extractProperties instead of the update
    // options.
    CArchiveJobOptions const extract = Parse(L"x -mcp=936" + SelectArchive());
    ASSERT_EQ(extract.m_extractProperties.Count(), 1);
    EXPECT_EQ(extract.m_extractProperties[0].m_name, CWideString(L"cp"));
    EXPECT_EQ(extract.m_extractProperties[0].m_value, CWideString(L"936"));

    // For add, -si with a name is accepted and the name becomes the stdin item's name, although
    // the extract row in the failure table refuses -si.
    CArchiveJobOptions const input = Parse(L"a -siname.txt x.zip");
    EXPECT_TRUE(input.m_update.m_stdInMode);
    EXPECT_EQ(input.m_update.m_stdInItemName, CWideString(L"name.txt"));
}

TEST_F(ArchiveCommandLineTest, FileNamesAndRecursion)
{
    struct {
        const wchar_t* command;
        std::vector<std::string> censor;
    } const cases[] = {
        { L"a -tzip x.zip", { "group ", ": +*" } },
        { L"a -tzip -r x.zip", { "group ", ": +* r" } },
        { L"a -tzip -r0 x.zip", { "group ", ": +* r" } },   // "*" holds a wildcard
        { L"a -tzip -r- x.zip", { "group ", ": +*" } },
        { L"a -tzip x.zip -i!*.txt", { "group ", ": +*.txt" } }, // an -i takes the place of "*"
        { L"a -tzip x.zip @list.txt", {} },                 // list files are not read
        { L"a x.zip -ir!*.c", { "group ", ": +*.c r" } },
        { L"a x.zip -ir-!*.c", { "group ", ": +*.c" } },
        { L"a x.zip -ir0!name", { "group ", ": +name" } },
        { L"a x.zip -ir0!*.c", { "group ", ": +*.c r" } },
        { L"a -r x.zip -i!a", { "group ", ": +a r" } },
        { L"a -r0 x.zip docs\\ b.txt *.h", { "group ", ": +docs/", ": +b.txt", ": +*.h r" } },
        { L"a x.zip -x!*.tmp", { "group ", ": +*", ": -*.tmp" } },
        { L"a x.zip -i@list.txt", {} },
    };
    for (auto const& row : cases)
        EXPECT_EQ(DescribeCensor(Parse(row.command).m_censor), row.censor) << Utf8(row.command);

    // The loop adds kMaxNameParts + 1 folder parts, and with "f" the path has one part more than
    // the limit allows.
    CWideString deep = L"a x.zip ";
    for (int i = 0; i <= kMaxNameParts; ++i)
        deep += L"d\\";
    EXPECT_EQ(ErrorOf(deep + L"f"), "Incorrect command line");
}

TEST_F(ArchiveCommandLineTest, OverwriteModes)
{
    struct {
        const wchar_t* switches;
        OverwriteMode mode;
    } const cases[] = {
        { L"", OverwriteMode::AskBefore },         { L"-y", OverwriteMode::OverwriteAll },
        { L"-aoa", OverwriteMode::OverwriteAll },  { L"-aos", OverwriteMode::SkipExisting },
        { L"-aou", OverwriteMode::RenameNew },     { L"-aot", OverwriteMode::RenameExisting },
        { L"-y -aos", OverwriteMode::SkipExisting },
    };
    for (auto const& row : cases) {
        CArchiveJobOptions const options = Parse(CWideString(L"x ") + row.switches + SelectArchive());
        EXPECT_EQ(options.m_overwriteMode, row.mode) << Utf8(row.switches);
    }
}

TEST_F(ArchiveCommandLineTest, RecordedFlags)
{
    // -slt asks for technical listing, -ba turns headers off, -bd turns percentage off, -slp asks
    // for large pages, and -so writes to stdout.
    CArchiveJobOptions const listing = Parse(L"l -slt -ba -bd -slp -so" + SelectArchive());
    EXPECT_EQ(listing.m_command, CommandKind::List);
    EXPECT_TRUE(listing.m_technicalListing);
    EXPECT_FALSE(listing.m_enableHeaders);
    EXPECT_TRUE(listing.m_percentageDisabled);
    EXPECT_TRUE(listing.m_largePages);
    EXPECT_TRUE(listing.m_stdOutMode);
    EXPECT_FALSE(listing.m_helpRequested);
    // Only the exact spelling -slp sets large pages.
    EXPECT_FALSE(Parse(L"l -slpx" + SelectArchive()).m_largePages);
    for (const wchar_t* help : { L" -?", L" -h", L" --help" })
        EXPECT_TRUE(Parse(L"l" + SelectArchive() + help).m_helpRequested) << Utf8(help);

    struct {
        const wchar_t* name;
        UInt32 codePage;
    } const pages[] = { { L"UTF-8", 65001 }, { L"win", 0 }, { L"Dos", 1 } };
    for (auto const& page : pages)
        EXPECT_EQ(Parse(L"l -scs" + CWideString(page.name) + SelectArchive()).m_listCodePage, page.codePage);
    EXPECT_EQ(Parse(L"l" + SelectArchive()).m_listCodePage, 65001u);
}

TEST_F(ArchiveCommandLineTest, ArchivesFromPatternsAreSortedAndChosenByExactName)
{
    // Pattern matches are listed sorted, in both the short and the full list.
    CArchiveJobOptions const all = Parse(L"t -an -ai!" + Quoted(Path("many/*.zip")));
    std::vector<CWideString> const expected { Path("many/A.zip"), Path("many/b.zip"), Path("many/c.zip") };
    ASSERT_EQ(all.m_archivePathsSorted.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all.m_archivePathsSorted[i], expected[static_cast<std::size_t>(i)]);
        EXPECT_EQ(all.m_archivePathsFullSorted[i], expected[static_cast<std::size_t>(i)]);
    }
    // An exclude without a folder applies to the archive group too.
    CArchiveJobOptions const some = Parse(L"t -an -ai!" + Quoted(Path("many/*.zip")) + L" -ax!b.zip");
    EXPECT_EQ(EngineTest::ToSet(some.m_archivePathsSorted),
              (std::set<std::string> { Utf8(Path("many/A.zip")), Utf8(Path("many/c.zip")) }));
    // Another spelling is another name.
    CArchiveJobOptions const spelt = Parse(L"t -an -ai!" + Quoted(Path("many/*.zip")) + L" -ax!B.ZIP");
    EXPECT_EQ(spelt.m_archivePathsSorted.Count(), 3);
    // Several -ai switches; the archive name word without -an.
    CArchiveJobOptions const two = Parse(L"t " + Quoted(Archive()) + L" -ai!" + Quoted(Path("many/c.zip")));
    EXPECT_EQ(EngineTest::ToSet(two.m_archivePathsSorted),
              (std::set<std::string> { Utf8(Archive()), Utf8(Path("many/c.zip")) }));
    EXPECT_EQ(two.m_archiveName, Archive());
}

TEST_F(ArchiveCommandLineTest, ExtractFileNamesStayRelative)
{
    // For extract, a name with a folder stays relative: docs becomes a child node holding +*.txt,
    // while the exclude stays at the root.
    CArchiveJobOptions const options = Parse(L"x" + SelectArchive() + L" docs\\*.txt -x!*.tmp");
    EXPECT_EQ(DescribeCensor(options.m_censor),
              (std::vector<std::string> { "group ", ": -*.tmp", "/docs: +*.txt" }));
}

TEST(ArchiveCommandLineChildTest, NoHandlersInAnEmptyProgramFolder)
{
    // In the child process the role is set, so only this branch runs, without a Cores folder
    // beside the binary.
    if (ChildRole() == "no-handlers") {
        // Runs as a copy of this program in a folder without Cores.
        EXPECT_EQ(ErrorOf(L"a -tzip x.zip f.txt"), "There are no installed archive handlers");
        return;
    }
    EngineTest::CScratchFolder folder;
    std::string const copy = folder.HostOf("engine_tests");
    // The running binary is copied into an empty scratch folder and made executable, so the child
    // finds no handlers.
    std::filesystem::copy_file("/proc/self/exe", copy);
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    // Only this test runs in the child, with the role variable that selects the branch above.
    int const child = StartTestInChildProcess(
        "ArchiveCommandLineChildTest.NoHandlersInAnEmptyProgramFolder", { { "KELBRA_TEST_CHILD_ROLE", "no-handlers" } },
        copy);
    ASSERT_GE(child, 0);
    // An exit code of 0 means every expectation in the child passed.
    EXPECT_EQ(WaitForChildProcess(child), 0);
}

}
