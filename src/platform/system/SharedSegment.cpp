// Named, cross-process reference-counted shared memory segments.
#include "platform/system/SharedSegment.h"

#include "platform/base/Win32Errors.h"
#include "platform/system/DevicePath.h"
#include "platform/system/SystemErrors.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr UInt32 kMagic = 0x53424C4B; // "KLBS"
constexpr std::size_t kHeaderSize = 64; // keeps the payload 64-byte aligned
// Attempts when the object is removed by its last holder while we open it.
constexpr int kOpenAttempts = 8;
// Longer escaped names make Open fail with ERROR_FILENAME_EXCED_RANGE.
constexpr std::size_t kMaxObjectNameLength = 250;

// Layout seen by every process that maps the object; handleCount changes only under CFlock.
struct SegmentHeader {
    UInt32 magic;
    UInt32 kind;
    UInt64 payloadSize;
    UInt32 handleCount;
};
static_assert(sizeof(SegmentHeader) <= kHeaderSize);

// The user id and kind in the prefix keep a mapping and an event of the same name, or two users'
// objects, apart. Bytes outside [A-Za-z0-9._-] become %XX, so a space becomes "%20" and no slash
// reaches shm_open. The length limit applies after escaping.
std::optional<std::string> ObjectName(CSharedSegment::Kind kind, std::wstring_view name)
{
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "/kelbra-%u-%s-", static_cast<unsigned>(geteuid()),
                  kind == CSharedSegment::Kind::Mapping ? "map" : "event");
    std::string out = prefix;
    for (unsigned char byte : EncodeUtf8Replacing(name)) {
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '.'
            || byte == '_' || byte == '-') {
            out += static_cast<char>(byte);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        }
    }
    if (out.size() > kMaxObjectNameLength)
        return std::nullopt;
    return out;
}

class CFlock {
public:
    explicit CFlock(int fd) : m_fd(fd)
    {
        // Retries only when a signal interrupts the wait.
        while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~CFlock() { flock(m_fd, LOCK_UN); }
    CFlock(CFlock const&) = delete;
    CFlock& operator=(CFlock const&) = delete;

private:
    int m_fd;
};

} // namespace

// Both dispositions take one path. Under the flock, an object of size 0 is new, so it is sized and
// given a header with count 1. An existing object is checked and its count raised. Because the
// flock spans the size check, ftruncate and the header write, a concurrent opener sees either an
// empty object or a complete header.
std::unique_ptr<CSharedSegment> CSharedSegment::Open(Kind kind, std::wstring_view name, UInt64 payloadSize,
                                                     Disposition disposition, bool& existed, DWORD& error)
{
    existed = false;
    auto const objectName = ObjectName(kind, name);
    if (!objectName) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return nullptr;
    }
    // OpenExisting ignores `payloadSize`; the stored size is used.
    if (disposition == Disposition::CreateOrOpen && (payloadSize == 0 || payloadSize > kMaxSharedSegmentBytes)) {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        int const flags = O_RDWR | O_CLOEXEC | (disposition == Disposition::CreateOrOpen ? O_CREAT : 0);
        // Mode 0600 applies only when the object is created; existing objects are checked after
        // fstat.
        int const fd = shm_open(objectName->c_str(), flags, 0600);
        if (fd < 0) {
            error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrnoToWin32Error(errno);
            return nullptr;
        }
        // Owned from here, so every failure return closes the descriptor. m_payload stays null
        // until success, so the destructor leaves the count alone.
        std::unique_ptr<CSharedSegment> segment(new CSharedSegment);
        segment->m_fd = fd;
        segment->m_objectName = *objectName;
        CFlock lock(fd);
        struct stat info {};
        if (fstat(fd, &info) != 0) {
            error = ErrnoToWin32Error(errno);
            return nullptr;
        }
        // A holder dropped the count to zero and removed the name after our shm_open. Changes to
        // that object would be lost to later openers, so this retries up to kOpenAttempts times,
        // then fails with ERROR_BUSY.
        if (info.st_nlink == 0)
            continue; // its last holder removed it meanwhile: open anew
        // Any group or other permission bit is refused, like another owner.
        if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
            error = ERROR_ACCESS_DENIED;
            return nullptr;
        }
        bool const fresh = info.st_size == 0;
        if (fresh && disposition == Disposition::OpenExisting) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        if (!fresh && static_cast<std::size_t>(info.st_size) < kHeaderSize) {
            error = ERROR_INVALID_HANDLE;
            return nullptr;
        }
        // Example: a new object with payloadSize 4096 maps 4160 bytes; ftruncate zero-fills the
        // payload.
        std::size_t const size = fresh ? kHeaderSize + payloadSize : static_cast<std::size_t>(info.st_size);
        if (fresh && ftruncate(fd, static_cast<off_t>(size)) != 0) {
            error = ErrnoToWin32Error(errno);
            shm_unlink(objectName->c_str());
            return nullptr;
        }
        void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (base == MAP_FAILED) {
            error = ErrnoToWin32Error(errno);
            if (fresh)
                shm_unlink(objectName->c_str());
            return nullptr;
        }
        segment->m_base = base;
        segment->m_mappedSize = size;
        auto* header = static_cast<SegmentHeader*>(base);
        if (fresh) {
            *header = { kMagic, static_cast<UInt32>(kind), payloadSize, 1 };
        } else {
            // Requires the stored payload to lie within the mapping.
            if (header->magic != kMagic || header->kind != static_cast<UInt32>(kind)
                || header->payloadSize > size - kHeaderSize) {
                error = ERROR_INVALID_HANDLE;
                return nullptr; // the destructor unmaps; the count was not taken
            }
            ++header->handleCount;
            existed = true;
        }
        segment->m_payload = static_cast<char*>(base) + kHeaderSize;
        segment->m_payloadSize = header->payloadSize;
        return segment;
    }
    error = ERROR_BUSY;
    return nullptr;
}

CSharedSegment::~CSharedSegment()
{
    // Only a fully opened segment took a count. The handle that drops it to zero removes the name
    // while holding the flock, so a concurrent Open sees st_nlink 0 and retries.
    if (m_base != nullptr && m_payload != nullptr) {
        CFlock lock(m_fd);
        auto* header = static_cast<SegmentHeader*>(m_base);
        if (header->handleCount > 0 && --header->handleCount == 0)
            shm_unlink(m_objectName.c_str());
    }
    if (m_base != nullptr)
        munmap(m_base, m_mappedSize);
    if (m_fd >= 0)
        close(m_fd);
}
