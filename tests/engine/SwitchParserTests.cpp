#include "core/TextError.h"
#include "engine/ArchiveSwitches.h"
#include "engine/CommandWords.h"
#include "engine/SwitchParser.h"
#include "tests/core/StringPrinter.h"

#include <gtest/gtest.h>

namespace {

// One row of every kind, plus rows that compete for the same letters.
CSwitchSpec const kTestTable[] = {
    { L"A", SwitchKind::Flag, false },
    { L"AB", SwitchKind::Flag, true },
    { L"S", SwitchKind::FlagWithMinus, false },
    { L"B", SwitchKind::BoundedTail, true, 1, 3 },
    { L"F", SwitchKind::FreeTail, true, 2 },
    { L"C", SwitchKind::CharChoice, false, 0, 0, L"xy-" },
    { L"CM", SwitchKind::CharChoice, false, 1, 0, L"01" },
    { L"E", SwitchKind::FreeTail, false, 0 },
    { L"DUP", SwitchKind::Flag, false },
    { L"dup", SwitchKind::Flag, false }, // same identifier ignoring case: never chosen
};

// Renders what the parser recorded: each present switch in table order with its
// minus (S-), char index (C:1) or tails (F[ab][cd]), then " | word" for each
// non-switch word. A raised error renders as "error: <text>".
CWideString Parse(std::span<CSwitchSpec const> table, const wchar_t* commandLine)
{
    CWideStringList words;
    SplitCommandWords(commandLine, words);
    CSwitchParser parser(static_cast<int>(table.size()));
    try {
        parser.ParseWords(table, words);
    } catch (CTextError const& error) {
        return L"error: " + error.Text();
    }
    CWideString result;
    for (int row = 0; row < parser.SwitchCount(); ++row) {
        CSwitchState const& state = parser[row];
        if (!state.m_present)
            continue;
        CSwitchSpec const& spec = table[static_cast<std::size_t>(row)];
        if (!result.IsEmpty())
            result += L' ';
        result += spec.m_identifier;
        if (spec.m_kind == SwitchKind::FlagWithMinus && state.m_withMinus)
            result += L'-';
        if (spec.m_kind == SwitchKind::CharChoice)
            result += CWideString(L":") + std::to_wstring(state.m_charIndex).c_str();
        for (CWideString const& tail : state.m_tails)
            result += L"[" + tail + L"]";
    }
    for (CWideString const& word : parser.NonSwitchWords())
        result += L" | " + word;
    return result;
}

struct CParseCase {
    const wchar_t* commandLine;
    const wchar_t* expected;
};

void ExpectParses(std::span<CSwitchSpec const> table, std::span<CParseCase const> cases)
{
    for (auto const& c : cases)
        EXPECT_EQ(Parse(table, c.commandLine), CWideString(c.expected)) << c.commandLine;
}

}

TEST(SwitchParser, RecognisesEveryKindOfSwitch)
{
    CParseCase const cases[] = {
        { L"-a", L"A" },
        { L"-s", L"S" },
        { L"-s-", L"S-" },
        { L"-s-a", L"A S-" },
        { L"-sa", L"A S" },
        { L"-b1", L"B[1]" },
        { L"-b123", L"B[123]" },
        { L"-b12-a", L"A B[12]" },   // a bounded tail stops before '-'
        { L"-b-1", L"B[-1]" },       // ... but its minimum is taken whatever it holds
        { L"-b1234", L"error: maxLen == kNoLen" }, // the 4 after the maximum is no switch
        { L"-b1 -b2", L"B[1][2]" },
        { L"-b1-b2", L"B[1][2]" },
        { L"-fab", L"F[ab]" },
        { L"-f-x-", L"F[-x-]" },     // a free tail takes the rest, '-' included
        { L"-f12 -f34", L"F[12][34]" },
        { L"-e", L"E[]" },           // minimum 0: an empty tail
        { L"-cx", L"C:0" },
        { L"-c-", L"C:2" },
        { L"-c", L"C:-1" },
        { L"-ca", L"A C:-1" },       // not in the set: read as the next switch
        { L"-cX", L"error: maxLen == kNoLen" }, // the set is case-sensitive
        { L"-cm0", L"CM:0" },
    };
    ExpectParses(kTestTable, cases);
}

TEST(SwitchParser, MatchesTheLongestIdentifierIgnoringCase)
{
    CParseCase const cases[] = {
        { L"-ab", L"AB" },
        { L"-Ab", L"AB" },
        { L"-A", L"A" },
        { L"-aab", L"A AB" },
        { L"-a-ab", L"A AB" },
        { L"-dup", L"DUP" },  // equal length: the first row wins
        { L"-DuP", L"DUP" },
        { L"-cm", L"error: switch is not full" }, // CM beats C even when its tail is missing
    };
    ExpectParses(kTestTable, cases);
}

TEST(SwitchParser, RaisesTheThreeErrors)
{
    CParseCase const cases[] = {
        { L"-", L"error: maxLen == kNoLen" },
        { L"-x", L"error: maxLen == kNoLen" },
        { L"-a-", L"error: maxLen == kNoLen" }, // a '-' must introduce a switch
        { L"-a -a", L"error: switch must be single" },
        { L"-a-a", L"error: switch must be single" },
        { L"-s -s-", L"error: switch must be single" },
        { L"-ab -ab", L"AB" }, // repeatable
        { L"-b", L"error: switch is not full" },
        { L"-fa", L"error: switch is not full" },
    };
    ExpectParses(kTestTable, cases);
}

TEST(SwitchParser, DoubleDashEndsSwitchRecognition)
{
    CParseCase const cases[] = {
        { L"x -a y", L"A | x | y" },
        { L"x -- -a --", L" | x | -a | --" },
        { L"-a -- -a", L"A | -a" },
        { L"/a a", L" | /a | a" }, // '/' is not a switch character
    };
    ExpectParses(kTestTable, cases);
}

TEST(SwitchParser, ParseSwitchWordReportsNonSwitchWords)
{
    CSwitchParser parser(static_cast<int>(std::size(kTestTable)));
    EXPECT_FALSE(parser.ParseSwitchWord(L"", kTestTable));
    EXPECT_FALSE(parser.ParseSwitchWord(L"abc", kTestTable));
    EXPECT_FALSE(parser.ParseSwitchWord(L"/a", kTestTable));
    EXPECT_FALSE(parser[0].m_present);
    EXPECT_EQ(parser[5].m_charIndex, -1);
    EXPECT_TRUE(parser.ParseSwitchWord(L"-a", kTestTable));
    EXPECT_TRUE(parser[0].m_present);
    // A switch recorded before an error stays recorded.
    EXPECT_THROW(parser.ParseSwitchWord(L"-s-q", kTestTable), CTextError);
    EXPECT_TRUE(parser[2].m_present);
    EXPECT_TRUE(parser.NonSwitchWords().IsEmpty());
}

TEST(SwitchParser, ParsesTheArchiveSwitchTable)
{
    CParseCase const cases[] = {
        { L"-ai!x", L"AI[!x]" },
        { L"-AI!x", L"AI[!x]" },
        { L"-slt", L"SLT" }, // not SI, SO or S-anything
        { L"-sfx", L"SFX[]" },
        { L"-sfx7z.sfx", L"SFX[7z.sfx]" },
        { L"-r", L"R:-1" },
        { L"-r-", L"R:1" },
        { L"-r0", L"R:0" },
        { L"-rx", L"error: switch is not full" }, // x starts X, whose tail needs two characters
        { L"-rx!a", L"X[!a] R:-1" },
        { L"-tzip -t7z", L"error: switch must be single" },
        { L"-i!a -i!b", L"I[!a][!b]" },
        { L"--help", L"-HELP" },
        { L"-? -h", L"? H" },
        { L"-an-ad", L"AN AD" },
        { L"-anad", L"AN AD" },
        { L"-ao", L"error: switch is not full" },
        { L"-aoa", L"AO:0" },
        { L"-aot", L"AO:3" },
        { L"-aoy", L"Y AO:-1" },
        { L"-p", L"P[]" },
        { L"-pSecret-Pass", L"P[Secret-Pass]" },
        { L"-seml", L"SEML[]" },
        { L"-seml.ann@example.org", L"SEML[.ann@example.org]" },
        { L"-o-x", L"O[-x]" },
        { L"-m", L"error: switch is not full" },
        { L"-mx=9 -mem=AES256", L"M[x=9][em=AES256]" },
        { L"-y -y", L"error: switch must be single" },
        { L"-scsUTF-8", L"SCS[UTF-8]" },
        { L"-slp- -so -si", L"SI[] SO SLP[-]" },
        { L"-ba-bd", L"BA BD" },
        { L"-bab", L"error: maxLen == kNoLen" },
        { L"-u- -uq0!other.zip", L"U[-][q0!other.zip]" },
        { L"-v10M -w", L"W[] V[10M]" },
        { L"-", L"error: maxLen == kNoLen" },
        { L"-q", L"error: maxLen == kNoLen" },
    };
    ExpectParses(kArchiveSwitchTable, cases);
}

TEST(SwitchParser, ParsesTheCommandStringsTheProgramBuilds)
{
    CParseCase const cases[] = {
        { L"x -o\"\\Storage Card\\Out Dir\\\" -ad -an -ai!\"\\My Documents\\a b.zip\" -pSecret",
            L"P[Secret] O[\\Storage Card\\Out Dir\\] AI[!\\My Documents\\a b.zip] AN AD | x" },
        { L"a -ad -tzip -pPass -seml \"\\Storage Card\\out.zip\" \"\\My Documents\\f 1.txt\" \"\\My Documents\\dir\"",
            L"T[zip] P[Pass] SEML[] AD | a | \\Storage Card\\out.zip | \\My Documents\\f 1.txt | \\My Documents\\dir" },
        { L"t -an -ai!\"\\x.zip\"", L"AI[!\\x.zip] AN | t" },
        { L"t -an -- -r \"--\" -y", L"AN | t | -r | -- | -y" },
    };
    ExpectParses(kArchiveSwitchTable, cases);
}
