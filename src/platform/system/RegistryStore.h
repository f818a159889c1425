// The registry's store: the tree read from the registry file, this process's
// changes not yet written (a journal, replayed onto a fresh read of the file
// at each save, so that concurrent processes keep each other's changes), and
// the open key handles. Registry.cpp puts the platform's API on top; all
// members are used with the store lock held.
#pragma once

#include "platform/system/Registry.h"
#include "platform/system/RegistryTree.h"

#include <sys/stat.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

struct CKeyHandle {
    RegistryRoot root;
    std::vector<std::wstring> path;
    REGSAM access;
    bool changed { false };
};

struct CJournalEntry {
    enum class Kind { CreateKey, SetValue, DeleteValue, DeleteKey } kind;
    RegistryRoot root;
    std::vector<std::wstring> path;
    CRegistryValue value; // SetValue: the value; DeleteValue: its name
};

// Identity of the file as last read, to notice another process's save.
struct CFileStamp {
    dev_t device { 0 };
    ino_t inode { 0 };
    off_t size { -1 };
    timespec modified {};

    bool operator==(CFileStamp const& other) const;
};

class CRegistryStore {
public:
    std::mutex& Lock() { return m_lock; }

    // Reads the file again when it changed on disk since it was last read.
    void Refresh();
    CRegistryTree& Tree() { return m_tree; }
    // Applies a change now and keeps it for the next save.
    void Record(CJournalEntry entry);
    // Writes the pending changes (see Registry.h); a system error number.
    LONG Save();
    // Forgets everything, open handles included.
    void Reset();

    std::set<CKeyHandle*> m_handles;

private:
    LONG SaveLocked(std::string const& path);

    std::mutex m_lock;
    CRegistryTree m_tree;
    std::vector<CJournalEntry> m_journal;
    CFileStamp m_stamp;
    bool m_loaded { false };
};

CRegistryStore& Store();
