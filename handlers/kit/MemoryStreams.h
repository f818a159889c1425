// Streams over memory and over a window of another stream.
//
// CBufferReadStream reads a byte buffer it owns; CBufferWriteStream collects what
// is written; CSubReadStream shows the bytes [offset, offset + size) of a seekable
// stream as a stream of its own (an item's data inside an archive). All are
// reference counted: create them with `new` and hold them in a CComPtr.
#pragma once

#include "core/RefCountedObject.h"
#include "engine/contract/Streams.h"
#include "platform/base/ComPtr.h"

#include <vector>

class CBufferReadStream final : public ISeekReadStream, public IStreamSize, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(ISeekReadStream, IReadStream, IStreamSize)
public:
    explicit CBufferReadStream(std::vector<UInt8> data) : m_data(std::move(data)) {}

    HRESULT Read(void* data, UInt32 size, UInt32* processed) override;
    HRESULT Seek(Int64 offset, UInt32 origin, UInt64* newPosition) override;
    HRESULT GetSize(UInt64* size) override;

private:
    std::vector<UInt8> m_data;
    UInt64 m_position { 0 };
};

class CBufferWriteStream final : public ISeekWriteStream, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(ISeekWriteStream, IWriteStream)
public:
    HRESULT Write(const void* data, UInt32 size, UInt32* processed) override;
    HRESULT Seek(Int64 offset, UInt32 origin, UInt64* newPosition) override;
    HRESULT SetSize(UInt64 newSize) override;

    std::vector<UInt8> const& Data() const { return m_data; }

private:
    std::vector<UInt8> m_data;
    UInt64 m_position { 0 };
};

class CSubReadStream final : public ISeekReadStream, public IStreamSize, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(ISeekReadStream, IReadStream, IStreamSize)
public:
    CSubReadStream(ISeekReadStream* parent, UInt64 offset, UInt64 size)
        : m_parent(parent)
        , m_offset(offset)
        , m_size(size)
    {
    }

    HRESULT Read(void* data, UInt32 size, UInt32* processed) override;
    HRESULT Seek(Int64 offset, UInt32 origin, UInt64* newPosition) override;
    HRESULT GetSize(UInt64* size) override;

private:
    CComPtr<ISeekReadStream> m_parent;
    UInt64 m_offset;
    UInt64 m_size;
    UInt64 m_position { 0 };
};

// Computes the new position of a seek; STG_E_INVALIDFUNCTION for a bad origin,
// HRESULT_FROM_WIN32(ERROR_NEGATIVE_SEEK) before the start.
HRESULT ResolveSeek(Int64 offset, UInt32 origin, UInt64 current, UInt64 end, UInt64* position);
