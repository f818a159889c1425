// WinZip AES through OpenSSL's libcrypto, loaded when a key is first made.
#include "handlers/codecs/aes/WinZipAesCipher.h"

#include "handlers/codecs/aes/LibCrypto.h"

#include <openssl/core_names.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kBlockSize = 16;
constexpr std::size_t kMaxKeySize = 32;
// Key stream is made this many bytes at a time (one cipher call).
constexpr std::size_t kKeyStreamSize = 4096;

}

// `keyStreamUsed` starts at the buffer size, so the first `ApplyKeyStream` call makes a fresh
// buffer of key stream. `counter` is the last counter value encrypted.
struct CWinZipAesCipher::CState {
    CLibCrypto const* crypto { nullptr };
    EVP_CIPHER_CTX* cipher { nullptr };
    EVP_MAC* macAlgorithm { nullptr };
    EVP_MAC_CTX* mac { nullptr };
    UInt64 counter { 0 };
    std::array<UInt8, kKeyStreamSize> keyStream {};
    std::size_t keyStreamUsed { kKeyStreamSize };
};

CWinZipAesCipher::CWinZipAesCipher()
    : m_state(new CState)
{
}

// `crypto` is null when `Init` never loaded libcrypto; then no contexts were made.
CWinZipAesCipher::~CWinZipAesCipher()
{
    // Freeing the contexts wipes the keys they hold.
    if (CLibCrypto const* crypto = m_state->crypto) {
        crypto->EVP_CIPHER_CTX_free(m_state->cipher);
        crypto->EVP_MAC_CTX_free(m_state->mac);
        crypto->EVP_MAC_free(m_state->macAlgorithm);
    }
    CLibCrypto::Cleanse(m_state->keyStream.data(), m_state->keyStream.size());
    delete m_state;
}

// PBKDF2 output is laid out as the AES key, then the HMAC key, then the verifier. Example:
// `keySize` 32 gives 66 bytes, with the HMAC key at 32 and the verifier at 64. On failure, the
// contexts made so far stay in the state for the destructor.
bool CWinZipAesCipher::Init(std::span<const UInt8> password, std::span<const UInt8> salt, std::size_t keySize,
                            WinZipAesHash hash, CVerifier& verifier)
{
    if (keySize != 16 && keySize != 24 && keySize != 32)
        return false;
    CLibCrypto const* crypto = CLibCrypto::Get();
    if (crypto == nullptr)
        return false;
    m_state->crypto = crypto;
    std::array<UInt8, 2 * kMaxKeySize + kVerifierSize> derived {};
    std::size_t const derivedSize = 2 * keySize + kVerifierSize;
    EVP_MD const* digest = hash == WinZipAesHash::Sha1 ? crypto->EVP_sha1() : crypto->EVP_sha256();
    bool ok = crypto->PKCS5_PBKDF2_HMAC(reinterpret_cast<char const*>(password.data()), static_cast<int>(password.size()),
                                salt.data(), static_cast<int>(salt.size()), kIterations, digest,
                                static_cast<int>(derivedSize), derived.data())
        == 1;
    if (ok) {
        std::memcpy(verifier.data(), derived.data() + 2 * keySize, kVerifierSize);
        // ECB on a single block is the bare AES block function. `ApplyKeyStream` builds the
        // counter mode from it.
        EVP_CIPHER const* algorithm = keySize == 16 ? crypto->EVP_aes_128_ecb()
            : keySize == 24                         ? crypto->EVP_aes_192_ecb()
                                                    : crypto->EVP_aes_256_ecb();
        m_state->cipher = crypto->EVP_CIPHER_CTX_new();
        // With padding off, one update of 4096 bytes returns all 4096 at once.
        ok = m_state->cipher != nullptr
            && crypto->EVP_EncryptInit_ex(m_state->cipher, algorithm, nullptr, derived.data(), nullptr) == 1
            && crypto->EVP_CIPHER_CTX_set_padding(m_state->cipher, 0) == 1;
    }
    if (ok) {
        m_state->macAlgorithm = crypto->EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        m_state->mac = m_state->macAlgorithm ? crypto->EVP_MAC_CTX_new(m_state->macAlgorithm) : nullptr;
        // Writable arrays, because the parameter constructor takes a non-const `char*`.
        char sha1[] = "SHA1";
        char sha256[] = "SHA256";
        OSSL_PARAM params[] = {
            crypto->OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, hash == WinZipAesHash::Sha1 ? sha1 : sha256, 0),
            crypto->OSSL_PARAM_construct_end()
        };
        // The HMAC key is the second `keySize` slice of the derived bytes.
        ok = m_state->mac != nullptr && crypto->EVP_MAC_init(m_state->mac, derived.data() + keySize, keySize, params) == 1;
    }
    // Runs on every path, so the key bytes in `derived` never outlive the call.
    CLibCrypto::Cleanse(derived.data(), derived.size());
    return ok;
}

// Makes 4096 bytes of key stream (256 counter blocks) per cipher call and XORs them into the data.
// Unused key stream is kept across calls, so splitting the data into several calls gives the same
// bytes as one call.
void CWinZipAesCipher::ApplyKeyStream(UInt8* data, std::size_t size)
{
    CState& state = *m_state;
    while (size > 0) {
        if (state.keyStreamUsed == kKeyStreamSize) {
            // The counter is little-endian in the first 8 bytes of its block.
            std::array<UInt8, kKeyStreamSize> counters {};
            for (std::size_t block = 0; block < kKeyStreamSize / kBlockSize; ++block) {
                // Pre-increment makes the first block use 1. After the first refill `counter` is
                // 256, and the second refill starts at 257.
                UInt64 const value = ++state.counter;
                for (std::size_t i = 0; i < 8; ++i)
                    counters[block * kBlockSize + i] = static_cast<UInt8>(value >> (8 * i));
            }
            int produced = 0;
            state.crypto->EVP_EncryptUpdate(state.cipher, state.keyStream.data(), &produced, counters.data(),
                              static_cast<int>(counters.size()));
            state.keyStreamUsed = 0;
        }
        std::size_t const count = std::min(size, kKeyStreamSize - state.keyStreamUsed);
        UInt8 const* key = state.keyStream.data() + state.keyStreamUsed;
        for (std::size_t i = 0; i < count; ++i)
            data[i] ^= key[i];
        state.keyStreamUsed += count;
        data += count;
        size -= count;
    }
}

// The MAC covers ciphertext, so encryption comes first here.
void CWinZipAesCipher::Encrypt(UInt8* data, std::size_t size)
{
    ApplyKeyStream(data, size);
    m_state->crypto->EVP_MAC_update(m_state->mac, data, size);
}

// The MAC covers ciphertext, so the bytes are added before they are decrypted in place.
void CWinZipAesCipher::Decrypt(UInt8* data, std::size_t size)
{
    m_state->crypto->EVP_MAC_update(m_state->mac, data, size);
    ApplyKeyStream(data, size);
}

CWinZipAesCipher::CMac CWinZipAesCipher::Mac()
{
    // Sized for a SHA-256 HMAC (32 bytes). Only the first 10 bytes are returned.
    std::array<UInt8, 32> full {};
    std::size_t length = 0;
    m_state->crypto->EVP_MAC_final(m_state->mac, full.data(), &length, full.size());
    CMac mac {};
    std::memcpy(mac.data(), full.data(), kMacSize);
    CLibCrypto::Cleanse(full.data(), full.size());
    return mac;
}

bool CWinZipAesCipher::MacsEqual(CMac const& a, CMac const& b) {
    // Constant time: how many leading bytes match must not show in the timing.
    UInt8 difference = 0;
    for (std::size_t i = 0; i < kMacSize; ++i)
        difference |= static_cast<UInt8>(a[i] ^ b[i]);
    return difference == 0;
}
