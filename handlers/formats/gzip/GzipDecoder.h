// Decoding a gzip file: every member in turn (a concatenation of members is one
// file, as RFC 1952 section 2.2 says), each checked against its CRC-32 and size
// trailer. Bytes after the last member that do not start another member header
// are ignored, as gzip itself does with trailing zeros and garbage.
//
// The decoding runs ahead of the reader on threads of its own, so that it
// overlaps with whatever the reader does with the data (a tar reader writing
// files). A reading thread walks the members: those whose header states the
// size of their deflate data (our writer's members, GzipHeader.h) are read
// whole and decoded in parallel by workers, or by the reader itself when it
// would otherwise wait; any other member is inflated by the reading thread as
// a stream. Decoded blocks queue up in stream order; a failure takes its place
// in that order, so the reader gets every byte before it first.
#pragma once

#include "handlers/codecs/Coder.h"
#include "handlers/kit/BufferedInput.h"
#include "handlers/kit/DecoderReadStream.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CGzipDecoder final : public CStreamDecoder {
public:
    static HRESULT Create(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder);
    ~CGzipDecoder() override;

    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override;
    HRESULT Skip(UInt64 count, std::vector<UInt8>& scratch, UInt64* skipped) override;

private:
    struct CBlock;

    explicit CGzipDecoder(ISeekReadStream* stream);
    // Hands out (or, with no `data`, drops) up to `size` bytes of the block
    // at the front, waiting for it when needed; 0 bytes at the end.
    HRESULT Take(UInt8* data, UInt64 size, UInt64* taken);

    // The reading thread and its steps.
    void Feed();
    HRESULT FeedMembers();
    HRESULT QueueSizedMember(UInt32 packedSize);
    HRESULT StreamMember();
    // Queues a block in stream order; false when the decoder is being torn down.
    bool Push(std::unique_ptr<CBlock> block);
    // Queues the end of the data: S_OK at a regular end, else the failure.
    void PushEnd(HRESULT result);

    // Whole-member decoding, by a worker or the reader.
    void Work();
    void StartWorkers();
    static void DecodeSized(CBlock& block, Codec::CCoder& inflater);

    // Used by the reading thread only.
    CBufferedInput m_input;
    std::unique_ptr<Codec::CCoder> m_streamInflater;
    std::unique_ptr<CBlock> m_end; // the end marker, made before the reading thread starts

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<CBlock>> m_blocks; // in stream order, the reader's at the front
    std::deque<CBlock*> m_unclaimed;              // sized members nobody decodes yet
    std::size_t m_bytesQueued { 0 };              // memory held by m_blocks
    bool m_stopping { false };
    std::thread m_feeder;
    std::vector<std::thread> m_workers;

    // The reader's side.
    bool m_started { false };
    std::unique_ptr<Codec::CCoder> m_readerInflater;
    HRESULT m_failure { S_OK };
};
