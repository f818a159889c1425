// Decoding a gzip file: every member in turn (a concatenation of members is one
// file, as RFC 1952 section 2.2 says), each checked against its CRC-32 and size
// trailer. Bytes after the last member that do not start another member header
// are ignored, as gzip itself does with trailing zeros and garbage.
#pragma once

#include "handlers/codecs/Coder.h"
#include "handlers/kit/BufferedInput.h"
#include "handlers/kit/DecoderReadStream.h"

class CGzipDecoder final : public CStreamDecoder {
public:
    static HRESULT Create(ISeekReadStream* stream, std::unique_ptr<CStreamDecoder>& decoder);

    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override;

private:
    explicit CGzipDecoder(ISeekReadStream* stream);
    HRESULT StartMember();
    HRESULT Inflate(UInt8* data, std::size_t size, std::size_t* processed);
    HRESULT CheckTrailer();

    enum class State { Header, Data, Trailer, Done };

    CBufferedInput m_input;
    std::unique_ptr<Codec::CCoder> m_inflater;
    State m_state { State::Header };
    bool m_firstMember { true };
    UInt32 m_crc { 0 };
    UInt32 m_memberSize { 0 }; // modulo 2^32, as the trailer stores it
    HRESULT m_failure { S_OK };
};
