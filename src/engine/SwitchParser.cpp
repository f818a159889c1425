// Switch word parsing.
#include "engine/SwitchParser.h"

#include "core/TextError.h"

#include <cassert>

namespace {

// These are the three messages documented in the header; callers see them as the text of the
// CTextError.
constexpr const char* kNoSwitchMatches = "maxLen == kNoLen";
constexpr const char* kSwitchMustBeSingle = "switch must be single";
constexpr const char* kSwitchIsNotFull = "switch is not full";

// True when `identifier` matches `word` at `position`, ignoring case. An
// identifier that would run past the end of the word does not match.
bool IdentifierMatches(CWideString const& word, int position, const wchar_t* identifier, int length)
{
    // The check is written as a subtraction so a long identifier is compared against the
    // characters left in the word, never read past it.
    if (length > word.Length() - position)
        return false;
    for (int i = 0; i < length; ++i) {
        if (CWideString::UpperChar(word[position + i]) != CWideString::UpperChar(identifier[i]))
            return false;
    }
    return true;
}

// The row with the longest identifier matching at `position`; the first row in
// table order among equally long ones. -1 when none matches.
int FindLongestSwitch(CWideString const& word, int position, std::span<CSwitchSpec const> table, int& matchLength)
{
    int found = -1;
    matchLength = 0;
    for (std::size_t row = 0; row < table.size(); ++row) {
        int const length = CWideString::TextLength(table[row].m_identifier);
        // An empty identifier would match without consuming anything.
        if (length > matchLength && IdentifierMatches(word, position, table[row].m_identifier, length)) {
            found = static_cast<int>(row);
            matchLength = length;
        }
    }
    return found;
}

void RequireTail(CSwitchSpec const& spec, int remaining)
{
    // For the tail kinds, remaining counts every character left in the word, including any '-'
    // that follows.
    if (remaining < spec.m_minLength)
        throw CTextError(kSwitchIsNotFull);
}

}

CSwitchParser::CSwitchParser(int switchCount)
    : m_switchCount(switchCount)
    , m_states(std::make_unique<CSwitchState[]>(static_cast<std::size_t>(switchCount)))
{
}

void CSwitchParser::ParseWords(std::span<CSwitchSpec const> table, CWideStringList const& words)
{
    bool switchesEnded = false;
    // States persist across words, so a non-repeatable switch given in two separate words also
    // raises "switch must be single".
    for (CWideString const& word : words) {
        if (!switchesEnded) {
            if (word == L"--") {
                switchesEnded = true;
                continue;
            }
            if (ParseSwitchWord(word, table))
                continue;
        }
        // Words before "--" that do not start with '-' are collected here too. After "--", even
        // words starting with '-' are collected.
        m_nonSwitchWords.Add(word);
    }
}

bool CSwitchParser::ParseSwitchWord(CWideString const& word, std::span<CSwitchSpec const> table)
{
    assert(table.size() == static_cast<std::size_t>(m_switchCount));
    if (word.IsEmpty() || word[0] != L'-')
        return false;

    int const length = word.Length();
    int position = 0;
    // Each pass takes one optional '-', one identifier and the identifier's tail. For "-ao-r" with
    // rows AO and R, position 0 skips '-', AO moves to 3, '-' moves to 4, R moves to 5, and the
    // loop ends.
    while (position < length) {
        // The '-' between switches is optional, so "-xy" parses as X then Y unless a row "XY"
        // exists, which wins as the longer match.
        if (word[position] == L'-')
            ++position;

        int identifierLength = 0;
        int const row = FindLongestSwitch(word, position, table, identifierLength);
        // A word that is just "-", or one ending in a lone '-', also lands here, because no
        // identifier fits in zero remaining characters.
        if (row < 0)
            throw CTextError(kNoSwitchMatches);
        CSwitchSpec const& spec = table[static_cast<std::size_t>(row)];
        CSwitchState& state = m_states[row];
        if (!spec.m_repeatable && state.m_present)
            throw CTextError(kSwitchMustBeSingle);
        state.m_present = true;
        position += identifierLength;

        int const remaining = length - position;
        switch (spec.m_kind) {
        case SwitchKind::Flag:
            break;
        case SwitchKind::FlagWithMinus:
            state.m_withMinus = remaining > 0 && word[position] == L'-';
            if (state.m_withMinus)
                ++position;
            break;
        case SwitchKind::CharChoice: {
            RequireTail(spec, remaining);
            // The index is reset for each occurrence, so only the last occurrence's choice is
            // kept.
            state.m_charIndex = -1;
            if (remaining > 0) {
                // A character outside the set is left to start the next switch.
                CWideString const charSet(spec.m_charSet);
                state.m_charIndex = charSet.Find(word[position]);
                if (state.m_charIndex >= 0)
                    ++position;
            }
            break;
        }
        case SwitchKind::FreeTail:
            RequireTail(spec, remaining);
            state.m_tails.Add(word.Mid(position));
            position = length;
            break;
        case SwitchKind::BoundedTail: {
            RequireTail(spec, remaining);
            int end = position + spec.m_minLength;
            // The first m_minLength characters are always taken, even a '-'. After that the tail
            // grows up to m_maxLength, stopping at a '-' or the end of the word. With minimum 1
            // and maximum 3, "-x12-y" gives X the tail "12" and continues at "-y".
            while (end - position < spec.m_maxLength && end < length && word[end] != L'-')
                ++end;
            state.m_tails.Add(word.Mid(position, end - position));
            position = end;
            break;
        }
        }
    }
    return true;
}
