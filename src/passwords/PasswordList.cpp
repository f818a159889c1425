// The sorted password list.
#include "passwords/PasswordList.h"

#include "passwords/SecretMemory.h"

CPasswordEntry::CPasswordEntry(CWideString const& identifierText, CWideString const& passwordText)
    : identifier(identifierText)
    , password(passwordText)
{
}

CPasswordEntry& CPasswordEntry::operator=(CPasswordEntry const& other)
{
    // Without this check, wiping the entry's own texts would also wipe the source before it is
    // copied.
    if (this != &other) {
        // Assignment reallocates; wipe the old texts before their buffers go.
        WipeString(identifier);
        WipeString(password);
        identifier = other.identifier;
        password = other.password;
    }
    return *this;
}

CPasswordEntry::~CPasswordEntry()
{
    WipeString(identifier);
    WipeString(password);
}

// Case-insensitive through the string's CompareNoCase, so "mail" and "MAIL" compare equal.
int ComparePasswordIdentifiers(CWideString const& a, CWideString const& b) { return a.CompareNoCase(b); }

int CPasswordList::LowerBound(CWideString const& identifier) const
{
    int low = 0;
    int high = Count();
    // Binary search over the sorted entries: with "Alpha", "beta", "Gamma" and "BETA", middle 1
    // compares equal so high becomes 1, then "Alpha" comes before so low becomes 1; the result is
    // 1.
    while (low < high) {
        int const middle = low + (high - low) / 2;
        if (ComparePasswordIdentifiers(m_entries[middle].identifier, identifier) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int CPasswordList::Find(CWideString const& identifier) const
{
    int const index = LowerBound(identifier);
    // LowerBound alone gives only an insertion place; a match needs an equal identifier there.
    if (index < Count() && ComparePasswordIdentifiers(m_entries[index].identifier, identifier) == 0)
        return index;
    return -1;
}

int CPasswordList::Set(CWideString const& identifier, CWideString const& password)
{
    int const index = LowerBound(identifier);
    if (index < Count() && ComparePasswordIdentifiers(m_entries[index].identifier, identifier) == 0) {
        // A match keeps the stored identifier's spelling: Set("MAIL", ...) on an entry "Mail"
        // replaces only its password.
        CWideString& stored = m_entries[index].password;
        WipeString(stored);
        stored = password;
        return index;
    }
    // Inserting at the lower bound keeps the list sorted without a full sort.
    m_entries.Insert(index, CPasswordEntry(identifier, password));
    return index;
}

bool CPasswordList::Remove(CWideString const& identifier)
{
    int const index = Find(identifier);
    if (index < 0)
        return false;
    m_entries.Delete(index);
    return true;
}

void CPasswordList::Sort()
{
    // Must run after Append, because LowerBound, Find, Set and Remove rely on the sorted order.
    m_entries.Sort([](CPasswordEntry const& a, CPasswordEntry const& b, void*) {
        return ComparePasswordIdentifiers(a.identifier, b.identifier);
    }, nullptr);
}
