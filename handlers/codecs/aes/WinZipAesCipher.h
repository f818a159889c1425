// CWinZipAesCipher: the WinZip AES encryption scheme (AE-1/AE-2) with the hash
// function as a parameter. PBKDF2 (RFC 2898) with HMAC over the chosen hash
// and 1000 iterations derives, from a password and a salt, the AES key, an
// HMAC key of the same size and a 2-byte password verification value, in that
// order. The data is encrypted with AES (FIPS-197) in WinZip's counter mode: a
// 16-byte counter block, zero at first, is incremented as a little-endian
// number before each block of key stream (the first block uses 1), and the key
// stream is the encrypted counter block combined with the data by exclusive
// or. The authentication code is the HMAC over the encrypted bytes, of which
// the first 10 bytes are stored.
//
// Zip items use SHA-1 with 128-, 192- or 256-bit keys; the program's password
// store uses SHA-256 with a 256-bit key.
#pragma once

#include "platform/base/Types.h"

#include <array>
#include <cstddef>
#include <span>

enum class WinZipAesHash { Sha1, Sha256 };

class CWinZipAesCipher {
public:
    static constexpr std::size_t kVerifierSize = 2;
    static constexpr std::size_t kMacSize = 10;
    static constexpr int kIterations = 1000;

    using CVerifier = std::array<UInt8, kVerifierSize>;
    using CMac = std::array<UInt8, kMacSize>;

    CWinZipAesCipher();
    ~CWinZipAesCipher();
    CWinZipAesCipher(CWinZipAesCipher const&) = delete;
    CWinZipAesCipher& operator=(CWinZipAesCipher const&) = delete;

    // Derives the keys (`keySize` 16, 24 or 32 bytes) and answers the password
    // verification value; false when the cryptographic library fails. The keys
    // are wiped when the object goes.
    bool Init(std::span<const UInt8> password, std::span<const UInt8> salt, std::size_t keySize, WinZipAesHash hash,
              CVerifier& verifier);

    // Encrypts in place and adds the encrypted bytes to the authentication code.
    void Encrypt(UInt8* data, std::size_t size);
    // Adds the encrypted bytes to the authentication code and decrypts in place.
    void Decrypt(UInt8* data, std::size_t size);
    // The stored part of the authentication code of everything so far.
    CMac Mac();

    // True when two codes are equal; takes the same time wherever they differ.
    static bool MacsEqual(CMac const& a, CMac const& b);

private:
    void ApplyKeyStream(UInt8* data, std::size_t size);

    struct CState;
    CState* m_state;
};
