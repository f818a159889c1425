// The password list of the password manager: named passwords (identifier and
// password), kept sorted by identifier. Identifiers are compared character by
// character after upper-casing each one, so identifiers that differ only in
// letter case name the same entry. Entries wipe their texts when destroyed.
#pragma once

#include "core/ObjectList.h"
#include "core/StringBase.h"

struct CPasswordEntry {
    CWideString identifier;
    CWideString password;

    CPasswordEntry() = default;
    CPasswordEntry(CWideString const& identifierText, CWideString const& passwordText);
    CPasswordEntry(CPasswordEntry const& other) = default;
    CPasswordEntry& operator=(CPasswordEntry const& other);
    ~CPasswordEntry();
};

// Orders identifiers as the list does: negative, 0 or positive.
int ComparePasswordIdentifiers(CWideString const& a, CWideString const& b);

class CPasswordList {
public:
    int Count() const { return m_entries.Count(); }
    bool IsEmpty() const { return m_entries.IsEmpty(); }
    CPasswordEntry const& operator[](int index) const { return m_entries[index]; }

    // Index of the entry with this identifier, or -1.
    int Find(CWideString const& identifier) const;
    // Replaces the password of the entry with this identifier, or inserts a new
    // entry at its sorted place. Returns the entry's index.
    int Set(CWideString const& identifier, CWideString const& password);
    // Removes the entry with this identifier; false when there is none.
    bool Remove(CWideString const& identifier);
    void Clear() { m_entries.Clear(); }

    // Adds at the end without keeping the order; Sort restores it. Reading a
    // store appends its entries and then sorts once.
    void Append(CPasswordEntry const& entry) { m_entries.Add(entry); }
    void Sort();

private:
    // First index whose identifier is not before `identifier`.
    int LowerBound(CWideString const& identifier) const;

    CObjectList<CPasswordEntry> m_entries;
};
