// Command lookup.
#include "engine/CommandSpec.h"

int FindCommand(std::span<CCommandSpec const> table, CWideString const& word, CWideString& tail)
{
    // The tail is cleared first, so it stays empty on no match and on an exact-word match.
    tail.Empty();
    // Rows are tried in table order, so a tail-allowed row hides any later row whose word begins
    // with its word.
    for (std::size_t row = 0; row < table.size(); ++row) {
        CCommandSpec const& spec = table[row];
        int const length = CWideString::TextLength(spec.m_word);
        if (spec.m_tailAllowed) {
            if (word.Length() >= length && word.Left(length) == spec.m_word) {
                tail = word.Mid(length);
                return static_cast<int>(row);
            }
        } else if (word == spec.m_word) {
            return static_cast<int>(row);
        }
    }
    return -1;
}
