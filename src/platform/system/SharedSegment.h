// Named shared memory of the current user, for the platform's named objects
// (file mappings and events) that other processes open by name.
//
// A segment is a POSIX shared memory object "/kelbra-<uid>-<kind>-<name>"
// (name characters outside [A-Za-z0-9._-] escaped as %XX of their UTF-8
// bytes), mode 0600, refused when another user owns it. Its first bytes hold a
// header with the kind, the payload size and a count of the handles open on it
// in all processes; the count changes under an exclusive flock of the object,
// and the handle that drops it to zero removes the name, so a named object
// lives as long as some process holds a handle, as on the platform. (A process
// that dies with handles open leaves its count behind; the segment then stays
// until the user's session ends.)
#pragma once

#include "platform/base/Types.h"

#include <memory>
#include <string>
#include <string_view>

class CSharedSegment {
public:
    enum class Kind : UInt32 { Mapping = 1, Event = 2 };
    enum class Disposition { CreateOrOpen, OpenExisting };

    // Opens or creates the segment. A new segment gets `payloadSize` zeroed
    // bytes; an existing one keeps its size. `existed` tells which happened.
    // Null with a system error number in `error` on failure:
    // ERROR_FILE_NOT_FOUND (OpenExisting and no such object),
    // ERROR_INVALID_HANDLE (the name belongs to another kind of object),
    // ERROR_ACCESS_DENIED (another user's object), ERROR_INVALID_PARAMETER
    // (size 0 or too large), ERROR_FILENAME_EXCED_RANGE (name too long).
    static std::unique_ptr<CSharedSegment> Open(Kind kind, std::wstring_view name, UInt64 payloadSize,
                                                Disposition disposition, bool& existed, DWORD& error);
    ~CSharedSegment();
    CSharedSegment(CSharedSegment const&) = delete;
    CSharedSegment& operator=(CSharedSegment const&) = delete;

    void* Payload() const { return m_payload; }
    UInt64 PayloadSize() const { return m_payloadSize; }

private:
    CSharedSegment() = default;

    std::string m_objectName;
    int m_fd { -1 };
    void* m_base { nullptr };
    std::size_t m_mappedSize { 0 };
    void* m_payload { nullptr };
    UInt64 m_payloadSize { 0 };
};

// Largest payload a named object may ask for: bounds what a size taken from a
// command string can make the system allocate.
constexpr UInt64 kMaxSharedSegmentBytes = 256ull << 20;
