// The watcher of a temporary copy opened with the device's program.
#include "panel/TempFileWatcher.h"

#include "engine/FileFind.h"
#include "engine/FileSystemHelpers.h"
#include "platform/gui/UserConstants.h"
#include "platform/gui/WinUser.h"
#include "platform/system/Synchronization.h"

namespace {

// Events of the watched folder that may mean the file was written: an item
// renamed (saved under a temporary name, then moved into place), created,
// deleted, changed in attributes, updated.
constexpr LONG kWatchedEvents = 0x2807;
// The writing program's time to finish after the first sign of a write.
constexpr DWORD kSettleMilliseconds = 200;

}

CTempFileWatcher::CTempFileWatcher(CWatchRecord record, Callbacks callbacks)
    : m_record(std::move(record))
    , m_filePath(m_record.filePath)
    , m_callbacks(std::move(callbacks))
{
    m_updated = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

CTempFileWatcher::~CTempFileWatcher()
{
    if (m_thread.joinable())
        m_thread.detach();
    for (HANDLE event : { m_updated, m_stop, m_done }) {
        if (event)
            CloseHandle(event);
    }
}

std::shared_ptr<CTempFileWatcher> CTempFileWatcher::Start(CWatchRecord record, Callbacks callbacks)
{
    std::shared_ptr<CTempFileWatcher> watcher(new CTempFileWatcher(std::move(record), std::move(callbacks)));
    if (!watcher->m_updated || !watcher->m_stop || !watcher->m_done)
        return nullptr;
    if (watcher->m_callbacks.folderChanged) {
        watcher->m_registration
            = ShellChangeNotifyRegister(watcher->m_record.folderPath.Ptr(), true, kWatchedEvents,
                                        watcher->m_callbacks.folderChanged);
    }
    // The thread holds the watcher until it ends; the pane may let go earlier.
    watcher->m_thread = std::thread(Run, watcher);
    return watcher;
}

void CTempFileWatcher::FileUpdated() { SetEvent(m_updated); }

void CTempFileWatcher::Stop()
{
    SetEvent(m_stop);
    // Ends the modal loop of a question the thread may be showing; fails
    // harmlessly while the thread has no message queue.
    if (DWORD const thread = m_threadId.load())
        PostThreadMessage(thread, WM_QUIT, 0, 0);
}

bool CTempFileWatcher::WaitFinished(DWORD milliseconds)
{
    if (WaitForSingleObject(m_done, milliseconds) != WAIT_OBJECT_0)
        return false;
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    return true;
}

bool CTempFileWatcher::ReadState(UInt64& size, FILETIME& writeTime) const
{
    CFileFindInfo info;
    if (!FindFile(m_record.filePath, info) || info.IsFolder())
        return false;
    size = info.m_size;
    writeTime = info.m_lastWriteTime;
    return true;
}

void CTempFileWatcher::Run(std::shared_ptr<CTempFileWatcher> self)
{
    CTempFileWatcher& watcher = *self;
    watcher.m_threadId = GetGuiThreadId();
    HANDLE const handles[2] = { watcher.m_stop, watcher.m_updated };
    auto stopped = [&] { return WaitForSingleObject(watcher.m_stop, 0) == WAIT_OBJECT_0; };
    bool keep = false;
    for (;;) {
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            break;
        if (WaitForSingleObject(watcher.m_stop, kSettleMilliseconds) == WAIT_OBJECT_0)
            break;
        UInt64 size = 0;
        FILETIME writeTime {};
        // A file being replaced may be missing for a moment; its arrival
        // brings another notification.
        if (!watcher.ReadState(size, writeTime))
            continue;
        CWatchRecord& record = watcher.m_record;
        if (size == record.size && CompareFileTime(&writeTime, &record.writeTime) == 0)
            continue;
        bool const update = watcher.m_callbacks.askWriteBack && watcher.m_callbacks.askWriteBack(record);
        if (stopped())
            break;
        if (update && !(watcher.m_callbacks.writeBack && watcher.m_callbacks.writeBack(record))) {
            if (watcher.m_callbacks.reportFailure)
                watcher.m_callbacks.reportFailure(record);
            keep = true;
            break;
        }
        // Written back, or the change declined: either way this state is settled.
        record.size = size;
        record.writeTime = writeTime;
    }
    watcher.Finish(keep);
}

void CTempFileWatcher::Finish(bool keepFile)
{
    if (m_registration)
        ShellChangeNotifyDeregister(m_registration);
    m_registration = 0;
    UInt64 size = 0;
    FILETIME writeTime {};
    bool const unasked = ReadState(size, writeTime)
                         && (size != m_record.size || CompareFileTime(&writeTime, &m_record.writeTime) != 0);
    if (!keepFile && !unasked) {
        DeleteFileAlways(m_record.filePath);
        RemoveFolder(m_record.folderPath);
    }
    m_finished = true;
    SetEvent(m_done);
}
