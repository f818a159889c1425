// Stream interfaces shared by the engine, the folders and the handler libraries.
//
// Reads and writes may move fewer bytes than asked; a read of 0 bytes with S_OK is
// the end of the stream. Seek origins are 0 (start), 1 (current), 2 (end); any
// other origin gives STG_E_INVALIDFUNCTION.
#pragma once

#include "platform/base/Unknown.h"

enum StreamSeekOrigin : UInt32 {
    STREAM_SEEK_SET = 0,
    STREAM_SEEK_CUR = 1,
    STREAM_SEEK_END = 2,
};

struct IReadStream : IUnknown {
    KELBRA_INTERFACE(IReadStream, MakeStreamInterfaceId(0x01))
    virtual HRESULT Read(void* data, UInt32 size, UInt32* processed) = 0;
};

struct IWriteStream : IUnknown {
    KELBRA_INTERFACE(IWriteStream, MakeStreamInterfaceId(0x02))
    virtual HRESULT Write(const void* data, UInt32 size, UInt32* processed) = 0;
};

struct ISeekReadStream : IReadStream {
    KELBRA_INTERFACE(ISeekReadStream, MakeStreamInterfaceId(0x03))
    virtual HRESULT Seek(Int64 offset, UInt32 origin, UInt64* newPosition) = 0;
};

struct ISeekWriteStream : IWriteStream {
    KELBRA_INTERFACE(ISeekWriteStream, MakeStreamInterfaceId(0x04))
    virtual HRESULT Seek(Int64 offset, UInt32 origin, UInt64* newPosition) = 0;
    virtual HRESULT SetSize(UInt64 newSize) = 0;
};

struct IStreamSize : IUnknown {
    KELBRA_INTERFACE(IStreamSize, MakeStreamInterfaceId(0x06))
    virtual HRESULT GetSize(UInt64* size) = 0;
};
