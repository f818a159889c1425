// Parsing and formatting of the store's plain text.
#include "passwords/PasswordText.h"

#include "passwords/SecretMemory.h"

#include <climits>
#include <new>

namespace {

constexpr wchar_t kByteOrderMark = 0xFEFF;

bool IsTrimmed(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n'; }

bool NeedsQuotes(CWideString const& identifier)
{
    // A tab ends an unquoted identifier just as a space does, and a leading
    // byte-order mark would be skipped as the text's own on the first line.
    return identifier.Find(L' ') >= 0 || identifier.Find(L'\t') >= 0
        || (!identifier.IsEmpty() && identifier[0] == kByteOrderMark);
}

// The kept characters of one token, collected into a scratch buffer and
// handed out trimmed, as a string of exactly its length.
class CTokenBuilder {
public:
    explicit CTokenBuilder(std::size_t capacity)
        : m_scratch(capacity)
    {
    }

    void Reset() { m_length = 0; }
    void Add(wchar_t c) { m_scratch.Data()[m_length++] = c; }

    CWideString Trimmed() const
    {
        wchar_t const* chars = m_scratch.Data();
        std::size_t start = 0;
        std::size_t end = m_length;
        while (start < end && IsTrimmed(chars[start]))
            ++start;
        while (end > start && IsTrimmed(chars[end - 1]))
            --end;
        return CWideString(chars + start, static_cast<int>(end - start));
    }

private:
    CSecretBuffer<wchar_t> m_scratch;
    std::size_t m_length { 0 };
};

// Identifier token: a line feed ends it; a space or a tab ends it outside
// quotes; a quote opens quoting, and inside quotes ends the token. The ending
// character is consumed.
std::size_t ReadIdentifier(std::wstring_view text, std::size_t at, CTokenBuilder& token)
{
    bool quoted = false;
    while (at < text.size()) {
        wchar_t const c = text[at++];
        if (c == L'\r')
            continue;
        if (c == L'\n')
            break;
        if (c == L'"') {
            if (quoted)
                break;
            quoted = true;
            continue;
        }
        if (!quoted && (c == L' ' || c == L'\t'))
            break;
        token.Add(c);
    }
    return at;
}

// Password token: everything up to and including the next line feed, which is
// consumed and not kept.
std::size_t ReadPassword(std::wstring_view text, std::size_t at, CTokenBuilder& token)
{
    while (at < text.size()) {
        wchar_t const c = text[at++];
        if (c == L'\n')
            break;
        if (c != L'\r')
            token.Add(c);
    }
    return at;
}

}

void ParsePasswordText(std::wstring_view text, CPasswordList& list)
{
    // Carriage returns do not count, also not before the byte-order mark.
    while (!text.empty() && text[0] == L'\r')
        text.remove_prefix(1);
    if (!text.empty() && text[0] == kByteOrderMark)
        text.remove_prefix(1);
    CTokenBuilder identifier(text.size());
    CTokenBuilder password(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        identifier.Reset();
        password.Reset();
        at = ReadIdentifier(text, at, identifier);
        at = ReadPassword(text, at, password);
        CPasswordEntry entry(identifier.Trimmed(), password.Trimmed());
        if (!entry.identifier.IsEmpty() && !entry.password.IsEmpty())
            list.Append(entry);
    }
}

CWideString FormatPasswordText(CPasswordList const& list)
{
    long long total = 0;
    for (int i = 0; i < list.Count(); ++i) {
        CPasswordEntry const& entry = list[i];
        total += entry.identifier.Length() + (NeedsQuotes(entry.identifier) ? 2 : 0) + 1 + entry.password.Length() + 1;
    }
    if (total >= INT_MAX)
        throw std::bad_alloc();
    CWideString text;
    wchar_t* out = text.GetBuffer(static_cast<int>(total));
    for (int i = 0; i < list.Count(); ++i) {
        CPasswordEntry const& entry = list[i];
        bool const quoted = NeedsQuotes(entry.identifier);
        if (quoted)
            *out++ = L'"';
        for (wchar_t c : entry.identifier)
            *out++ = c;
        if (quoted)
            *out++ = L'"';
        *out++ = L' ';
        for (wchar_t c : entry.password)
            *out++ = c;
        *out++ = L'\n';
    }
    text.ReleaseBuffer(static_cast<int>(total));
    return text;
}
