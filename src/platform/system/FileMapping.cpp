// Mapping objects (named segments, anonymous memory, file contents) and the
// table of views.
#include "platform/system/FileMapping.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/FileApi.h"
#include "platform/system/KernelObject.h"
#include "platform/system/SharedSegment.h"
#include "platform/system/SystemErrors.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace {

// A mapping object is either memory this object mapped itself, unmapped in the destructor, or a
// shared segment that it holds by unique_ptr. Only the first constructor sets m_ownsMapping, so
// segment memory is never passed to munmap here.
class CMappingObject final : public CKernelObject {
public:
    // Memory this object maps itself (anonymous or file); `segment` null.
    CMappingObject(void* base, std::size_t size, bool writable)
        : m_base(base), m_size(size), m_writable(writable), m_ownsMapping(true)
    {
    }
    // Segment mappings are always writable; the base and size are taken from the segment's payload
    // before the pointer is moved into m_segment.
    explicit CMappingObject(std::unique_ptr<CSharedSegment> segment)
        : m_base(segment->Payload()), m_size(segment->PayloadSize()), m_writable(true), m_segment(std::move(segment))
    {
    }
    ~CMappingObject() override
    {
        if (m_ownsMapping)
            munmap(m_base, m_size);
    }
    KernelObjectKind Kind() const override { return KernelObjectKind::Mapping; }

    char* Base() const { return static_cast<char*>(m_base); }
    std::size_t Size() const { return m_size; }
    bool Writable() const { return m_writable; }

private:
    void* m_base;
    std::size_t m_size;
    bool m_writable;
    bool m_ownsMapping { false };
    std::unique_ptr<CSharedSegment> m_segment;
};

// Each view address maps to a shared_ptr of its object, which keeps the memory alive after the
// mapping handle is closed. A multimap is used because equal addresses can be mapped more than
// once.
struct CViews {
    std::mutex lock;
    std::multimap<void const*, std::shared_ptr<CMappingObject>> views;
};

CViews& Views()
{
    // The table is allocated once and never deleted, so it outlives the destructors of other
    // static objects.
    static CViews* views = new CViews;
    return *views;
}

HANDLE OpenNamed(LPCWSTR name, UInt64 size, CSharedSegment::Disposition disposition)
{
    bool existed = false;
    DWORD error = 0;
    // CSharedSegment::Open reports through `existed` and `error` rather than the last error. The
    // last error is set here from them.
    auto segment = CSharedSegment::Open(CSharedSegment::Kind::Mapping, name, size, disposition, existed, error);
    if (!segment) {
        SetLastError(error);
        return nullptr;
    }
    HANDLE handle = InsertHandle(std::make_shared<CMappingObject>(std::move(segment)));
    // ERROR_ALREADY_EXISTS is left only when a create-or-open found an existing segment.
    // OpenExisting success always clears the last error.
    SetLastError(existed && disposition == CSharedSegment::Disposition::CreateOrOpen ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
    return handle;
}

} // namespace

HANDLE CreateFileMapping(HANDLE file, SECURITY_ATTRIBUTES*, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, LPCWSTR name)
{
    // The two halves form one 64-bit size: high 1 and low 0 give 4 GiB.
    UInt64 const size = (static_cast<UInt64>(maximumSizeHigh) << 32) | maximumSizeLow;
    // Only the low byte of `protect` is inspected, so higher flag bits are ignored. It must be
    // exactly PAGE_READONLY or PAGE_READWRITE.
    bool const writable = (protect & 0xFF) == PAGE_READWRITE;
    if ((protect & 0xFF) != PAGE_READONLY && !writable) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (file == INVALID_HANDLE_VALUE) {
        if (name != nullptr && *name != 0)
            return OpenNamed(name, size, CSharedSegment::Disposition::CreateOrOpen);
        // An unnamed mapping has no file to size it, so 0 is rejected, as is anything above
        // kMaxSharedSegmentBytes.
        if (size == 0 || size > kMaxSharedSegmentBytes) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // Anonymous memory is always mapped read-write, whatever `protect` said. Write access to
        // views is limited by the `writable` flag stored in the object instead.
        void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        SetLastError(ERROR_SUCCESS);
        return InsertHandle(std::make_shared<CMappingObject>(base, size, true));
    }
    if (name != nullptr && *name != 0) {
        SetLastError(ERROR_NOT_SUPPORTED); // named views of files are not shared across processes here
        return nullptr;
    }
    // GetHostFileDescriptor sets ERROR_INVALID_HANDLE itself for a handle that is not a file.
    int const fd = GetHostFileDescriptor(file);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    // A requested size of 0 means the file's current size. Example: a 10,000-byte file with size 0
    // maps 10,000 bytes.
    UInt64 mapSize = size != 0 ? size : static_cast<UInt64>(info.st_size);
    if (mapSize == 0) {
        SetLastError(ERROR_FILE_INVALID); // an empty file cannot be mapped
        return nullptr;
    }
    // Mapping beyond the end needs the file grown first with ftruncate, which is allowed only for
    // PAGE_READWRITE. A read-only request larger than the file gets ERROR_ACCESS_DENIED.
    if (mapSize > static_cast<UInt64>(info.st_size)) {
        if (!writable || ftruncate(fd, static_cast<off_t>(mapSize)) != 0) {
            SetLastError(writable ? ErrnoToWin32Error(errno) : ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    // The whole file from offset 0 is mapped once here. Views from MapViewOfFile are pointers into
    // this single mapping.
    void* base = mmap(nullptr, mapSize, PROT_READ | (writable ? PROT_WRITE : 0), MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::make_shared<CMappingObject>(base, mapSize, writable));
}

HANDLE OpenFileMapping(DWORD, BOOL, LPCWSTR name)
{
    if (name == nullptr || *name == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return OpenNamed(name, 0, CSharedSegment::Disposition::OpenExisting);
}

void* MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes)
{
    // LookupHandleAs fails for handles that are not mappings; the call returns null at once in
    // that case.
    auto object = LookupHandleAs<CMappingObject>(mapping, KernelObjectKind::Mapping);
    if (!object)
        return nullptr;
    UInt64 const offset = (static_cast<UInt64>(offsetHigh) << 32) | offsetLow;
    bool const wantsWrite = (desiredAccess & FILE_MAP_WRITE) != 0;
    // The end test is written as bytes > Size - offset so that offset + bytes cannot overflow.
    // Example: Size 4096, offset 4000, bytes 200 → 200 > 96 → ERROR_ACCESS_DENIED.
    if ((wantsWrite && !object->Writable()) || offset > object->Size()
        || (bytes != 0 && bytes > object->Size() - offset)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The view is plain base plus offset. It is not rounded to a page, and no new host mapping is
    // made.
    void* view = object->Base() + offset;
    CViews& views = Views();
    std::lock_guard guard(views.lock);
    // One entry per view: two views of the same place need two unmaps.
    views.views.emplace(view, object);
    return view;
}

BOOL UnmapViewOfFile(void const* view)
{
    // The object is moved out under the lock but released only when this function returns. The
    // last reference's destructor (munmap or segment release) therefore runs after the guard has
    // let go of the table lock.
    std::shared_ptr<CMappingObject> object;
    {
        CViews& views = Views();
        std::lock_guard guard(views.lock);
        // find removes one of possibly several entries for the same address, so each MapViewOfFile
        // needs its own unmap.
        auto it = views.views.find(view);
        if (it == views.views.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        object = std::move(it->second);
        views.views.erase(it);
    }
    return TRUE;
}
