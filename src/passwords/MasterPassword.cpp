// The held master password, wiped on every change and at exit.
#include "passwords/MasterPassword.h"

#include "passwords/SecretMemory.h"

#include <algorithm>

namespace {

// Owns the one held text; its destructor wipes it when the static below is destroyed at program
// exit.
class CHeldPassword {
public:
    ~CHeldPassword() { WipeString(m_text); }
    CWideString& Text() { return m_text; }

private:
    CWideString m_text;
};

CHeldPassword& Held()
{
    // A function-local static, built on the first call, so every function here reaches the same
    // object.
    static CHeldPassword held;
    return held;
}

}

CWideString const& HeldMasterPassword() { return Held().Text(); }

bool IsPasswordManagerOpen() { return !Held().Text().IsEmpty(); }

void HoldMasterPassword(CWideString const& password)
{
    CWideString& text = Held().Text();
    // Without this check, holding the held text itself would wipe the source before copying it.
    if (&password == &text)
        return;
    WipeString(text);
    text = password;
}

void ClearMasterPassword() { WipeString(Held().Text()); }

int Utf16Length(CWideString const& text)
{
    int units = 0;
    for (wchar_t c : text)
        units += static_cast<UInt32>(c) > 0xFFFF ? 2 : 1;
    return units;
}

void ExtendHeldMasterPassword(int minimumUnits)
{
    CWideString& text = Held().Text();
    // Example: minimumUnits 8 with "abc" held gives missing 5 and a new text of "abc" followed by
    // five spaces.
    int const missing = minimumUnits - Utf16Length(text);
    if (missing <= 0)
        return;
    // Built at its final size, so that growing leaves no unwiped copy behind.
    int const length = text.Length() + missing;
    CSecretBuffer<wchar_t> chars(static_cast<std::size_t>(length));
    std::copy(text.begin(), text.end(), chars.Data());
    std::fill(chars.Data() + text.Length(), chars.Data() + length, L' ');
    WipeString(text);
    text = CWideString(chars.Data(), length);
}
