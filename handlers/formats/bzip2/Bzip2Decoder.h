// Decoding a bzip2 file: one stream after another (pbzip2 and `cat` make files
// of several streams), each decoded and checked against its block and stream
// CRCs by the codec layer's BZip2 decoder. Bytes after the last stream that do not begin another stream
// ("BZh" and a block size digit) are ignored, as bzip2 itself does.
#pragma once

#include "handlers/codecs/Coder.h"
#include "handlers/kit/BufferedInput.h"
#include "handlers/kit/DecoderReadStream.h"

class CBzip2Decoder final : public CStreamDecoder {
public:
    static HRESULT Create(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder);

    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override;

private:
    explicit CBzip2Decoder(ISeekReadStream* stream) : m_input(stream, 0) {}
    HRESULT StartStream();
    HRESULT Decode(UInt8* data, std::size_t size, std::size_t* processed);

    CBufferedInput m_input;
    std::unique_ptr<Codec::CCoder> m_decoder;
    bool m_streamOpen { false };
    bool m_done { false };
    bool m_firstStream { true };
    HRESULT m_failure { S_OK };
};

// True for the four bytes that begin every bzip2 stream.
bool IsBzip2StreamStart(const UInt8* bytes);
