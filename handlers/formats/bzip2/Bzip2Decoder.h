// Decoding a bzip2 file with libbz2: one stream after another (pbzip2 and `cat`
// make files of several streams), each checked by libbz2 against its block and
// stream CRCs. Bytes after the last stream that do not begin another stream
// ("BZh" and a block size digit) are ignored, as bzip2 itself does.
#pragma once

#include "handlers/kit/BufferedInput.h"
#include "handlers/kit/DecoderReadStream.h"

#include <bzlib.h>

class CBzip2Decoder final : public CStreamDecoder {
public:
    static HRESULT Create(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder);
    ~CBzip2Decoder() override;

    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override;

private:
    explicit CBzip2Decoder(ISeekReadStream* stream) : m_input(stream, 0) {}
    HRESULT StartStream();
    HRESULT Decode(UInt8* data, std::size_t size, std::size_t* processed);
    void EndStream();

    CBufferedInput m_input;
    bz_stream m_bzip {};
    bool m_streamOpen { false };
    bool m_done { false };
    bool m_firstStream { true };
    HRESULT m_failure { S_OK };
};

// True for the four bytes that begin every bzip2 stream.
bool IsBzip2StreamStart(const UInt8* bytes);
