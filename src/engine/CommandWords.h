// Splitting an archive command string into words.
//
// Words are separated by spaces; double quotes group text that holds spaces and
// may open and close anywhere inside a word (-o"My Files" is the word
// -oMy Files). Quotes are removed, empty words are dropped, and a quote that is
// never closed runs to the end of the text.
#pragma once

#include "core/WideStringList.h"

// Clears `words` and fills it with the words of `text`.
void SplitCommandWords(CWideString const& text, CWideStringList& words);
