// AES-256 in CBC mode as the 7z format uses it, through OpenSSL: the decoder
// gives the padded plaintext (the container cuts it to the size it states),
// the encoder pads the last block with zeros.
#pragma once

#include "handlers/codecs/Coder.h"
#include "handlers/codecs/aes/SevenZipAesKey.h"

#include <memory>

namespace Codec {

class CSevenZipAesCoder final : public CCoder {
public:
    enum class EDirection : UInt8 {
        Decrypt,
        Encrypt,
    };
    // Null when OpenSSL cannot make a cipher context.
    static std::unique_ptr<CSevenZipAesCoder> Create(EDirection direction, CAesKey const& key,
                                                     std::array<UInt8, 16> const& iv);
    ~CSevenZipAesCoder() override;

    EStatus Code(CCodeBuffers& buffers, EInput input) override;
    bool Reset() override;
    std::size_t OutputBound(std::size_t inSize) const override { return inSize + 16; }

private:
    CSevenZipAesCoder(EDirection direction, CAesKey const& key, std::array<UInt8, 16> const& iv);
    // Runs whole blocks of `data` through the cipher into `out`.
    bool Cipher(const UInt8* data, std::size_t size, UInt8* out);

    struct CState;
    EDirection m_direction;
    CAesKey m_key;
    std::array<UInt8, 16> m_iv;
    std::unique_ptr<CState> m_state;
    UInt8 m_partial[16] {}; // input of a block not yet complete
    std::size_t m_partialSize { 0 };
    UInt8 m_pending[16] {}; // output of a block not yet handed out
    std::size_t m_pendingBegin { 0 };
    std::size_t m_pendingEnd { 0 };
    bool m_ended { false };
};

}
