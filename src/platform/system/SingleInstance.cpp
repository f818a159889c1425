// The single-instance socket: listener thread, framing, peer checks.
#include "platform/system/SingleInstance.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/SystemErrors.h"
#include "platform/system/Utf16Text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The four bytes every message starts with; the listener drops any connection whose header does
// not begin with them.
constexpr char kMagic[4] = { 'K', 'L', 'B', '1' };
constexpr char kAccepted = 'A';
// How long the listener waits for a connected peer to send its message.
constexpr int kReceiveTimeoutMilliseconds = 2000;

// A folder we may trust: ours, a real folder (not a link), closed to others.
bool IsPrivateFolder(std::string const& path)
{
    // Uses lstat so that a link is judged by itself rather than by its target; the mask 077 covers
    // all group and other permission bits.
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
           && (info.st_mode & 077) == 0;
}

std::string EnsurePrivateFolder(std::string const& path)
{
    // An existing path is accepted here and judged by IsPrivateFolder next. A folder created
    // earlier by another user, or with wider permissions, is refused with ERROR_ACCESS_DENIED.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastErrorFromErrno();
        return {};
    }
    if (!IsPrivateFolder(path)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    return path;
}

std::optional<std::string> InstanceFileBase(std::wstring_view instanceName)
{
    // Names must have 1 to 64 characters from a fixed ASCII set and must not start with '.', which
    // rules out "." and "..". The narrowing to char below is exact because only ASCII passes.
    if (instanceName.empty() || instanceName.size() > 64) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    std::string name;
    for (wchar_t c : instanceName) {
        bool const allowed = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')
                             || c == L'.' || c == L'_' || c == L'-';
        if (!allowed || (name.empty() && c == L'.')) {
            SetLastError(ERROR_INVALID_NAME);
            return std::nullopt;
        }
        name += static_cast<char>(c);
    }
    std::string const folder = SingleInstanceFolderHostPath();
    if (folder.empty())
        return std::nullopt;
    return folder + "/" + name;
}

bool FillAddress(std::string const& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // The path and its terminating zero must both fit in sun_path, hence >= rather than >.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

uid_t PeerUid(int socket)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    // On failure the result is (uid_t)-1, which differs from geteuid().
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return static_cast<uid_t>(-1);
    return credentials.uid;
}

// Waits for the socket to become ready; false at the deadline.
bool WaitReady(int socket, short events, std::chrono::steady_clock::time_point deadline)
{
    while (true) {
        // The remaining wait is recomputed from the deadline on each pass, so an interrupted poll
        // (EINTR) or a zero return loops without extending the total time.
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd descriptor { socket, events, 0 };
        int const result = poll(&descriptor, 1, static_cast<int>(left.count()));
        if (result > 0)
            return true;
        if (result < 0 && errno != EINTR)
            return false;
    }
}

enum class Direction { Receive, Send };

// Moves exactly `size` bytes, or fails at the deadline or at the end of the stream.
bool TransferExactly(int socket, Direction direction, void* buffer, std::size_t size,
                     std::chrono::steady_clock::time_point deadline)
{
    auto* bytes = static_cast<char*>(buffer);
    short const ready = direction == Direction::Receive ? POLLIN : POLLOUT;
    while (size > 0) {
        if (!WaitReady(socket, ready, deadline))
            return false;
        ssize_t const count = direction == Direction::Receive ? recv(socket, bytes, size, 0)
                                                              : send(socket, bytes, size, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        // A receive of 0 is the end of the stream; it, and any error other than EINTR, fails the
        // whole transfer.
        if (count <= 0)
            return false;
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

std::vector<char> EncodeMessage(std::wstring_view text)
{
    // For the text "ab", the payload is 4 bytes plus the 2-byte terminator, 6 in all. The header
    // is "KLB1" followed by 06 00 00 00, making the message 14 bytes.
    std::vector<BYTE> payload = EncodeUtf16Le(text);
    payload.push_back(0);
    payload.push_back(0);
    std::vector<char> message(kMagic, kMagic + 4);
    UInt32 const length = static_cast<UInt32>(payload.size());
    for (int i = 0; i < 4; ++i)
        message.push_back(static_cast<char>(length >> (8 * i)));
    message.insert(message.end(), payload.begin(), payload.end());
    return message;
}

// The text of a payload; false when it is not UTF-16LE ending in a zero.
bool DecodePayload(std::vector<unsigned char> const& payload, std::wstring& text)
{
    // An empty payload fails the size check, so even an empty text must carry its two-byte
    // terminator.
    if (payload.size() < 2 || payload.size() % 2 != 0 || payload[payload.size() - 1] != 0
        || payload[payload.size() - 2] != 0)
        return false;
    text = DecodeUtf16Le(payload.data(), payload.size() - 2);
    return true;
}

} // namespace

std::string SingleInstanceFolderHostPath()
{
    // A KELBRA_RUNTIME_DIR that is not private fails outright. A non-private XDG_RUNTIME_DIR is
    // skipped instead, falling through to the /tmp folder.
    if (const char* overrideDir = std::getenv("KELBRA_RUNTIME_DIR"); overrideDir != nullptr && overrideDir[0] == '/')
        return EnsurePrivateFolder(overrideDir);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/'
                                                                && IsPrivateFolder(runtime))
        return EnsurePrivateFolder(std::string(runtime) + "/kelbra");
    return EnsurePrivateFolder("/tmp/kelbra-" + std::to_string(geteuid()));
}

CSingleInstanceListener::~CSingleInstanceListener() { Stop(); }

bool CSingleInstanceListener::Start(std::wstring_view instanceName, TextCallback callback)
{
    // Stop runs first, so a second Start releases the earlier lock, socket and thread before
    // taking new ones.
    Stop();
    auto const base = InstanceFileBase(instanceName);
    if (!base)
        return false;
    m_lockFd = open((*base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    // LOCK_NB makes a lock held by a running instance fail at once with EWOULDBLOCK instead of
    // waiting. The error is captured before Stop, whose close calls may change errno.
    if (flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        DWORD const error = errno == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : ErrnoToWin32Error(errno);
        Stop();
        SetLastError(error);
        return false;
    }
    m_socketPath = *base + ".sock";
    sockaddr_un address;
    if (!FillAddress(m_socketPath, address)) {
        Stop();
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // Unlinking happens only while this listener holds the lock, so the socket of an instance
    // still holding it is not removed.
    unlink(m_socketPath.c_str()); // what is left of an instance that ended without cleaning up
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Any failure in this chain reports the errno of the step that failed; chmod limits the socket
    // to its owner.
    if (m_listenFd < 0 || m_wakeFd < 0 || bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || chmod(m_socketPath.c_str(), 0600) != 0 || listen(m_listenFd, 8) != 0) {
        DWORD const error = ErrnoToWin32Error(errno);
        Stop();
        SetLastError(error);
        return false;
    }
    // 0 means no test uid was set before Start; any value set earlier is kept.
    if (m_acceptedUid == 0)
        m_acceptedUid = geteuid();
    m_callback = std::move(callback);
    // The thread starts last, after every descriptor and the callback are in place, since Run
    // reads them without a lock.
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CSingleInstanceListener::Stop()
{
    if (m_thread.joinable()) {
        UInt64 const one = 1;
        // The eventfd write wakes Run's poll. The thread is joined before the descriptors are
        // closed, so it never polls a closed one.
        [[maybe_unused]] ssize_t const ignored = write(m_wakeFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_listenFd >= 0) {
        close(m_listenFd);
        unlink(m_socketPath.c_str());
    }
    if (m_wakeFd >= 0)
        close(m_wakeFd);
    if (m_lockFd >= 0)
        close(m_lockFd); // releases the lock
    // Resetting to -1 makes a second Stop, such as the destructor's, do nothing.
    m_listenFd = m_wakeFd = m_lockFd = -1;
    m_socketPath.clear();
}

void CSingleInstanceListener::Run()
{
    while (true) {
        pollfd descriptors[2] = { { m_listenFd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        // Waits with no timeout on both the socket and the eventfd; a poll error other than EINTR
        // ends the thread.
        if (poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A wake request is checked before a pending connection, so Stop is not held up by waiting
        // clients.
        if (descriptors[1].revents & POLLIN)
            return;
        if (descriptors[0].revents & POLLIN) {
            int const connection = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                Serve(connection);
                close(connection);
            }
        }
    }
}

void CSingleInstanceListener::Serve(int connection)
{
    if (PeerUid(connection) != m_acceptedUid)
        return; // another user's process: closed without an answer
    // One deadline covers the header, the payload and the answer, so a slow peer holds the
    // listener for at most 2000 ms.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReceiveTimeoutMilliseconds);
    char header[8];
    if (!TransferExactly(connection, Direction::Receive, header, sizeof header, deadline)
        || std::memcmp(header, kMagic, 4) != 0)
        return;
    UInt32 length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<UInt32>(static_cast<unsigned char>(header[4 + i])) << (8 * i);
    // The length is checked before the buffer is allocated, so a header can never make the
    // listener allocate more than kMaxInstanceTextBytes.
    if (length > kMaxInstanceTextBytes)
        return;
    std::vector<unsigned char> payload(length);
    std::wstring text;
    if (!TransferExactly(connection, Direction::Receive, payload.data(), length, deadline)
        || !DecodePayload(payload, text))
        return;
    if (m_callback)
        m_callback(text);
    char accepted = kAccepted;
    // The answer is sent only after the callback returns. A send failure is ignored because the
    // connection closes either way.
    TransferExactly(connection, Direction::Send, &accepted, 1, deadline);
}

InstanceSendResult SendTextToRunningInstance(std::wstring_view instanceName, std::wstring_view text,
                                             DWORD timeoutMilliseconds)
{
    auto const base = InstanceFileBase(instanceName);
    sockaddr_un address;
    if (!base || !FillAddress(*base + ".sock", address))
        return InstanceSendResult::NoInstance;
    std::vector<char> message = EncodeMessage(text);
    // message.size() - 8 is the payload length, checked against the same limit the listener
    // applies, so a text that is too long is refused without connecting.
    if (message.size() - 8 > kMaxInstanceTextBytes)
        return InstanceSendResult::Refused;
    int const connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0)
        return InstanceSendResult::NoInstance;
    InstanceSendResult result = InstanceSendResult::Refused;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    // A failed connect, including a missing socket file, means no instance. The deadline bounds
    // only the send and the answer, not the connect.
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        result = InstanceSendResult::NoInstance;
    } else if (PeerUid(connection) == geteuid()
               && TransferExactly(connection, Direction::Send, message.data(), message.size(), deadline)) {
        char answer = 0;
        if (TransferExactly(connection, Direction::Receive, &answer, 1, deadline) && answer == kAccepted)
            result = InstanceSendResult::Delivered;
    }
    close(connection);
    return result;
}
