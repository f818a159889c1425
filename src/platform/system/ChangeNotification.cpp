// Change handles: an inotify watch that sets the handle's signal.
#include "platform/system/ChangeNotification.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/InotifyService.h"
#include "platform/system/KernelObject.h"

namespace {

// A name changes by creation, deletion or either end of a rename. inotify cannot ask for file
// names and folder names apart, so Matches sorts them by IN_ISDIR.
constexpr UInt32 kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr UInt32 kWriteEvents = IN_MODIFY | IN_CLOSE_WRITE;

// Widens the filter into the inotify mask to ask for, and Matches narrows each event back down.
// LAST_WRITE also asks for IN_ATTRIB, since inotify reports a timestamp change alone as that
// event.
UInt32 MaskOfFilter(DWORD filter)
{
    UInt32 mask = 0;
    if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
        mask |= kNameEvents;
    if (filter & FILE_NOTIFY_CHANGE_ATTRIBUTES)
        mask |= IN_ATTRIB;
    if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
        mask |= kWriteEvents | IN_ATTRIB;
    if (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS)
        mask |= IN_ACCESS;
    if (filter & FILE_NOTIFY_CHANGE_CREATION)
        mask |= IN_CREATE | IN_MOVED_TO;
    return mask;
}

// Whether an event is one the filter asked for (names of files and of folders
// are asked for separately).
bool Matches(DWORD filter, UInt32 mask)
{
    // The watched folder itself deleted or moved away signals whatever the filter holds.
    if (mask & (IN_DELETE_SELF | IN_MOVE_SELF))
        return true;
    if (mask & kNameEvents) {
        bool const folder = (mask & IN_ISDIR) != 0;
        // For example, a folder created under a filter of FILE_NAME alone arrives as
        // IN_CREATE|IN_ISDIR, fails this test and the next, and is ignored.
        if ((filter & (folder ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)) != 0)
            return true;
        if ((filter & FILE_NOTIFY_CHANGE_CREATION) && (mask & (IN_CREATE | IN_MOVED_TO)))
            return true;
    }
    if ((mask & IN_ATTRIB) && (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE)))
        return true;
    if ((mask & kWriteEvents) && (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)))
        return true;
    return (mask & IN_ACCESS) && (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS);
}

class CChangeObject;

// Receives batches of events for one watched path and signals its owner at most once per batch.
class CChangeWatch final : public CInotifyWatch {
public:
    CChangeWatch(std::weak_ptr<CChangeObject> owner, DWORD filter) : m_owner(std::move(owner)), m_filter(filter) {}
    void OnEvents(std::vector<CInotifyEvent> const& events) override;

private:
    // Weak because the owner holds this watch strongly through m_watch, and a strong pointer back
    // would keep both alive. Events that arrive after the handle is gone find no owner and are
    // dropped.
    std::weak_ptr<CChangeObject> m_owner;
    DWORD m_filter;
};

class CChangeObject final : public CKernelObject {
public:
    // m_watch is set only after the watch started, so only a started watch is unregistered.
    ~CChangeObject() override
    {
        if (m_watch)
            UnregisterInotifyWatch(m_watch.get());
    }
    KernelObjectKind Kind() const override { return KernelObjectKind::ChangeNotification; }
    bool IsWaitable() const override { return true; }
    bool IsSignaledLocked(UInt64) const override { return m_signaled; }

    // The flag is set under the same wait lock that IsSignaledLocked is read under, and waiters
    // are woken after the lock is released. It stays set, taking in any further changes, until
    // Reset.
    void Signal()
    {
        {
            std::lock_guard guard(WaitLock());
            m_signaled = true;
        }
        NotifyWaiters();
    }
    void Reset()
    {
        std::lock_guard guard(WaitLock());
        m_signaled = false;
    }

    std::shared_ptr<CChangeWatch> m_watch;

private:
    bool m_signaled { false };
};

void CChangeWatch::OnEvents(std::vector<CInotifyEvent> const& events)
{
    for (auto const& event : events) {
        if (Matches(m_filter, event.mask)) {
            if (auto owner = m_owner.lock())
                owner->Signal();
            // One match is enough, since the rest of the batch cannot add to a handle that is
            // already signalled.
            return;
        }
    }
}

} // namespace

HANDLE FindFirstChangeNotification(LPCWSTR pathName, BOOL watchSubtree, DWORD notifyFilter)
{
    if (pathName == nullptr || *pathName == 0 || notifyFilter == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto host = DevicePathToHostPath(pathName);
    if (!host)
        return INVALID_HANDLE_VALUE;
    // Trailing slashes are dropped, except when the path is the root "/" itself.
    while (host->size() > 1 && host->back() == '/')
        host->pop_back();
    // The object exists first so that the watch can refer to it; m_watch is set only after Start
    // succeeds, so a failed start leaves nothing to unregister.
    auto object = std::make_shared<CChangeObject>();
    auto watch = std::make_shared<CChangeWatch>(object, notifyFilter);
    if (!watch->Start(*host, MaskOfFilter(notifyFilter), watchSubtree != FALSE)) {
        // A missing watched folder is reported as a missing path, not a missing file.
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    object->m_watch = watch;
    RegisterInotifyWatch(std::move(watch));
    return InsertHandle(std::move(object));
}

BOOL FindNextChangeNotification(HANDLE change)
{
    auto object = LookupHandleAs<CChangeObject>(change, KernelObjectKind::ChangeNotification);
    if (!object)
        return FALSE;
    object->Reset();
    return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE change)
{
    // Checks the kind first, so a handle of any other kind is refused here instead of being
    // closed.
    if (!LookupHandleAs<CChangeObject>(change, KernelObjectKind::ChangeNotification))
        return FALSE;
    return CloseHandle(change);
}
