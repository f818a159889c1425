// Shell change registrations: inotify events translated into shell events.
#include "platform/system/ShellChangeNotify.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/InotifyService.h"

#include <map>
#include <mutex>

namespace {

// Each watch asks inotify for these events; OnEvents maps each one to a shell event, and IN_ISDIR
// in the mask selects the folder form.
constexpr UInt32 kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_CLOSE_WRITE;

// One registration. It receives batches of inotify events from the watcher and reports the
// translated shell events through the callback, keeping only the kinds the registration asked for.
class CShellWatch final : public CInotifyWatch {
public:
    CShellWatch(LONG events, ShellChangeCallback callback) : m_events(events), m_callback(std::move(callback)) {}

    void OnEvents(std::vector<CInotifyEvent> const& events) override
    {
        for (std::size_t i = 0; i < events.size(); ++i) {
            CInotifyEvent const& event = events[i];
            if (event.name.empty())
                continue; // about the watched folder itself
            bool const folder = (event.mask & IN_ISDIR) != 0;
            std::wstring const path = PathOf(event);
            if (event.mask & IN_MOVED_FROM) {
                // The pair of a rename arrives together; a lone half is a move
                // out of (or into) the watched folders.
                if (i + 1 < events.size() && (events[i + 1].mask & IN_MOVED_TO) && events[i + 1].cookie == event.cookie) {
                    Report(folder ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM, path, PathOf(events[i + 1]));
                    // Both halves are consumed here. Without ++i, the loop would also report the
                    // IN_MOVED_TO half as a create.
                    ++i;
                } else {
                    Report(folder ? SHCNE_RMDIR : SHCNE_DELETE, path, {});
                }
            } else if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
                Report(folder ? SHCNE_MKDIR : SHCNE_CREATE, path, {});
            } else if (event.mask & IN_DELETE) {
                Report(folder ? SHCNE_RMDIR : SHCNE_DELETE, path, {});
            } else if (event.mask & IN_ATTRIB) {
                Report(SHCNE_ATTRIBUTES, path, {});
            } else if (event.mask & IN_CLOSE_WRITE) {
                Report(SHCNE_UPDATEITEM, path, {});
            }
        }
    }

private:
    std::wstring PathOf(CInotifyEvent const& event) const
    {
        std::string const folder = FolderOf(event.watch);
        // The root "/" becomes empty so that the joined path is "/name" rather than "//name"; a
        // folder such as "/home/a" gives "/home/a/name".
        return HostPathToDevicePath((folder == "/" ? std::string() : folder) + "/" + event.name);
    }

    void Report(LONG eventId, std::wstring path1, std::wstring path2)
    {
        // Drops event kinds the registration did not ask for. With events SHCNE_CREATE |
        // SHCNE_DELETE (0x6), a rename (0x1) is never reported.
        if ((m_events & eventId) == 0)
            return;
        m_callback(CShellChangeEvent { eventId, std::move(path1), std::move(path2) });
    }

    LONG m_events;
    ShellChangeCallback m_callback;
};

struct CRegistrations {
    std::mutex lock;
    std::map<ULONG, std::shared_ptr<CShellWatch>> watches;
    ULONG next { 1 };
};

CRegistrations& Registrations()
{
    // Allocated once and never freed, so the registry stays reachable even from calls made while
    // static objects are being destroyed.
    static CRegistrations* registrations = new CRegistrations;
    return *registrations;
}

} // namespace

ULONG ShellChangeNotifyRegister(std::wstring const& folder, bool recursive, LONG events, ShellChangeCallback callback)
{
    if (!callback || folder.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto host = DevicePathToHostPath(folder);
    if (!host)
        return 0;
    // Trailing slashes are removed so that "/home/a/" and "/home/a" name the same watch; "/" on
    // its own is kept.
    while (host->size() > 1 && host->back() == '/')
        host->pop_back();
    auto watch = std::make_shared<CShellWatch>(events, std::move(callback));
    // The watch is started before it gets an id, so a failed start returns 0 and leaves the
    // registry untouched.
    if (!watch->Start(*host, kWatchedEvents, recursive))
        return 0;
    ULONG id;
    {
        CRegistrations& registrations = Registrations();
        std::lock_guard guard(registrations.lock);
        // Ids start at 1, which keeps 0 free to mean failure.
        id = registrations.next++;
        registrations.watches.emplace(id, watch);
    }
    RegisterInotifyWatch(std::move(watch));
    return id;
}

BOOL ShellChangeNotifyDeregister(ULONG registration)
{
    std::shared_ptr<CShellWatch> watch;
    {
        CRegistrations& registrations = Registrations();
        std::lock_guard guard(registrations.lock);
        auto it = registrations.watches.find(registration);
        if (it == registrations.watches.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The reference taken out under the lock keeps the watch alive while
        // UnregisterInotifyWatch runs after the lock is released.
        watch = std::move(it->second);
        registrations.watches.erase(it);
    }
    UnregisterInotifyWatch(watch.get());
    return TRUE;
}
