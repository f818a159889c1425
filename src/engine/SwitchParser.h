// CSwitchParser: recognises the switch words of a command against a table of
// switch descriptions and collects the words that are not switches.
//
// A switch word starts with '-' and may hold several switches, each optionally
// introduced by its own '-' (-ao-r holds AO and R). Identifiers match
// case-insensitively and the longest identifier wins. What follows an identifier
// depends on the row's kind (see SwitchKind). The word "--" ends switch
// recognition: it is dropped and every later word is a non-switch word.
//
// A word that starts with '-' but does not parse raises CTextError with one of
// "maxLen == kNoLen" (no identifier matches), "switch must be single" (a
// non-repeatable switch given twice) or "switch is not full" (tail shorter than
// the row's minimum). The parser is built for one command string and then
// discarded; after an error its states are not meaningful.
#pragma once

#include "core/WideStringList.h"
#include "platform/base/Types.h"

#include <memory>
#include <span>

enum class SwitchKind : Int32 {
    Flag = 0,          // nothing follows the identifier
    FlagWithMinus = 1, // an optional '-' follows
    BoundedTail = 2,   // a tail of minimum..maximum characters follows, ending before a '-'
    FreeTail = 3,      // the whole rest of the word is the tail
    CharChoice = 4,    // an optional character from the row's character set follows
};

// One row of a switch table.
struct CSwitchSpec {
    const wchar_t* m_identifier;      // without the leading '-', e.g. L"AO"
    SwitchKind m_kind;
    bool m_repeatable;                // false: the switch may appear once only
    Int32 m_minLength { 0 };          // minimum tail length (tail kinds and CharChoice)
    Int32 m_maxLength { 0 };          // maximum tail length (BoundedTail)
    const wchar_t* m_charSet { L"" }; // allowed post characters (CharChoice)
};

// What the parser recorded for one table row.
struct CSwitchState {
    bool m_present { false };
    bool m_withMinus { false };  // FlagWithMinus: the '-' was given
    CWideStringList m_tails;     // tail kinds: one tail per occurrence
    Int32 m_charIndex { -1 };    // CharChoice: index in the character set, -1 for none
};

class CSwitchParser {
public:
    // Builds one state per table row, all switches absent.
    explicit CSwitchParser(int switchCount);

    // Parses each word in order against `table`, which has the switch count rows.
    void ParseWords(std::span<CSwitchSpec const> table, CWideStringList const& words);

    // Records the switches of one word. Returns false when the word is not a
    // switch word (empty, or not starting with '-'); raises CTextError when it
    // starts with '-' but does not parse.
    bool ParseSwitchWord(CWideString const& word, std::span<CSwitchSpec const> table);

    int SwitchCount() const { return m_switchCount; }
    CSwitchState const& operator[](int index) const { return m_states[index]; }
    CWideStringList const& NonSwitchWords() const { return m_nonSwitchWords; }

private:
    int m_switchCount;
    std::unique_ptr<CSwitchState[]> m_states;
    CWideStringList m_nonSwitchWords;
};
