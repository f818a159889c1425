// Feeds arbitrary bytes, taken as a UTF-8 command string, through word splitting,
// the archive switch table and the command lookup. Anything but a CTextError
// from the parser (or a sanitizer report) is a fault.
#include "core/StringConvert.h"
#include "core/TextError.h"
#include "engine/ArchiveSwitches.h"
#include "engine/CommandWords.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Command strings are short; longer inputs only slow the fuzzer down.
    constexpr std::size_t kMaxInput = 4096;
    if (size == 0 || size > kMaxInput)
        return 0;
    CWideString const text = NarrowToWide(CNarrowString(reinterpret_cast<const char*>(data), static_cast<int>(size)), CP_UTF8);
    CWideStringList words;
    SplitCommandWords(text, words);
    for (CWideString const& word : words) {
        if (word.IsEmpty())
            std::abort(); // splitting never yields empty words
    }
    CSwitchParser parser(kArchiveSwitchCount);
    try {
        parser.ParseWords(kArchiveSwitchTable, words);
    } catch (CTextError const&) {
        return 0;
    }
    if (!parser.NonSwitchWords().IsEmpty()) {
        CWideString command = parser.NonSwitchWords()[0];
        command.MakeUpper();
        CWideString tail;
        int const row = FindCommand(kArchiveCommandTable, command, tail);
        if (row >= kArchiveCommandCount || !tail.IsEmpty())
            std::abort();
    }
    return 0;
}
