// The single-instance channel: a running program listens; a second start finds
// it, hands it its command-line text and ends.
//
// Transport: a Unix-domain stream socket "<name>.sock" in the user's runtime
// folder ($XDG_RUNTIME_DIR/kelbra, or /tmp/kelbra-<uid>; both must be folders
// of the user with mode 0700; KELBRA_RUNTIME_DIR overrides for tests). An
// exclusive flock on "<name>.lock" beside it marks the listening instance, so
// a stale socket of a crashed instance is replaced safely. The listener
// accepts only peers of its own user (SO_PEERCRED), and the sender checks the
// listener the same way.
//
// Wire format, one message per connection: the bytes "KLB1", the payload
// length (32-bit little-endian), the payload: the text as UTF-16LE with its
// terminating zero (the same bytes a copy-data message carries); the listener
// answers with the single byte 'A' once the text has been handed over. An
// empty text (just the terminator) asks the instance to come forward only.
#pragma once

#include "platform/base/Types.h"

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <thread>

// Texts longer than this are refused: a command line is one quoted path.
constexpr std::size_t kMaxInstanceTextBytes = 64 * 1024;

enum class InstanceSendResult { Delivered, NoInstance, Refused };

class CSingleInstanceListener {
public:
    // Called on the listener's thread with each text received.
    using TextCallback = std::function<void(std::wstring const& text)>;

    CSingleInstanceListener() = default;
    ~CSingleInstanceListener();
    CSingleInstanceListener(CSingleInstanceListener const&) = delete;
    CSingleInstanceListener& operator=(CSingleInstanceListener const&) = delete;

    // Starts listening under `instanceName` (letters, digits, '.', '_', '-').
    // False with ERROR_ALREADY_EXISTS when another instance listens, or another
    // error when the channel cannot be set up.
    bool Start(std::wstring_view instanceName, TextCallback callback);
    void Stop();

    // Accepts peers of this user id instead of the own one (tests use it to
    // see a foreign peer refused).
    void SetAcceptedUidForTesting(uid_t uid) { m_acceptedUid = uid; }

private:
    void Run();
    void Serve(int connection);

    TextCallback m_callback;
    std::string m_socketPath;
    int m_listenFd { -1 };
    int m_lockFd { -1 };
    int m_wakeFd { -1 };
    uid_t m_acceptedUid { 0 };
    std::thread m_thread;
};

// Hands `text` to the instance listening under `instanceName`.
InstanceSendResult SendTextToRunningInstance(std::wstring_view instanceName, std::wstring_view text,
                                             DWORD timeoutMilliseconds = 5000);

// The folder of the channel's files (created when missing), or empty with the
// last error set when no safe folder is available.
std::string SingleInstanceFolderHostPath();
