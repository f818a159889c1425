// The byte pipes of item extraction: a source hands out an item's stored bytes
// (from the archive, from memory, or through a decryption layer) and a sink
// takes the decoded bytes, keeping the CRC and refusing anything beyond the
// size the directory declared.
#pragma once

#include "engine/contract/Streams.h"
#include "handlers/codecs/ByteStreams.h"
#include "handlers/formats/zip/ZipBuffer.h"
#include "handlers/formats/zip/ZipInput.h"
#include "handlers/kit/Crc32.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

using CZipSource = Codec::CByteSource;

// `size` bytes of the archive from `start`; ending early is a data error.
class CZipRangeSource final : public CZipSource {
public:
    CZipRangeSource(CZipInput& input, UInt64 start, UInt64 size) : m_input(input), m_position(start), m_left(size) {}
    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override;

private:
    CZipInput& m_input;
    UInt64 m_position;
    UInt64 m_left;
};

class CZipSink final : public Codec::CByteSink {
public:
    // Bytes go to `stream` when given, else to `memory` when it is not empty
    // (it must hold `limit` bytes), else nowhere (testing). `limit` is the
    // declared size: more output is a data error.
    CZipSink(UInt64 limit, IWriteStream* stream, std::span<UInt8> memory);

    HRESULT Write(const UInt8* data, std::size_t size) override;
    // A memory sink that got nothing yet lends its storage to a decoder that
    // produces everything in one piece; CommitDirect then accounts for the
    // bytes placed there. Null for other sinks and when `size` bytes do not fit.
    UInt8* ReserveDirect(std::size_t size);
    HRESULT CommitDirect(std::size_t size);
    UInt64 Written() const { return m_written; }
    UInt64 Limit() const { return m_limit; }
    UInt32 Crc() const { return m_crc.Value(); }
    // Called with the byte count after each write (progress).
    void OnWrite(std::function<HRESULT(UInt64)> callback) { m_onWrite = std::move(callback); }

private:
    UInt64 m_limit;
    IWriteStream* m_stream;
    std::span<UInt8> m_memory;
    UInt64 m_written { 0 };
    CCrc32 m_crc;
    std::function<HRESULT(UInt64)> m_onWrite;
};
