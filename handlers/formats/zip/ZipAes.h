// CZipAes: WinZip AES encryption of zip items (AE-1 and AE-2): PBKDF2-HMAC-SHA1
// with 1000 iterations derives the AES key, the HMAC key and a 2-byte password
// verifier from the password and a per-item salt; the data is encrypted with
// AES in counter mode (a little-endian counter starting at 1) and
// authenticated with HMAC-SHA1 over the ciphertext, of which the first 10
// bytes are stored (CWinZipAesCipher does the work).
#pragma once

#include "handlers/codecs/aes/WinZipAesCipher.h"
#include "platform/base/Types.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>

class CZipAes {
public:
    static constexpr std::size_t kVerifierSize = CWinZipAesCipher::kVerifierSize;
    static constexpr std::size_t kMacSize = CWinZipAesCipher::kMacSize;

    static bool IsValidStrength(UInt8 strength) { return strength >= 1 && strength <= 3; }
    static std::size_t SaltSize(UInt8 strength) { return 4 + 4 * std::size_t(strength); }
    static std::size_t KeySize(UInt8 strength) { return 8 + 8 * std::size_t(strength); }

    // Derives the keys; `verifier` receives the password verification value.
    // False when the cryptographic library fails.
    bool Init(std::string const& password, UInt8 strength, std::span<const UInt8> salt,
              std::array<UInt8, kVerifierSize>& verifier);
    void Decrypt(UInt8* data, std::size_t size) { m_cipher.Decrypt(data, size); }
    void Encrypt(UInt8* data, std::size_t size) { m_cipher.Encrypt(data, size); }
    // The authentication code of everything encrypted or decrypted so far.
    std::array<UInt8, kMacSize> Mac() { return m_cipher.Mac(); }

private:
    CWinZipAesCipher m_cipher;
};
