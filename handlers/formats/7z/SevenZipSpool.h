// Bytes held for a while before they go on: in memory while they are few,
// then in an unnamed temporary file, so that holding a large packed stream
// (a folder coded while another one is still being written to the archive)
// costs disk, not memory.
#pragma once

#include "handlers/codecs/ByteStreams.h"

#include <cstdio>
#include <vector>

namespace SevenZip {

class CSpool final : public Codec::CByteSink {
public:
    CSpool() = default;
    ~CSpool() override;
    CSpool(CSpool const&) = delete;
    CSpool& operator=(CSpool const&) = delete;

    HRESULT Write(const UInt8* data, std::size_t size) override;
    UInt64 Size() const { return m_size; }
    // Writes everything held to `output`, in order; the spool keeps it.
    HRESULT CopyTo(Codec::CByteSink& output);
    // Forgets what is held.
    void Clear();

private:
    std::vector<UInt8> m_memory;
    std::FILE* m_file { nullptr };
    UInt64 m_size { 0 };
};

}
