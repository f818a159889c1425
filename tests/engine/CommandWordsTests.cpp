/*
 * Tests SplitCommandWords, which breaks a command line into words. Spaces outside quotes separate
 * words. Blanks, tabs and line feeds at the two ends are trimmed. Quote characters switch quoting
 * on and off anywhere inside a word and are removed. A word that ends up empty is left out. An
 * unclosed quote keeps everything to the end of the text in one word.
 */
#include "engine/CommandWords.h"
#include "tests/core/StringPrinter.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The result is copied into a std::vector so that EXPECT_EQ can compare it with the expected words
// and print both on failure.
std::vector<CWideString> Split(CWideString const& text)
{
    CWideStringList words;
    words.Add(L"left over from before"); // the list is cleared first
    SplitCommandWords(text, words);
    std::vector<CWideString> result;
    for (CWideString const& word : words)
        result.push_back(word);
    return result;
}

}

// Trace of the last row: a quote opens "a b", closes, and opens again straight away for "c d". No
// space lies between the two quoted parts, so they join into "a bc d"; the space before "e" then
// starts a new word.
TEST(SplitCommandWords, SplitsAtSpacesOutsideQuotes)
{
    struct Case {
        const char* what;
        const wchar_t* text;
        std::vector<CWideString> words;
    } const cases[] = {
        { "runs of spaces give no empty words", L"a  -tzip   x.zip", { L"a", L"-tzip", L"x.zip" } },
        { "the ends are trimmed of blanks, tabs and line feeds", L" \t a b \n", { L"a", L"b" } },
        { "a tab inside is part of a word", L"a\tb c", { L"a\tb", L"c" } },
        { "quotes inside a word", L"x -o\"My Files\" -an", { L"x", L"-oMy Files", L"-an" } },
        { "quoted switch tail with a path",
            L"t -an -ai!\"\\Storage Card\\My Docs\\a b.zip\"", { L"t", L"-an", L"-ai!\\Storage Card\\My Docs\\a b.zip" } },
        { "quotes open and close anywhere", L"a\"b c\"d", { L"ab cd" } },
        { "an empty pair of quotes is dropped", L"\"\" a \"\"", { L"a" } },
        { "an unclosed quote runs to the end", L"a \"unclosed  quote", { L"a", L"unclosed  quote" } },
        { "an empty text", L"", {} },
        { "only blanks", L"  \t\n ", {} },
        { "the double dash is a plain word here", L"a -- -x", { L"a", L"--", L"-x" } },
        { "adjacent quoted words", L"\"a b\"\"c d\" e", { L"a bc d", L"e" } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(Split(c.text), c.words) << c.what;
}
