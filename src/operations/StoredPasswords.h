// CStoredPasswords: the password manager's entries, tried on an archive
// before the user is asked for its password. Opening an archive whose
// headers are encrypted tries each entry until the archive opens; items that
// need a password try each entry on the archive's smallest encrypted item
// until it passes its check. Only the entry's name ever goes to the log.
//
// The list is read on the user-interface thread (where the held master
// password lives) when a job starts and the password manager is open; the
// worker then tries it. Entries wipe their texts when the list goes.
#pragma once

#include "operations/ProgressState.h"
#include "passwords/PasswordList.h"

#include <memory>

class CStoredPasswords {
public:
    explicit CStoredPasswords(CPasswordList list) : m_list(std::move(list)) {}

    // The entries of the password store while the manager is open; null when
    // it is closed, the store cannot be read or holds no entry.
    static std::shared_ptr<CStoredPasswords> LoadIfManagerOpen();

    int Count() const { return m_list.Count(); }
    CPasswordEntry const& Entry(int index) const { return m_list[index]; }

    // The first entry with which the archive at `archivePath` opens, or -1.
    // `state` (may be null) stops the search when the operation is cancelled.
    int FindForOpening(CWideString const& archivePath, CProgressState const* state) const;
    // The first entry with which the smallest encrypted item of the archive
    // passes its check, the archive opened with `openPassword`; or -1.
    int FindForItems(CWideString const& archivePath, CWideString const& openPassword,
                     CProgressState const* state) const;

private:
    CPasswordList m_list;
};

// The log line that says which entry opened an archive (level 1).
void LogStoredPasswordUse(CPasswordEntry const& entry, CWideString const& archivePath);
