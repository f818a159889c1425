// The store's plain text and the sorted list: how lines are read (quotes,
// trimming, line ends from other writers), how they are written, and how the
// list finds, replaces and orders identifiers.
#include "passwords/PasswordList.h"
#include "passwords/PasswordText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

Entries EntriesOf(CPasswordList const& list)
{
    Entries entries;
    for (int i = 0; i < list.Count(); ++i)
        entries.emplace_back(list[i].identifier.Ptr(), list[i].password.Ptr());
    return entries;
}

// Parses into a fresh list and flattens it. The return value of ParsePasswordText is not checked
// here.
Entries Parse(std::wstring const& text)
{
    CPasswordList list;
    ParsePasswordText(text, list);
    return EntriesOf(list);
}

// A parsing case; why states the rule and is printed when the case fails.
struct ParseCase {
    const char* why;
    std::wstring text;
    Entries expected;
};

TEST(PasswordText, ReadsLinesAsStoredFilesHoldThem)
{
    // Expected entries follow text order, as the first case shows: parsing does not sort.
    ParseCase const cases[] = {
        { "plain lines, text order kept", L"b 2\na 1\n", { { L"b", L"2" }, { L"a", L"1" } } },
        { "a quoted identifier keeps its space", L"\"my bank\" pin 12\n", { { L"my bank", L"pin 12" } } },
        { "the password is trimmed at both ends", L"id   two words \t\n", { { L"id", L"two words" } } },
        { "a tab ends an identifier", L"id\tsecret\n", { { L"id", L"secret" } } },
        { "carriage returns and a byte-order mark are ignored", L"\r\xFEFFid pw\r\nx y\r\n",
          { { L"id", L"pw" }, { L"x", L"y" } } },
        { "the last line needs no line feed", L"id pw", { { L"id", L"pw" } } },
        { "quotes inside an identifier are dropped; the closing one ends it", L"a\"b c\"d e\n",
          { { L"ab c", L"d e" } } },
        { "an identifier alone on its line takes the next line as its password", L"lonely\nnext line\n",
          { { L"lonely", L"next line" } } },
        { "an unclosed quote runs to the line end", L"\"open id\nthe pw\n", { { L"open id", L"the pw" } } },
        { "an empty identifier drops the line", L" pw\nok yes\n", { { L"ok", L"yes" } } },
        { "an empty password drops the line", L"id   \nok yes\n", { { L"ok", L"yes" } } },
        { "Chinese text", L"\"银行 卡\" 六六六\n", { { L"银行 卡", L"六六六" } } },
        { "nothing at all", L"", {} },
    };
    for (auto const& c : cases)
        EXPECT_EQ(Parse(c.text), c.expected) << c.why;
}

TEST(PasswordText, WritesQuotesOnlyWhereReadingNeedsThem)
{
    CPasswordList list;
    list.Set(L"plain", L"p w");
    list.Set(L"with space", L"x");
    list.Set(L"with\ttab", L"y");
    // FormatPasswordText quotes only identifiers that contain a space or a tab. Lines come out in
    // the list's sorted order.
    CWideString const text = FormatPasswordText(list);
    // A tab sorts before a space.
    EXPECT_STREQ(text.Ptr(), L"plain p w\n\"with\ttab\" y\n\"with space\" x\n");
    // Parsing the written text gives back the same list.
    EXPECT_EQ(Parse(text.Ptr()), EntriesOf(list));
}

TEST(PasswordText, PasswordSpacesAtTheEndsAreLostOnReading)
{
    CPasswordList list;
    list.Set(L"id", L"  padded  ");
    // The reader trims the password at both ends, so leading and trailing spaces do not survive a
    // save and load.
    EXPECT_EQ(Parse(FormatPasswordText(list).Ptr()), (Entries { { L"id", L"padded" } }));
}

TEST(PasswordList, KeepsIdentifiersSortedWithoutRegardToCase)
{
    CPasswordList list;
    list.Set(L"beta", L"1");
    list.Set(L"Alpha", L"2");
    list.Set(L"gamma", L"3");
    // Same identifier in other letters: the entry is replaced, not added.
    EXPECT_EQ(list.Set(L"ALPHA", L"changed"), 0);
    EXPECT_EQ(EntriesOf(list), (Entries { { L"Alpha", L"changed" }, { L"beta", L"1" }, { L"gamma", L"3" } }));
    // Find ignores case and gives -1 when no entry matches.
    EXPECT_EQ(list.Find(L"GAMMA"), 2);
    EXPECT_EQ(list.Find(L"delta"), -1);
    EXPECT_TRUE(list.Remove(L"Beta"));
    // The second Remove fails because the entry is already gone.
    EXPECT_FALSE(list.Remove(L"beta"));
    EXPECT_EQ(EntriesOf(list), (Entries { { L"Alpha", L"changed" }, { L"gamma", L"3" } }));
}

TEST(PasswordList, SortOrdersAppendedEntriesByUpperCase)
{
    CPasswordList list;
    for (const wchar_t* id : { L"b", L"_x", L"A", L"c" })
        list.Append(CPasswordEntry(id, L"p"));
    list.Sort();
    // '_' (0x5F) sorts after the upper-case letters, as upper-casing makes it.
    std::vector<std::wstring> order;
    for (int i = 0; i < list.Count(); ++i)
        order.emplace_back(list[i].identifier.Ptr());
    // 'c' upper-cases to 'C' (0x43), which is below '_' (0x5F), so "_x" comes after "c".
    EXPECT_EQ(order, (std::vector<std::wstring> { L"A", L"b", L"c", L"_x" }));
}

}
