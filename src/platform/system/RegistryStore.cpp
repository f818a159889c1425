// The registry store: reading, journal replay and atomic saves of the file.
#include "platform/system/RegistryStore.h"

#include "platform/base/Win32Errors.h"
#include "platform/system/FileReplace.h"
#include "platform/system/SystemErrors.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Both files live in the config folder. The lock file is separate because saving replaces the data
// file by rename, and a lock held on the data file would stay on its old inode.
constexpr const char* kFileName = "registry.reg";
constexpr const char* kLockName = "registry.lock";
constexpr const char* kDamagedSuffix = ".damaged";
// Reading stops here: far past any settings file (the parser refuses it).
constexpr std::size_t kReadLimitBytes = 64u << 20;

// Device, inode, size and modification time together stand for one version of the file. A rename
// by another process's save changes the inode even when size and time match.
CFileStamp StampOf(struct stat const& info) { return { info.st_dev, info.st_ino, info.st_size, info.st_mtim }; }

std::string FilePath() { return GetConfigFolderHostPath() + "/" + kFileName; }

// A missing file counts as success with exists false. Any other open, fstat or read failure
// returns false, and EINTR is retried.
bool ReadWholeFile(std::string const& path, std::string& out, CFileStamp& stamp, bool& exists)
{
    out.clear();
    exists = false;
    int const fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    exists = true;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        close(fd);
        return false;
    }
    stamp = StampOf(info);
    char buffer[65536];
    while (out.size() <= kReadLimitBytes) {
        ssize_t const count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            close(fd);
            return false;
        }
        if (count == 0)
            break;
        out.append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    return true;
}

void ReportDamage(std::string const& path)
{
    // Each path is reported once for the life of the process.
    static std::set<std::string> reported;
    if (reported.insert(path).second)
        std::fprintf(stderr, "kelbra: the settings file %s is damaged; it is ignored until settings are saved\n",
                     path.c_str());
}

// The tree of the file (empty when it is missing or damaged).
CRegistryTree ReadTree(std::string const& path, CFileStamp& stamp, bool& exists, bool& damaged)
{
    // A missing or unreadable file gives an empty tree with damaged false. Only a parse failure
    // sets damaged.
    damaged = false;
    std::string text;
    if (!ReadWholeFile(path, text, stamp, exists) || !exists)
        return CRegistryTree {};
    auto tree = ParseRegistryText(text);
    if (tree)
        return std::move(*tree);
    damaged = true;
    ReportDamage(path);
    return CRegistryTree {};
}

// Replays one journal entry. The deletes do nothing when their target is already gone, so
// replaying on a newer tree that another process changed does no harm.
void Apply(CRegistryTree& tree, CJournalEntry const& entry)
{
    switch (entry.kind) {
    case CJournalEntry::Kind::CreateKey:
        tree.Create(entry.root, entry.path);
        break;
    case CJournalEntry::Kind::SetValue:
        tree.Create(entry.root, entry.path).SetValue(entry.value);
        break;
    case CJournalEntry::Kind::DeleteValue:
        if (CRegistryKeyNode* node = tree.Find(entry.root, entry.path))
            node->RemoveValue(entry.value.name);
        break;
    case CJournalEntry::Kind::DeleteKey:
        // An empty path would name a root, and roots are never removed.
        if (entry.path.empty())
            break;
        std::vector<std::wstring> parent(entry.path.begin(), entry.path.end() - 1);
        if (CRegistryKeyNode* node = tree.Find(entry.root, parent))
            node->RemoveChild(entry.path.back());
        break;
    }
}

} // namespace

bool CFileStamp::operator==(CFileStamp const& other) const
{
    return device == other.device && inode == other.inode && size == other.size
           && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

CRegistryStore& Store()
{
    static CRegistryStore store;
    return store;
}

// A stat runs on every call, but the file is parsed only on the first load or when its stamp
// differs. The journal is then replayed so pending changes survive, and a missing file keeps the
// default stamp, so it is not re-read each time.
void CRegistryStore::Refresh()
{
    std::string const path = FilePath();
    struct stat info {};
    CFileStamp current;
    if (stat(path.c_str(), &info) == 0)
        current = StampOf(info);
    if (m_loaded && current == m_stamp)
        return;
    bool exists = false;
    bool damaged = false;
    CFileStamp stamp;
    m_tree = ReadTree(path, stamp, exists, damaged);
    m_stamp = exists ? stamp : CFileStamp {};
    for (auto const& entry : m_journal)
        Apply(m_tree, entry);
    m_loaded = true;
}

// The change is applied before it is appended, so the journal's order is the order used for
// replay.
void CRegistryStore::Record(CJournalEntry entry)
{
    Apply(m_tree, entry);
    m_journal.push_back(std::move(entry));
}

// An empty journal writes nothing and takes no lock. Closing the descriptor releases the flock,
// including on the error path.
LONG CRegistryStore::Save()
{
    if (m_journal.empty())
        return ERROR_SUCCESS;
    std::string const folder = GetConfigFolderHostPath();
    if (folder.empty())
        return ERROR_PATH_NOT_FOUND;
    int const lockFd = open((folder + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return static_cast<LONG>(ErrnoToWin32Error(errno));
    while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
    }
    LONG const result = SaveLocked(folder + "/" + kFileName);
    close(lockFd); // releases the lock
    return result;
}

// Every open handle is deleted, so HKEY values held by callers become invalid and pending changes
// are dropped.
void CRegistryStore::Reset()
{
    for (CKeyHandle* handle : m_handles)
        delete handle;
    m_handles.clear();
    m_tree = CRegistryTree {};
    m_journal.clear();
    m_loaded = false;
    m_stamp = {};
}

LONG CRegistryStore::SaveLocked(std::string const& path)
{
    bool exists = false;
    bool damaged = false;
    CFileStamp stamp;
    // The file is re-read under the lock so changes saved by other processes since the last
    // refresh are kept, and only this process's journal is applied on top.
    CRegistryTree fresh = ReadTree(path, stamp, exists, damaged);
    for (auto const& entry : m_journal)
        Apply(fresh, entry);
    std::string const output = FormatRegistryText(fresh);

    if (damaged) {
        // Keep the damaged file's content beside the new one.
        std::string const keep = path + kDamagedSuffix;
        // The old copy is removed first because link fails when the target exists. The hard link
        // keeps the damaged inode after the replacement renames a new file over the name.
        unlink(keep.c_str());
        if (link(path.c_str(), keep.c_str()) != 0)
            std::fprintf(stderr, "kelbra: could not keep a copy of the damaged settings file\n");
    }
    // On failure the journal and the tree are kept, so a later save tries again.
    if (int const failure = ReplaceHostFileContents(path, output, 0600); failure != 0)
        return static_cast<LONG>(ErrnoToWin32Error(failure));
    m_journal.clear();
    m_tree = std::move(fresh);
    struct stat info {};
    // Taking the new stamp means the next Refresh does not re-read this process's own write.
    if (stat(path.c_str(), &info) == 0)
        m_stamp = StampOf(info);
    return ERROR_SUCCESS;
}
