// CCommandSpec and FindCommand: looking the command word of a command string up
// in a table of commands.
#pragma once

#include "core/StringBase.h"

#include <span>

// One row of a command table.
struct CCommandSpec {
    const wchar_t* m_word;
    // true: the word only has to begin with m_word; the remainder is the tail.
    bool m_tailAllowed;
};

// Index of the first row matching `word`, or -1. A row without a tail matches
// only the exact word (case-sensitive: callers upper-case the word first). `tail`
// receives the remainder for a tail-allowed row and is empty otherwise.
int FindCommand(std::span<CCommandSpec const> table, CWideString const& word, CWideString& tail);
