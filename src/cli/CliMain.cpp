// kelbra-cli: the command-line front end to the archive engine.
//
// For now it only checks a command line against the archive grammar: the
// arguments are joined into one command string (each quoted, so that spaces
// survive), split into words, parsed against the archive switch table, and the
// command, the switches and the remaining words are printed. A line the grammar
// refuses prints "Incorrect command line" and ends with exit code 7.
#include "core/StringConvert.h"
#include "core/TextError.h"
#include "engine/ArchiveSwitches.h"
#include "engine/CommandWords.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitCommandLineError = 7;

constexpr const char* kUsage = "Usage: kelbra-cli <command> [<switches>...] <archive> [<file names>...]\n"
                               "\n"
                               "Commands:\n"
                               "  a  add files to an archive         u  update files in an archive\n"
                               "  d  delete files from an archive    t  test an archive\n"
                               "  e  extract without folder paths    x  extract with full paths\n"
                               "  l  list archives\n"
                               "\n"
                               "Switches include -t<type>, -o<folder>, -p<password>, -r, -ao<a|s|u|t>,\n"
                               "-i!<name>, -x!<name>, -ai!<archive>, -an, -y; '--' ends the switches.\n";

void Print(CWideString const& text)
{
    CNarrowString const bytes = WideToNarrow(text, CP_UTF8);
    std::fwrite(bytes.Ptr(), 1, static_cast<std::size_t>(bytes.Length()), stdout);
}

int Refuse()
{
    std::fputs("Incorrect command line\n", stderr);
    return kExitCommandLineError;
}

// Joins the arguments into one command string. There is no escape for a double
// quote inside a quoted word, so such an argument cannot be passed on.
bool JoinArguments(int argc, char** argv, CWideString& commandLine)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strchr(argv[i], '"'))
            return false;
        if (i > 1)
            commandLine += L' ';
        commandLine += L'"';
        commandLine += NarrowToWide(CNarrowString(argv[i]), CP_ACP);
        commandLine += L'"';
    }
    return true;
}

void PrintSwitches(CSwitchParser const& parser)
{
    for (int row = 0; row < kArchiveSwitchCount; ++row) {
        CSwitchState const& state = parser[row];
        if (!state.m_present)
            continue;
        CSwitchSpec const& spec = kArchiveSwitchTable[static_cast<std::size_t>(row)];
        CWideString line = CWideString(L"switch -") + spec.m_identifier;
        if (spec.m_kind == SwitchKind::CharChoice && state.m_charIndex >= 0)
            line += spec.m_charSet[state.m_charIndex];
        if (state.m_tails.IsEmpty())
            Print(line + L'\n');
        for (CWideString const& tail : state.m_tails)
            Print(line + L" " + tail + L'\n');
    }
}

int Run(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(kUsage, stdout);
        return kExitCommandLineError;
    }
    CWideString commandLine;
    if (!JoinArguments(argc, argv, commandLine))
        return Refuse();

    CWideStringList words;
    SplitCommandWords(commandLine, words);
    CSwitchParser parser(kArchiveSwitchCount);
    try {
        parser.ParseWords(kArchiveSwitchTable, words);
    } catch (CTextError const&) {
        return Refuse();
    }

    if (parser[kSwitchHelpQuestion].m_present || parser[kSwitchHelpH].m_present || parser[kSwitchHelpLong].m_present) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }

    CWideStringList const& nonSwitchWords = parser.NonSwitchWords();
    if (nonSwitchWords.IsEmpty())
        return Refuse();
    CWideString commandWord = nonSwitchWords[0];
    commandWord.MakeUpper();
    CWideString tail;
    int const command = FindCommand(kArchiveCommandTable, commandWord, tail);
    if (command < 0)
        return Refuse();

    Print(CWideString(L"command ") + kArchiveCommandTable[static_cast<std::size_t>(command)].m_word + L'\n');
    PrintSwitches(parser);
    for (int i = 1; i < nonSwitchWords.Count(); ++i)
        Print(CWideString(L"word ") + nonSwitchWords[i] + L'\n');
    return kExitOk;
}

}

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (std::exception const& error) {
        std::fprintf(stderr, "kelbra-cli: %s\n", error.what());
        return 2;
    }
}
