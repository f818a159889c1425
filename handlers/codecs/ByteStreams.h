// Byte sources and sinks around coders. A container hands a coder its input
// through a CByteSource and takes the output through a CByteSink; the pump
// runs a coder between the two. CDecodingSource and CEncodingSink are coders
// seen as a source and a sink again, so that chains of coders (a 7z folder:
// LZMA, then a branch filter) are built by stacking them.
#pragma once

#include "engine/contract/Streams.h"
#include "handlers/codecs/Coder.h"
#include "platform/base/HResult.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Codec {

// The HRESULT of a coder status: S_OK for Ok and End, the item data error for
// damaged or cut input (and for output beyond the room a container allowed),
// the unsupported-method error for what the decoder cannot decode, E_OUTOFMEMORY.
HRESULT ResultOf(EStatus status);

class CByteSource {
public:
    virtual ~CByteSource() = default;
    // Up to `size` bytes; 0 with S_OK at the end.
    virtual HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) = 0;
    // The next `size` bytes in place, when the source holds them in memory
    // (they count as read); nothing otherwise.
    virtual std::optional<std::span<const UInt8>> View(std::size_t) { return std::nullopt; }
    // Reads and throws away everything left (layers below still see it).
    HRESULT Drain();
    // Exactly `size` bytes; the data error when the source ends first.
    HRESULT ReadExact(UInt8* data, std::size_t size);
};

class CByteSink {
public:
    virtual ~CByteSink() = default;
    virtual HRESULT Write(const UInt8* data, std::size_t size) = 0;
};

class CMemorySource final : public CByteSource {
public:
    explicit CMemorySource(std::span<const UInt8> data) : m_data(data) {}
    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override;
    std::optional<std::span<const UInt8>> View(std::size_t size) override;

private:
    std::span<const UInt8> m_data;
};

// The handler contract's streams as a source and a sink.
class CReadStreamSource final : public CByteSource {
public:
    explicit CReadStreamSource(IReadStream* stream) : m_stream(stream) {}
    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override;

private:
    IReadStream* m_stream;
};

class CWriteStreamSink final : public CByteSink {
public:
    explicit CWriteStreamSink(IWriteStream* stream) : m_stream(stream) {}
    HRESULT Write(const UInt8* data, std::size_t size) override;

private:
    IWriteStream* m_stream;
};

// Runs coders between sources and sinks with buffers it keeps from one use to
// the next (a reader decodes item after item with one pump per thread).
class CCodePump {
public:
    // Decodes one stream from `source` into `sink`. Input that ends before the
    // stream does is a data error. Input after the end of the stream is left
    // unread only as far as the source is read in buffer-sized steps: pass a
    // source that ends with the stream when that matters.
    HRESULT Decode(CCoder& decoder, CByteSource& source, CByteSink& sink);
    // Encodes everything `source` gives into `sink` and ends the stream.
    HRESULT Encode(CCoder& encoder, CByteSource& source, CByteSink& sink);

private:
    HRESULT Run(CCoder& coder, CByteSource& source, CByteSink& sink);

    std::vector<UInt8> m_input;
    std::vector<UInt8> m_output;
};

// The decoded bytes of another source, pulled through a decoder as they are
// read. Reads give 0 bytes once the decoder reached the end of its stream.
class CDecodingSource final : public CByteSource {
public:
    CDecodingSource(CByteSource& input, std::unique_ptr<CCoder> decoder);
    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override;

private:
    CByteSource& m_input;
    std::unique_ptr<CCoder> m_decoder;
    std::vector<UInt8> m_buffer;
    std::size_t m_begin { 0 };
    std::size_t m_end { 0 };
    bool m_inputEnded { false };
    bool m_done { false };
};

// Encodes everything `input` gives into `output` and ends the stream; after
// each piece `progress` (when given) is told the input bytes taken so far, and
// a failure it returns stops the encoding.
HRESULT EncodeStream(std::unique_ptr<CCoder> encoder, IReadStream* input, IWriteStream* output,
                     std::function<HRESULT(UInt64 inputBytes)> const& progress);

// Encodes what is written to it into another sink. Finish() ends the stream;
// without it the output is incomplete.
class CEncodingSink final : public CByteSink {
public:
    CEncodingSink(CByteSink& output, std::unique_ptr<CCoder> encoder);
    HRESULT Write(const UInt8* data, std::size_t size) override;
    HRESULT Finish();

private:
    HRESULT Step(const UInt8* data, std::size_t size, EInput input);

    CByteSink& m_output;
    std::unique_ptr<CCoder> m_encoder;
    std::vector<UInt8> m_buffer;
    bool m_finished { false };
};

}
