// CStreamPipe: a bounded in-memory pipe between two threads, as a write
// stream at one end and a read stream at the other. The update engine uses it
// to write a packed archive (a .tar.gz) in one pass: the archive writer
// (tar) writes into the pipe while the compressor (gzip) reads from it on a
// second thread.
//
// Either end can fail the pipe: a writer that stops with an error makes the
// reader's next read fail, and a reader that gives up makes further writes
// fail, so neither side waits forever.
#pragma once

#include "core/RefCountedObject.h"
#include "engine/contract/Streams.h"
#include "platform/base/ComPtr.h"

#include <memory>

struct CPipeState;

class CPipeWriteEnd final : public IWriteStream, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IWriteStream)
public:
    explicit CPipeWriteEnd(std::shared_ptr<CPipeState> state) : m_state(std::move(state)) {}
    ~CPipeWriteEnd() override;
    HRESULT Write(const void* data, UInt32 size, UInt32* processed) override;
    // Ends the data: S_OK is a clean end, anything else is passed to the reader.
    void Finish(HRESULT result);

private:
    std::shared_ptr<CPipeState> m_state;
};

class CPipeReadEnd final : public IReadStream, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IReadStream)
public:
    explicit CPipeReadEnd(std::shared_ptr<CPipeState> state) : m_state(std::move(state)) {}
    ~CPipeReadEnd() override;
    HRESULT Read(void* data, UInt32 size, UInt32* processed) override;
    // The reader stops reading: writes fail with `result` from now on.
    void Abandon(HRESULT result);

private:
    std::shared_ptr<CPipeState> m_state;
};

// A new pipe holding at most `capacity` bytes in flight.
void CreateStreamPipe(UInt32 capacity, CComPtr<CPipeWriteEnd>& writeEnd, CComPtr<CPipeReadEnd>& readEnd);
