// WinZip AES through OpenSSL's libcrypto.
#include "handlers/formats/zip/ZipAes.h"

#include <algorithm>
#include <cstring>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace {

constexpr int kIterations = 1000;
constexpr std::size_t kBlockSize = 16;
// Keystream is produced this many bytes at a time (one cipher call).
constexpr std::size_t kKeystreamSize = 4096;

}

struct CZipAes::CState {
    EVP_CIPHER_CTX* cipher { nullptr };
    EVP_MAC* macAlgorithm { nullptr };
    EVP_MAC_CTX* mac { nullptr };
    UInt64 counter { 0 };
    std::array<UInt8, kKeystreamSize> keystream {};
    std::size_t keystreamUsed { kKeystreamSize };
};

CZipAes::CZipAes()
    : m_state(new CState)
{
}

CZipAes::~CZipAes()
{
    EVP_CIPHER_CTX_free(m_state->cipher);
    EVP_MAC_CTX_free(m_state->mac);
    EVP_MAC_free(m_state->macAlgorithm);
    OPENSSL_cleanse(m_state->keystream.data(), m_state->keystream.size());
    delete m_state;
}

bool CZipAes::Init(std::string const& password, UInt8 strength, std::span<const UInt8> salt,
                   std::array<UInt8, kVerifierSize>& verifier)
{
    if (!IsValidStrength(strength) || salt.size() != SaltSize(strength))
        return false;
    std::size_t const keySize = KeySize(strength);
    std::array<UInt8, 2 * 32 + kVerifierSize> derived {};
    std::size_t const derivedSize = 2 * keySize + kVerifierSize;
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                          kIterations, EVP_sha1(), static_cast<int>(derivedSize), derived.data())
        != 1)
        return false;
    std::memcpy(verifier.data(), derived.data() + 2 * keySize, kVerifierSize);

    EVP_CIPHER const* algorithm = keySize == 16 ? EVP_aes_128_ecb() : keySize == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    m_state->cipher = EVP_CIPHER_CTX_new();
    bool ok = m_state->cipher && EVP_EncryptInit_ex(m_state->cipher, algorithm, nullptr, derived.data(), nullptr) == 1
        && EVP_CIPHER_CTX_set_padding(m_state->cipher, 0) == 1;
    if (ok) {
        m_state->macAlgorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        m_state->mac = m_state->macAlgorithm ? EVP_MAC_CTX_new(m_state->macAlgorithm) : nullptr;
        char digest[] = "SHA1";
        OSSL_PARAM params[] = { OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end() };
        ok = m_state->mac && EVP_MAC_init(m_state->mac, derived.data() + keySize, keySize, params) == 1;
    }
    OPENSSL_cleanse(derived.data(), derived.size());
    return ok;
}

void CZipAes::Crypt(UInt8* data, std::size_t size)
{
    CState& state = *m_state;
    while (size > 0) {
        if (state.keystreamUsed == kKeystreamSize) {
            // Counter blocks: a 128-bit little-endian number, 1 for the first block.
            std::array<UInt8, kKeystreamSize> counters {};
            for (std::size_t block = 0; block < kKeystreamSize / kBlockSize; ++block) {
                UInt64 const value = ++state.counter;
                for (int i = 0; i < 8; ++i)
                    counters[block * kBlockSize + i] = static_cast<UInt8>(value >> (8 * i));
            }
            int produced = 0;
            EVP_EncryptUpdate(state.cipher, state.keystream.data(), &produced, counters.data(), static_cast<int>(kKeystreamSize));
            state.keystreamUsed = 0;
        }
        std::size_t const count = std::min(size, kKeystreamSize - state.keystreamUsed);
        const UInt8* key = state.keystream.data() + state.keystreamUsed;
        for (std::size_t i = 0; i < count; ++i)
            data[i] ^= key[i];
        state.keystreamUsed += count;
        data += count;
        size -= count;
    }
}

void CZipAes::Decrypt(UInt8* data, std::size_t size)
{
    EVP_MAC_update(m_state->mac, data, size);
    Crypt(data, size);
}

void CZipAes::Encrypt(UInt8* data, std::size_t size)
{
    Crypt(data, size);
    EVP_MAC_update(m_state->mac, data, size);
}

std::array<UInt8, CZipAes::kMacSize> CZipAes::Mac()
{
    std::array<UInt8, 20> full {};
    std::size_t length = 0;
    EVP_MAC_final(m_state->mac, full.data(), &length, full.size());
    std::array<UInt8, kMacSize> mac {};
    std::memcpy(mac.data(), full.data(), kMacSize);
    return mac;
}
