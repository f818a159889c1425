// The watcher thread: poll() over all registered inotify descriptors and an
// eventfd that wakes it when the set changes.
#include "platform/system/InotifyService.h"

#include "platform/system/SystemErrors.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Bounds for watching a tree: a folder tree deeper or larger than this is
// watched only down to here.
constexpr int kMaxTreeDepth = 64;
constexpr std::size_t kMaxWatchedFolders = 8192;

// Shares m_watches between registering threads and the detached watcher thread under m_lock. The
// watcher polls a snapshot of it, and m_dispatchLock brackets each dispatch pass so Unregister can
// wait for a pass to end.
class CInotifyService {
public:
    void Register(std::shared_ptr<CInotifyWatch> watch)
    {
        {
            std::lock_guard guard(m_lock);
            m_watches.push_back(std::move(watch));
            EnsureThread();
        }
        // Wakes the watcher after m_lock is released, so it rebuilds its poll set with the new
        // descriptor included.
        Wake();
    }

    void Unregister(CInotifyWatch* watch)
    {
        // Holds the removed watch so that, if this is its last reference, its destructor runs only
        // after m_lock is released.
        std::shared_ptr<CInotifyWatch> removed;
        std::thread::id watcherThread;
        {
            std::lock_guard guard(m_lock);
            watcherThread = m_threadId;
            auto it = std::find_if(m_watches.begin(), m_watches.end(), [&](auto const& w) { return w.get() == watch; });
            if (it == m_watches.end())
                return;
            removed = std::move(*it);
            m_watches.erase(it);
        }
        Wake();
        // Wait until a dispatch running on the watcher thread has finished,
        // unless we are that dispatch.
        if (std::this_thread::get_id() != watcherThread) {
            // Run holds m_dispatchLock for a whole dispatch pass, so taking and dropping it here
            // waits for that pass to end. Later passes no longer see the watch in m_watches.
            std::lock_guard guard(m_dispatchLock);
        }
    }

private:
    void EnsureThread()
    {
        if (m_started)
            return;
        // Non-blocking, so the drain in Run never stalls. An eventfd counter sums several writes,
        // so one read clears any number of wakes.
        m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_started = true;
        std::thread watcher([this] { Run(); });
        m_threadId = watcher.get_id();
        watcher.detach(); // runs for the life of the process
    }

    void Wake()
    {
        if (m_wakeFd >= 0) {
            UInt64 const one = 1;
            [[maybe_unused]] ssize_t const ignored = write(m_wakeFd, &one, sizeof one);
        }
    }

    void Run()
    {
        std::vector<pollfd> fds;
        std::vector<std::shared_ptr<CInotifyWatch>> watches;
        while (true) {
            {
                std::lock_guard guard(m_lock);
                // Copies the shared_ptrs so poll runs without m_lock, and each polled watch stays
                // alive until the pass ends, even if it is unregistered meanwhile.
                watches = m_watches;
            }
            // Slot 0 is the wake descriptor and watch i sits at slot i + 1; the dispatch loop
            // relies on this layout.
            fds.assign(1, pollfd { m_wakeFd, POLLIN, 0 });
            for (auto const& watch : watches)
                fds.push_back(pollfd { watch->Fd(), POLLIN, 0 });
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                continue;
            if (fds[0].revents & POLLIN) {
                UInt64 count = 0;
                [[maybe_unused]] ssize_t const ignored = read(m_wakeFd, &count, sizeof count);
            }
            std::lock_guard dispatch(m_dispatchLock);
            for (std::size_t i = 0; i < watches.size(); ++i) {
                if ((fds[i + 1].revents & POLLIN) == 0)
                    continue;
                bool stillRegistered;
                {
                    std::lock_guard guard(m_lock);
                    // A watch unregistered after the snapshot was taken is skipped here instead of
                    // being called.
                    stillRegistered = std::find(m_watches.begin(), m_watches.end(), watches[i]) != m_watches.end();
                }
                if (stillRegistered)
                    watches[i]->ReadPending();
            }
            // Drops the snapshot's references before the next poll, so a watch unregistered during
            // this pass is not kept alive while the thread sleeps.
            watches.clear();
        }
    }

    std::mutex m_lock;
    std::recursive_mutex m_dispatchLock;
    std::vector<std::shared_ptr<CInotifyWatch>> m_watches;
    int m_wakeFd { -1 };
    bool m_started { false };
    std::thread::id m_threadId;
};

CInotifyService& Service()
{
    static CInotifyService* service = new CInotifyService; // its thread runs until the process ends
    return *service;
}

} // namespace

CInotifyWatch::~CInotifyWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CInotifyWatch::Start(std::string const& hostPath, UInt32 mask, bool subtree)
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    // IN_ONLYDIR makes the first watch fail on anything but a folder. The SELF events report the
    // watched folder itself going away.
    m_mask = mask | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
    m_subtree = subtree;
    if (subtree)
        m_mask |= IN_CREATE | IN_MOVED_TO;
    int const watch = inotify_add_watch(m_fd, hostPath.c_str(), m_mask);
    if (watch < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    m_folders.emplace_back(watch, hostPath);
    if (subtree)
        AddTree(hostPath, 0);
    return true;
}

bool CInotifyWatch::AddTree(std::string const& hostPath, int depth)
{
    // Stops the recursion: a call at depth 64 or more scans nothing.
    if (depth >= kMaxTreeDepth)
        return false;
    DIR* folder = opendir(hostPath.c_str());
    if (folder == nullptr)
        return false;
    while (dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // Avoids a double slash under the root: "/" with entry "tmp" gives "/tmp", while "/a"
        // gives "/a/tmp".
        std::string const child = (hostPath == "/" ? std::string() : hostPath) + "/" + entry->d_name;
        struct stat info {};
        // lstat describes a link itself rather than its target, so a link to a folder fails
        // S_ISDIR.
        if (lstat(child.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue; // links are never followed
        if (m_folders.size() >= kMaxWatchedFolders)
            break;
        int const watch = inotify_add_watch(m_fd, child.c_str(), m_mask);
        if (watch < 0)
            continue;
        m_folders.emplace_back(watch, child);
        AddTree(child, depth + 1);
    }
    closedir(folder);
    return true;
}

std::string CInotifyWatch::FolderOf(int watch) const
{
    for (auto const& [descriptor, folder] : m_folders) {
        if (descriptor == watch)
            return folder;
    }
    return {};
}

void CInotifyWatch::ReadPending()
{
    alignas(inotify_event) char buffer[16384];
    std::vector<CInotifyEvent> events;
    std::vector<int> ignored;
    while (true) {
        ssize_t const count = read(m_fd, buffer, sizeof buffer);
        // The descriptor is non-blocking, so a read on an empty queue fails and ends the loop
        // instead of waiting.
        if (count <= 0)
            break;
        // Each record is the fixed header followed by len bytes of name, so offset advances by
        // both.
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= count;) {
            auto const* event = reinterpret_cast<inotify_event const*>(buffer + offset);
            CInotifyEvent item { event->mask, event->cookie, event->wd,
                                 event->len > 0 ? std::string(event->name) : std::string() };
            // A folder created in or moved into a watched tree gets its own watch and a scan,
            // because entries may already exist inside it before the watch is added. The scan
            // starts at depth 1 here.
            if (m_subtree && (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                std::string const folder = FolderOf(event->wd);
                std::string const child = (folder == "/" ? std::string() : folder) + "/" + item.name;
                if (!folder.empty() && m_folders.size() < kMaxWatchedFolders) {
                    int const watch = inotify_add_watch(m_fd, child.c_str(), m_mask);
                    if (watch >= 0) {
                        m_folders.emplace_back(watch, child);
                        AddTree(child, 1);
                    }
                }
            }
            // IN_IGNORED means the kernel has dropped that watch. Its folder entry is removed only
            // after OnEvents, so FolderOf still resolves it during dispatch.
            if (event->mask & IN_IGNORED)
                ignored.push_back(event->wd);
            events.push_back(std::move(item));
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // One OnEvents call per ReadPending, with every event read in this pass, in the order the
    // kernel delivered them.
    if (!events.empty())
        OnEvents(events);
    for (int watch : ignored)
        std::erase_if(m_folders, [&](auto const& entry) { return entry.first == watch; });
}

void RegisterInotifyWatch(std::shared_ptr<CInotifyWatch> watch) { Service().Register(std::move(watch)); }
void UnregisterInotifyWatch(CInotifyWatch* watch) { Service().Unregister(watch); }
