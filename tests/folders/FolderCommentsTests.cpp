// Item comments and their file "klfs.dat": the stored bytes, reading rules,
// round trips through the folder, and saves that fail without losing the
// comments already stored.
#include "folders/FileSystemFolder.h"
#include "folders/FolderComments.h"
#include "tests/folders/FolderTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

using namespace FolderTest;

namespace {

// Opens a file-system folder over the scratch folder's device path with a backslash appended, then
// reloads its items so that FindItem can see the files the test made before the call.
CComPtr<IVirtualFolder> OpenScratch(EngineTest::CScratchFolder const& scratch)
{
    CWideString path = scratch.Device();
    path += L'\\';
    CComPtr<IVirtualFolder> folder;
    EXPECT_EQ(CreateFileSystemFolder(path, nullptr, folder.Out()), S_OK);
    // Reloading is skipped when creation failed, so a bad create shows up as a failed expectation
    // and a null result rather than a call through a null pointer.
    if (folder) {
        EXPECT_EQ(folder->ReloadItems(), S_OK);
    }
    return folder;
}

// With no text the property value stays empty, which the folder takes as removing the comment, as
// the round-trip test checks. The item is looked up by its relative name on every call, so each
// call uses the folder's current order.
HRESULT SetComment(IVirtualFolder* folder, std::string const& item, std::optional<std::string> const& text)
{
    CPropValue value;
    if (text)
        value = Wide(*text);
    int const index = FindItem(folder, item);
    EXPECT_GE(index, 0) << item;
    return Query<IFolderActions>(folder)->SetItemProperty(static_cast<UInt32>(index), kpidComment, &value, nullptr);
}

std::string Comment(IVirtualFolder* folder, std::string const& item)
{
    int const index = FindItem(folder, item);
    auto const text = ItemText(folder, static_cast<UInt32>(index), kpidComment);
    return text ? Utf8(CWideString(text->c_str())) : "<none>";
}

// The dot entries are left out and the names are sorted, so comparisons do not depend on readdir
// order. A directory that cannot be opened gives an empty list. The tests use it to show that a
// save leaves no extra file behind.
std::vector<std::string> FolderEntries(std::string const& host)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(host.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string const name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}

// Each case feeds raw bytes to Parse and compares the entries in index order. A leading blank
// makes the name empty, so that line is dropped. A line with only a name is dropped. One invalid
// UTF-8 sequence drops every entry, not only its own line.
TEST(FolderComments, ParsesLines)
{
    struct Case {
        const char* why;
        std::string bytes;
        std::vector<std::pair<std::string, std::string>> pairs; // sorted by name without case
    };
    // The zero-byte case is built with an explicit length of 11, so the zero and the "b y" line
    // after it stay in the input. A plain literal would end at the zero.
    Case const cases[] = {
        { "plain entry", "a.txt hello\r\n", { { "a.txt", "hello" } } },
        { "quoted name with blanks", "\"my file.txt\" the comment\r\n", { { "my file.txt", "the comment" } } },
        { "tab separates too", "a.txt\tcomment\r\n", { { "a.txt", "comment" } } },
        { "blanks trimmed", "a.txt    spaced out \t\r\n", { { "a.txt", "spaced out" } } },
        { "a leading blank leaves the name empty", "  a.txt comment\r\n", {} },
        { "LF alone ends a line", "a x\nb y", { { "a", "x" }, { "b", "y" } } },
        { "lone CR removed", "a x\ry\r\n", { { "a", "xy" } } },
        { "signature and empty line", "\xEF\xBB\xBF\r\nn \xE4\xB8\xAD\r\n", { { "n", "中" } } },
        { "name only is ignored", "lonely\r\nb c\r\n", { { "b", "c" } } },
        { "empty name is ignored", "\"\" comment\r\n", {} },
        { "zero byte ends the text", std::string("a x\r\n\0b y\r\n", 11), { { "a", "x" } } },
        { "sorted without case", "b 2\r\nA 1\r\nc 3\r\n", { { "A", "1" }, { "b", "2" }, { "c", "3" } } },
        { "invalid UTF-8 gives nothing", "a x\r\nb \xC3\x28\r\n", {} },
        { "empty file", "", {} },
    };
    for (auto const& c : cases) {
        CFolderComments comments;
        comments.Parse(c.bytes);
        std::vector<std::pair<std::string, std::string>> pairs;
        for (int i = 0; i < comments.Count(); ++i)
            pairs.emplace_back(Utf8(comments[i].m_name), Utf8(comments[i].m_comment));
        EXPECT_EQ(pairs, c.pairs) << c.why;
    }
}

// Set calls are applied in order and the exact bytes from Format are checked. Only a character
// above 127 adds the signature line. Entries are written sorted without case, so "A.txt" comes
// before "b.txt". An empty or blank comment deletes the entry. Names keep their case, so "a" and
// "A" are two entries. The CR LF pair in "one\r\ntwo" is written as two blanks.
TEST(FolderComments, StoredBytes)
{
    struct Case {
        const char* why;
        std::vector<std::pair<std::string, std::string>> set; // applied in order
        std::string bytes;
    };
    Case const cases[] = {
        { "ASCII only has no signature", { { "b.txt", "two" }, { "A.txt", "one" } }, "A.txt one\r\nb.txt two\r\n" },
        { "a name with a blank is quoted", { { "my file.txt", "x" } }, "\"my file.txt\" x\r\n" },
        { "a character above 127 adds the signature line", { { "a", "中文" } },
          "\xEF\xBB\xBF\r\na \xE4\xB8\xAD\xE6\x96\x87\r\n" },
        { "an empty comment removes the entry", { { "a", "x" }, { "b", "y" }, { "a", "" } }, "b y\r\n" },
        { "a blank comment removes it too", { { "a", "x" }, { "a", " \t " } }, "" },
        { "the same name replaces", { { "a", "x" }, { "a", "y" } }, "a y\r\n" },
        { "names that differ in case are two files", { { "a", "x" }, { "A", "y" } }, "A y\r\na x\r\n" },
        { "a line break stays on one line", { { "a", "one\r\ntwo" } }, "a one  two\r\n" },
    };
    for (auto const& c : cases) {
        CFolderComments comments;
        for (auto const& [name, text] : c.set)
            comments.Set(Wide(name), Wide(text));
        EXPECT_EQ(comments.Format(), c.bytes) << c.why;
        CFolderComments reread;
        // Re-parsing the written bytes checks only the count. It catches a written line the reader
        // would drop, but not a changed text.
        reread.Parse(comments.Format());
        EXPECT_EQ(reread.Count(), comments.Count()) << c.why;
    }
}

// Two comments are set through the folder, and the exact klfs.dat it writes is checked. A second
// folder object then reads the file back. klfs.dat is listed as an item but has no comment.
// Clearing both comments leaves klfs.dat in place with zero bytes rather than deleting it.
TEST(FolderComments, RoundTripThroughTheFolder)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("my file.txt");
    scratch.MakeFile("plain.txt");
    auto folder = OpenScratch(scratch);
    // The comment holds non-ASCII text, so the signature line is written. The name holds a blank,
    // so it is written in quotes.
    EXPECT_EQ(SetComment(folder, "my file.txt", "中文 注释 with blanks"), S_OK);
    // The leading and trailing blanks are trimmed before storing, so the file holds "plain.txt
    // trimmed".
    EXPECT_EQ(SetComment(folder, "plain.txt", "  trimmed  "), S_OK);
    EXPECT_EQ(ReadHostFile(scratch.HostOf("klfs.dat")),
              "\xEF\xBB\xBF\r\n\"my file.txt\" 中文 注释 with blanks\r\nplain.txt trimmed\r\n");
    // A new folder object reads the file back.
    auto again = OpenScratch(scratch);
    EXPECT_EQ(Comment(again, "my file.txt"), "中文 注释 with blanks");
    EXPECT_EQ(Comment(again, "plain.txt"), "trimmed");
    EXPECT_EQ(Comment(again, "klfs.dat"), "<none>");

    EXPECT_EQ(SetComment(again, "plain.txt", std::nullopt), S_OK); // VT_EMPTY removes
    EXPECT_EQ(SetComment(again, "my file.txt", ""), S_OK);
    EXPECT_EQ(ReadHostFile(scratch.HostOf("klfs.dat")), "");
    // After a removal the folder reports no comment for that item, not an empty one.
    EXPECT_EQ(Comment(again, "plain.txt"), "<none>");
    // No temporary file is left behind.
    EXPECT_EQ(FolderEntries(scratch.Host()), (std::vector<std::string> { "klfs.dat", "my file.txt", "plain.txt" }));
}

// A non-string value for kpidComment gives E_INVALIDARG. Any other property gives E_NOTIMPL. An
// index one past the last item gives E_INVALIDARG. The stored file is unchanged afterwards, so
// none of the refused calls rewrote it.
TEST(FolderComments, RefusesOtherValuesAndProperties)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("a.txt");
    WriteHostFile(scratch.HostOf("klfs.dat"), "a.txt old\r\n");
    auto folder = OpenScratch(scratch);
    auto actions = Query<IFolderActions>(folder);
    UInt32 const index = static_cast<UInt32>(FindItem(folder, "a.txt"));
    CPropValue number;
    number = UInt32 { 5 };
    EXPECT_EQ(actions->SetItemProperty(index, kpidComment, &number, nullptr), E_INVALIDARG);
    CPropValue text(L"new");
    EXPECT_EQ(actions->SetItemProperty(index, kpidName, &text, nullptr), E_NOTIMPL);
    // ItemCount is the first index past the end, the smallest value that is out of range.
    EXPECT_EQ(actions->SetItemProperty(ItemCount(folder), kpidComment, &text, nullptr), E_INVALIDARG);
    EXPECT_EQ(ReadHostFile(scratch.HostOf("klfs.dat")), "a.txt old\r\n");
}

// The file's bytes are invalid, so the folder shows no comment for the item at all, the same rule
// Parse follows.
TEST(FolderComments, InvalidFileGivesNoComments)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("a.txt");
    WriteHostFile(scratch.HostOf("klfs.dat"), "a.txt \xFF\xFE broken\r\n");
    auto folder = OpenScratch(scratch);
    EXPECT_EQ(Comment(folder, "a.txt"), "<none>");
}

// Two save failures are each expected to return ERROR_ACCESS_DENIED as an HRESULT and leave the
// old bytes in place.
TEST(FolderComments, FailedSaveKeepsTheOldFile)
{
    EngineTest::CScratchFolder scratch;
    scratch.MakeFile("a.txt");
    scratch.MakeFile("b.txt");
    std::string const old = "a.txt first\r\nb.txt second\r\n";
    WriteHostFile(scratch.HostOf("klfs.dat"), old);

    // A read-only comment file is not replaced.
    chmod(scratch.HostOf("klfs.dat").c_str(), 0444);
    {
        // The folder is scoped to this block, so it is released before the file check and the
        // permission change that follow.
        auto folder = OpenScratch(scratch);
        EXPECT_EQ(SetComment(folder, "a.txt", "changed"), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
        // After the failed save the folder still shows "first". It never shows text that was not
        // stored.
        EXPECT_EQ(Comment(folder, "a.txt"), "first");
    }
    EXPECT_EQ(ReadHostFile(scratch.HostOf("klfs.dat")), old);
    chmod(scratch.HostOf("klfs.dat").c_str(), 0644);

    // A folder where no temporary file can be made: the save fails before the
    // old file is touched.
    scratch.OpenToOthers();
    // The comment file is made writable by anyone. The folder's 0555 mode, which forbids creating
    // entries in it, is then the only obstacle to the save.
    chmod(scratch.HostOf("klfs.dat").c_str(), 0666);
    chmod(scratch.Host().c_str(), 0555);
    // The child only touches the comment file: a forked child must not start
    // the platform's change watcher, whose thread the parent may be holding.
    CWideString folderPath = scratch.Device();
    folderPath += L'\\';
    // The save runs in an unprivileged child because a privileged process would pass the
    // permission checks. Exit code 0 means that Save returned access denied.
    int const code = RunUnprivileged([&] {
        CFolderComments comments;
        // Load and Save take the path with its trailing backslash, the same form OpenScratch gives
        // CreateFileSystemFolder.
        comments.Load(folderPath);
        comments.Set(L"b.txt", L"changed");
        return comments.Save(folderPath) == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) ? 0 : 1;
    });
    // The folder is made writable again before the checks, so the scratch folder can be cleaned
    // up.
    chmod(scratch.Host().c_str(), 0755);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadHostFile(scratch.HostOf("klfs.dat")), old);
    // The listing shows that no partly written temporary file stays beside the old one.
    EXPECT_EQ(FolderEntries(scratch.Host()), (std::vector<std::string> { "a.txt", "b.txt", "klfs.dat" }));
}
