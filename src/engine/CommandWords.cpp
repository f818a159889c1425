// Command word splitting.
#include "engine/CommandWords.h"

void SplitCommandWords(CWideString const& text, CWideStringList& words)
{
    words.Clear();
    CWideString rest(text);
    // Only the ends are trimmed of line feeds and tabs; inside the text a space
    // is the only separator.
    rest.Trim(L" \n\t");

    CWideString word;
    bool quoted = false;
    for (wchar_t const c : rest) {
        if (c == L'"') {
            quoted = !quoted;
        } else if (c == L' ' && !quoted) {
            if (!word.IsEmpty())
                words.Add(word);
            word.Empty();
        } else {
            word += c;
        }
    }
    if (!word.IsEmpty())
        words.Add(word);
}
