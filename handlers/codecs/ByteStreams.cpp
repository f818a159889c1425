// Sources, sinks and the loops that run coders between them.
#include "handlers/codecs/ByteStreams.h"

#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/StreamUtils.h"

#include <algorithm>
#include <cstring>

namespace Codec {

namespace {
// Buffer size of the pump and of the coder streams: large enough that the
// per-step overhead of the libraries disappears, small enough for the caches.
constexpr std::size_t kChunkSize = 256u << 10;
// Input read at once by EncodeStream: threaded encoders want large pieces.
constexpr std::size_t kEncodeInputSize = 1u << 20;
}

// Ok and End give S_OK; OutputFull and DataError leave the switch and end at the data error below,
// as does any value the switch does not name.
HRESULT ResultOf(EStatus status)
{
    switch (status) {
    case EStatus::Ok:
    case EStatus::End:
        return S_OK;
    case EStatus::NoMemory:
        return E_OUTOFMEMORY;
    case EStatus::Unsupported:
        return kUnsupportedMethodResult;
    case EStatus::OutputFull:
    case EStatus::DataError:
        break;
    }
    return kDataErrorResult;
}

// Reads in 16 KiB pieces until a read gives 0, and returns the first failure of Read through
// RINOK. Over a CDecodingSource this decodes the rest of the stream, so the decoder still reaches
// and checks its end.
HRESULT CByteSource::Drain()
{
    UInt8 buffer[16384];
    for (;;) {
        std::size_t got = 0;
        RINOK(Read(buffer, sizeof(buffer), &got));
        if (got == 0)
            return S_OK;
    }
}

// Read may give fewer bytes than asked, so this loops. A read of 0 before `size` bytes arrive is
// the data error, with the bytes already read left in `data`. A size of 0 returns S_OK without
// reading.
HRESULT CByteSource::ReadExact(UInt8* data, std::size_t size)
{
    std::size_t have = 0;
    while (have < size) {
        std::size_t got = 0;
        RINOK(Read(data + have, size - have, &got));
        if (got == 0)
            return kDataErrorResult;
        have += got;
    }
    return S_OK;
}

// Copies min(size, remaining) and moves the span past it. With 10 bytes left and size 4096 it
// copies 10, and the next read gives 0, which is the end.
HRESULT CMemorySource::Read(UInt8* data, std::size_t size, std::size_t* processed)
{
    std::size_t const count = std::min(size, m_data.size());
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (count)
        std::memcpy(data, m_data.data(), count);
    m_data = m_data.subspan(count);
    *processed = count;
    return S_OK;
}

// All or nothing: when fewer than `size` bytes remain, nothing is consumed, so the caller can fall
// back to Read. The view points into the memory the source was built over and lives as long as
// that memory does.
std::optional<std::span<const UInt8>> CMemorySource::View(std::size_t size)
{
    if (size > m_data.size())
        return std::nullopt;
    auto const view = m_data.first(size);
    m_data = m_data.subspan(size);
    return view;
}

HRESULT CReadStreamSource::Read(UInt8* data, std::size_t size, std::size_t* processed)
{
    return ReadFully(m_stream, data, size, processed);
}

HRESULT CWriteStreamSink::Write(const UInt8* data, std::size_t size)
{
    return WriteFully(m_stream, data, size);
}

HRESULT CCodePump::Decode(CCoder& decoder, CByteSource& source, CByteSink& sink)
{
    return Run(decoder, source, sink);
}

HRESULT CCodePump::Encode(CCoder& encoder, CByteSource& source, CByteSink& sink)
{
    return Run(encoder, source, sink);
}

// Both directions are the same loop: an encoder given EInput::End writes the
// end of its stream and says End, as a decoder does at the end of its input.
HRESULT CCodePump::Run(CCoder& coder, CByteSource& source, CByteSink& sink)
{
    // After the first use the vectors are already 256 KiB, so a pump that is used again does not
    // allocate.
    m_input.resize(kChunkSize);
    m_output.resize(kChunkSize);
    std::size_t available = 0;
    std::size_t offset = 0;
    bool inputEnded = false;
    for (;;) {
        // Refills only when the coder took all the buffered input. Input it left (its output was
        // full) is offered again in the next step. After a read of 0 the source is not read again.
        if (offset == available && !inputEnded) {
            RINOK(source.Read(m_input.data(), m_input.size(), &available));
            offset = 0;
            inputEnded = available == 0;
        }
        CCodeBuffers buffers { m_input.data() + offset, available - offset, m_output.data(), m_output.size() };
        EStatus const status = coder.Code(buffers, inputEnded ? EInput::End : EInput::More);
        // Example: available 1000, offset 200, and the coder leaves 300 of its 800 bytes, so used
        // is 500 and offset becomes 700.
        std::size_t const used = available - offset - buffers.inSize;
        std::size_t const produced = m_output.size() - buffers.outSize;
        offset += used;
        // The output is written before the status is checked, so what a step produced reaches the
        // sink even when that step reports End or an error.
        if (produced)
            RINOK(sink.Write(m_output.data(), produced));
        if (status == EStatus::End)
            return S_OK;
        if (status != EStatus::Ok)
            return ResultOf(status);
        // No progress with room to spare: either the input ended inside the
        // stream, or the coder is stuck on input it cannot use.
        if (used == 0 && produced == 0 && (inputEnded || offset < available))
            return kDataErrorResult;
    }
}

// Keeps a reference to `input`, which must outlive this source, and owns the decoder.
CDecodingSource::CDecodingSource(CByteSource& input, std::unique_ptr<CCoder> decoder)
    : m_input(input)
    , m_decoder(std::move(decoder))
{
}

// Decodes straight into the caller's buffer. The loop stops after the first step that gives any
// output, so a Read can return fewer bytes than `size` before the stream ends.
HRESULT CDecodingSource::Read(UInt8* data, std::size_t size, std::size_t* processed)
{
    *processed = 0;
    // Once m_done is set, every Read gives 0 with S_OK and leaves m_input alone.
    while (*processed == 0 && size && !m_done) {
        if (m_begin == m_end && !m_inputEnded) {
            // The buffer is allocated on the first refill and keeps its size afterwards.
            m_buffer.resize(kChunkSize);
            std::size_t got = 0;
            RINOK(m_input.Read(m_buffer.data(), m_buffer.size(), &got));
            m_begin = 0;
            m_end = got;
            m_inputEnded = got == 0;
        }
        CCodeBuffers buffers { m_buffer.data() + m_begin, m_end - m_begin, data, size };
        EStatus const status = m_decoder->Code(buffers, m_inputEnded ? EInput::End : EInput::More);
        std::size_t const used = m_end - m_begin - buffers.inSize;
        m_begin += used;
        *processed = size - buffers.outSize;
        if (status == EStatus::End) {
            // Input after the end of the stream stays in m_buffer between m_begin and m_end and is
            // not handed back to m_input.
            m_done = true;
            break;
        }
        if (status != EStatus::Ok)
            return ResultOf(status);
        if (used == 0 && *processed == 0 && (m_inputEnded || m_begin < m_end))
            return kDataErrorResult;
    }
    return S_OK;
}

// Keeps a reference to `output`, which must outlive this sink, and owns the encoder.
CEncodingSink::CEncodingSink(CByteSink& output, std::unique_ptr<CCoder> encoder)
    : m_output(output)
    , m_encoder(std::move(encoder))
{
}

// Feeds `data` to the encoder and writes each filled m_buffer to m_output. With More it stops once
// all input is taken with room left. With End it stops when the encoder says End.
HRESULT CEncodingSink::Step(const UInt8* data, std::size_t size, EInput input)
{
    m_buffer.resize(kChunkSize);
    CCodeBuffers buffers { data, size, nullptr, 0 };
    for (;;) {
        // The output pointer is reset each step because m_buffer was written out and can be filled
        // again from its start.
        buffers.out = m_buffer.data();
        buffers.outSize = m_buffer.size();
        EStatus const status = m_encoder->Code(buffers, input);
        std::size_t const produced = m_buffer.size() - buffers.outSize;
        if (produced)
            RINOK(m_output.Write(m_buffer.data(), produced));
        // An End while more input was promised means the encoder ended early, which counts as a
        // failure.
        if (status == EStatus::End)
            return input == EInput::End ? S_OK : E_FAIL;
        // Unlike ResultOf, every failure except NoMemory becomes E_FAIL here, not an item error.
        if (status != EStatus::Ok)
            return status == EStatus::NoMemory ? E_OUTOFMEMORY : E_FAIL;
        // Everything taken and the output not full: the encoder waits for more.
        if (input == EInput::More && buffers.inSize == 0 && buffers.outSize != 0)
            return S_OK;
        if (input == EInput::End && produced == 0 && buffers.inSize == size)
            return E_FAIL; // an encoder that makes no progress towards its end
        // The next step's stall check compares against the input that was left before that step,
        // not the original size.
        size = buffers.inSize;
    }
}

// Writes after Finish fail. Zero-byte writes do not reach the encoder.
HRESULT CEncodingSink::Write(const UInt8* data, std::size_t size)
{
    if (m_finished)
        return E_FAIL;
    return size ? Step(data, size, EInput::More) : S_OK;
}

// m_finished is set before Step, so a Finish that failed is not retried and later Writes fail.
HRESULT CEncodingSink::Finish()
{
    if (m_finished)
        return S_OK;
    m_finished = true;
    return Step(nullptr, 0, EInput::End);
}

// Input goes to the encoder in 1 MiB pieces. The first failure from a read, the encoder or
// `progress` returns without Finish, which leaves the output stream unended.
HRESULT EncodeStream(std::unique_ptr<CCoder> encoder, IReadStream* input, IWriteStream* output,
                     std::function<HRESULT(UInt64 inputBytes)> const& progress)
{
    CWriteStreamSink sink(output);
    CEncodingSink encoded(sink, std::move(encoder));
    std::vector<UInt8> in(kEncodeInputSize);
    UInt64 consumed = 0;
    for (;;) {
        std::size_t got = 0;
        RINOK(ReadFully(input, in.data(), in.size(), &got));
        // Empty input still reaches Finish below, so it produces a complete stream with no data.
        if (got == 0)
            break;
        consumed += got;
        RINOK(encoded.Write(in.data(), got));
        if (progress)
            RINOK(progress(consumed));
    }
    return encoded.Finish();
}

}
