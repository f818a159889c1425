// CPasswordStoreCipher: the cryptography of the password store file. It is the
// WinZip AES layout (AE-2 with a 256-bit key) with SHA-256 in place of SHA-1:
//  - PBKDF2 (RFC 2898) with HMAC-SHA-256, a 16-byte salt and 1000 iterations
//    gives 66 bytes: the AES-256 key (0..31), the HMAC key (32..63) and the
//    2-byte password verification value (64, 65);
//  - AES-256 (FIPS-197) in WinZip's counter mode: a 16-byte counter block,
//    zero at first, is incremented as a little-endian number before each block
//    of key stream (so the first block uses 1), and the key stream is the
//    encrypted counter block combined with the data by exclusive or;
//  - HMAC-SHA-256 (RFC 2104) over the encrypted bytes, of which the first 10
//    bytes are stored.
#pragma once

#include "platform/base/Types.h"

#include <array>
#include <cstddef>
#include <span>

class CPasswordStoreCipher {
public:
    static constexpr std::size_t kSaltSize = 16;
    static constexpr std::size_t kVerifierSize = 2;
    static constexpr std::size_t kMacSize = 10;
    static constexpr int kIterations = 1000;

    using CSalt = std::array<UInt8, kSaltSize>;
    using CVerifier = std::array<UInt8, kVerifierSize>;
    using CMac = std::array<UInt8, kMacSize>;

    CPasswordStoreCipher();
    ~CPasswordStoreCipher();
    CPasswordStoreCipher(CPasswordStoreCipher const&) = delete;
    CPasswordStoreCipher& operator=(CPasswordStoreCipher const&) = delete;

    // Derives the keys from the password bytes and the salt; false when the
    // cryptographic library fails. The keys are wiped when the object goes.
    bool Init(std::span<const UInt8> passwordBytes, CSalt const& salt);
    CVerifier const& Verifier() const { return m_verifier; }

    // Encrypts in place and adds the encrypted bytes to the authentication code.
    void Encrypt(UInt8* data, std::size_t size);
    // Adds the encrypted bytes to the authentication code and decrypts in place.
    void Decrypt(UInt8* data, std::size_t size);
    // The stored part of the authentication code of everything so far.
    CMac FinishMac();

    // True when the two codes are equal; takes the same time wherever they differ.
    static bool MacsEqual(CMac const& a, CMac const& b);

private:
    void ApplyKeyStream(UInt8* data, std::size_t size);

    struct CState;
    CState* m_state;
    CVerifier m_verifier {};
};
