// CTempFileWatcher: watches the temporary copy of an archive item that was
// opened with the device's program, so that the user's changes can go back
// into the archive.
//
// Each watcher has a thread of its own. It waits until the pane reports that
// the file was written (the shell's change notification reaches the pane,
// which calls FileUpdated), gives the writing program 200 ms to finish, and
// compares the file's size and last write time with what it knew. When they
// differ it asks the user whether to update the archive and, on yes, has the
// pane copy the file back (both through the callbacks it was started with).
//
// It keeps watching after each answer, so that every later save of the still
// running program is offered too, until the program ends (Stop): a program
// edits a file over and over, and each save deserves its question. A write-back
// that fails ends the watching and leaves the edited copy where it is, for the
// failure message names it. At the end, a copy whose changes were all either
// written back or declined is removed with its folder; a copy holding changes
// nobody was asked about yet stays.
#pragma once

#include "core/StringBase.h"
#include "platform/base/FileTime.h"
#include "platform/base/Types.h"
#include "platform/gui/WinDefs.h"
#include "platform/system/ShellChangeNotify.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct CWatchRecord {
    CWideString filePath;   // the temporary copy
    CWideString folderPath; // its temporary folder, without final '\'
    UInt64 size { 0 };
    FILETIME writeTime {};
    HWND pane { nullptr };
    CWideString panePath; // the pane's path text when the item was opened
    CWideString itemName;
};

class CTempFileWatcher {
public:
    struct Callbacks {
        // On the watcher thread: whether to update the archive with the file.
        std::function<bool(CWatchRecord const&)> askWriteBack;
        // On the watcher thread: copies the file back; true on success.
        std::function<bool(CWatchRecord const&)> writeBack;
        // On the watcher thread: the write-back failed (the copy stays).
        std::function<void(CWatchRecord const&)> reportFailure;
        // On the shell's notification thread: something changed in the folder.
        std::function<void(CShellChangeEvent const&)> folderChanged;
    };

    // Registers for the folder's change notifications and starts the thread.
    static std::shared_ptr<CTempFileWatcher> Start(CWatchRecord record, Callbacks callbacks);
    ~CTempFileWatcher();
    CTempFileWatcher(CTempFileWatcher const&) = delete;
    CTempFileWatcher& operator=(CTempFileWatcher const&) = delete;

    CWideString const& FilePath() const { return m_filePath; }
    // The file was written (or renamed into place).
    void FileUpdated();
    // The program ends: the thread stops watching. A question it is asking
    // is ended too (a quit message to its modal loop), so that the thread
    // always comes to its end; call again while waiting, for a question may
    // be just opening.
    void Stop();
    // Waits up to `milliseconds` for the thread to end; true when it has
    // ended and was joined.
    bool WaitFinished(DWORD milliseconds);
    bool Finished() const { return m_finished.load(); }

private:
    explicit CTempFileWatcher(CWatchRecord record, Callbacks callbacks);
    static void Run(std::shared_ptr<CTempFileWatcher> self);
    // The file's state now; false when it cannot be read.
    bool ReadState(UInt64& size, FILETIME& writeTime) const;
    void Finish(bool keepFile);

    CWatchRecord m_record; // touched by the watcher thread only, once started
    CWideString const m_filePath;
    Callbacks m_callbacks;
    ULONG m_registration { 0 };
    HANDLE m_updated { nullptr }; // auto reset
    HANDLE m_stop { nullptr };    // manual reset
    HANDLE m_done { nullptr };    // manual reset
    std::atomic<bool> m_finished { false };
    // The watcher thread's id for its message queue (0 before it runs).
    std::atomic<DWORD> m_threadId { 0 };
    std::thread m_thread;
};
