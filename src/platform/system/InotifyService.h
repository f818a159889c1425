// One watcher thread for every inotify instance of the process: folder change
// handles and shell change registrations hand it their inotify descriptor and
// are called on that thread when events arrive.
#pragma once

#include "platform/base/Types.h"

#include <memory>
#include <string>
#include <sys/inotify.h>
#include <vector>

struct CInotifyEvent {
    UInt32 mask;
    UInt32 cookie;
    int watch;
    std::string name; // entry name inside the watched folder (may be empty)
};

// A set of inotify watches on folders (one folder, or a folder tree) with its
// own descriptor. Subclasses decide what the events mean.
class CInotifyWatch : public std::enable_shared_from_this<CInotifyWatch> {
public:
    virtual ~CInotifyWatch();
    // Opens the descriptor and watches `hostPath` (and, for a tree, every
    // folder below it, never following symbolic links). False with the last
    // error set when the folder cannot be watched.
    bool Start(std::string const& hostPath, UInt32 mask, bool subtree);

    int Fd() const { return m_fd; }
    // Called on the watcher thread with a batch of events, in order.
    virtual void OnEvents(std::vector<CInotifyEvent> const& events) = 0;
    // Reads what is pending and dispatches it (watcher thread).
    void ReadPending();
    // The host path of the folder a watch descriptor stands for.
    std::string FolderOf(int watch) const;

protected:
    bool AddTree(std::string const& hostPath, int depth);

    int m_fd { -1 };
    UInt32 m_mask { 0 };
    bool m_subtree { false };
    std::vector<std::pair<int, std::string>> m_folders; // watch descriptor → folder
};

// Hands the watch to the watcher thread; after Unregister returns, the watch
// is not called again (unless Unregister runs on the watcher thread itself,
// inside its own OnEvents, which is allowed).
void RegisterInotifyWatch(std::shared_ptr<CInotifyWatch> watch);
void UnregisterInotifyWatch(CInotifyWatch* watch);
