// PPMd coders for the codec layer.
#include "handlers/codecs/ppmd/PpmdCoders.h"

#include "handlers/kit/ItemErrors.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Codec {

namespace {

// Input coded per step, so that the encoder's output buffer stays small.
constexpr std::size_t kEncodeStep = 1 << 16;

}

// The order is the first byte and the memory is the next four bytes, little-endian. For example,
// 06 00 00 00 01 gives order 6 and memory 0x01000000. Both fields are written before the range
// check, so a rejected call still leaves them changed.
HRESULT CPpmdProperties::Parse(std::span<const UInt8> bytes)
{
    if (bytes.size() != 5)
        return kDataErrorResult;
    order = bytes[0];
    memory = UInt32(bytes[1]) | (UInt32(bytes[2]) << 8) | (UInt32(bytes[3]) << 16) | (UInt32(bytes[4]) << 24);
    if (order < Ppmd::kMinOrder || order > Ppmd::kMaxOrder || memory < Ppmd::kMinMemory || memory > Ppmd::kMaxMemory)
        return kDataErrorResult;
    return S_OK;
}

// This is the inverse of Parse. The order fits in one byte because it is at most Ppmd::kMaxOrder.
std::vector<UInt8> CPpmdProperties::Serialize() const
{
    return { static_cast<UInt8>(order), static_cast<UInt8>(memory), static_cast<UInt8>(memory >> 8),
             static_cast<UInt8>(memory >> 16), static_cast<UInt8>(memory >> 24) };
}

CPpmdDecoderCoder::CPpmdDecoderCoder(CPpmdProperties properties, UInt64 size)
    : m_properties(properties)
    , m_size(size)
{
}

HRESULT CPpmdDecoderCoder::Create(CDecoderParams const& params, std::unique_ptr<CCoder>& decoder)
{
    CPpmdProperties properties;
    RINOK(properties.Parse(params.properties));
    // The stream carries no end marker, so the declared output size is the only way to stop. The
    // memory is compared with the caller's limit before any model is allocated.
    if (!params.outputSize || properties.memory > params.maxDictionary)
        return kUnsupportedMethodResult;
    std::unique_ptr<CPpmdDecoderCoder> made(new (std::nothrow) CPpmdDecoderCoder(properties, *params.outputSize));
    // Reset fails only when the model cannot be allocated, so this failure is reported as out of
    // memory.
    if (!made || !made->Reset())
        return E_OUTOFMEMORY;
    decoder = std::move(made);
    return S_OK;
}

bool CPpmdDecoderCoder::Reset()
{
    m_produced = 0;
    // The old model is released before the new one is built, so two models never hold memory at
    // once. If the allocation throws, m_decoder stays null and Code answers NoMemory.
    m_decoder.reset();
    try {
        m_decoder = std::make_unique<CPpmdDecoder>(m_properties.order, m_properties.memory);
    } catch (std::bad_alloc const&) {
        return false;
    }
    return true;
}

EStatus CPpmdDecoderCoder::Code(CCodeBuffers& buffers, EInput input)
{
    if (!m_decoder)
        return EStatus::NoMemory;
    for (;;) {
        if (m_produced == m_size)
            return EStatus::End;
        // Room is capped so that nothing is decoded past the declared size. For example, with
        // m_size 1000, m_produced 990 and outSize 4096, room is 10.
        std::size_t const room = static_cast<std::size_t>(std::min<UInt64>(buffers.outSize, m_size - m_produced));
        std::size_t used = 0;
        std::size_t produced = 0;
        // Each pass takes at most the decoder's small input window. One Code call may therefore
        // loop several times to use up the caller's input.
        auto const status = m_decoder->Decode(buffers.in, buffers.inSize, input == EInput::End, &used, buffers.out,
                                              room, &produced);
        buffers.Take(used);
        buffers.Give(produced);
        m_produced += produced;
        if (status == CPpmdDecoder::EStatus::DataError)
            return EStatus::DataError;
        if (m_produced == m_size)
            return EStatus::End;
        if (buffers.outSize == 0)
            return EStatus::Ok;
        // No progress in a pass means that more input is needed. If the caller has said the input
        // ends here, the stream is short.
        if (used == 0 && produced == 0)
            return input == EInput::End ? EStatus::DataError : EStatus::Ok;
    }
}

HRESULT CPpmdEncoderCoder::Create(CPpmdProperties const& properties, std::unique_ptr<CCoder>& encoder)
{
    // Out-of-range settings come from the caller, not from the data, so they are an invalid
    // argument rather than a data error.
    if (properties.order < Ppmd::kMinOrder || properties.order > Ppmd::kMaxOrder
        || properties.memory < Ppmd::kMinMemory || properties.memory > Ppmd::kMaxMemory)
        return E_INVALIDARG;
    std::unique_ptr<CPpmdEncoderCoder> made(new (std::nothrow) CPpmdEncoderCoder(properties));
    if (!made || !made->Reset())
        return E_OUTOFMEMORY;
    encoder = std::move(made);
    return S_OK;
}

bool CPpmdEncoderCoder::Reset()
{
    // Pending output and the finished flag are cleared so that a reset coder starts a new stream.
    m_outputTaken = 0;
    m_finished = false;
    m_encoder.reset();
    try {
        m_encoder = std::make_unique<CPpmdEncoder>(m_properties.order, m_properties.memory);
    } catch (std::bad_alloc const&) {
        return false;
    }
    return true;
}

// For example, 1000 input bytes give a bound of 2000 + 500 + 64 = 2564.
std::size_t CPpmdEncoderCoder::OutputBound(std::size_t inSize) const
{
    // An escape through every order costs a few bytes per symbol at worst.
    return inSize * 2 + inSize / 2 + 64;
}

EStatus CPpmdEncoderCoder::Code(CCodeBuffers& buffers, EInput input)
{
    if (!m_encoder)
        return EStatus::NoMemory;
    auto& output = m_encoder->Output();
    for (;;) {
        // Pending output drains first. While the caller's buffer cannot take all of it, the call
        // returns Ok without coding more input, so the vector stays bounded.
        if (m_outputTaken < output.size()) {
            std::size_t const count = std::min(buffers.outSize, output.size() - m_outputTaken);
            std::memcpy(buffers.out, output.data() + m_outputTaken, count);
            buffers.Give(count);
            m_outputTaken += count;
            if (m_outputTaken < output.size())
                return EStatus::Ok;
        }
        // Once drained, the vector is emptied so that it does not grow for the whole stream.
        output.clear();
        m_outputTaken = 0;
        if (m_finished)
            return EStatus::End;
        if (buffers.inSize > 0) {
            // At most kEncodeStep bytes are coded per pass, so the output waiting to be drained
            // stays small.
            std::size_t const count = std::min(buffers.inSize, kEncodeStep);
            m_encoder->Encode(buffers.in, count);
            buffers.Take(count);
            continue;
        }
        if (input != EInput::End)
            return EStatus::Ok;
        // Finish runs only once. The next pass drains the flushed bytes and then returns End.
        m_encoder->Finish();
        m_finished = true;
    }
}

}
