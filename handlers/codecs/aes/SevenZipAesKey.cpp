// 7z AES key derivation and properties.
#include "handlers/codecs/aes/SevenZipAesKey.h"

#include "handlers/codecs/aes/LibCrypto.h"
#include "handlers/kit/ItemErrors.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Codec {

namespace {

// Entries kept by the cache; an archive uses one salt, a session a few passwords.
constexpr std::size_t kMaxCachedKeys = 8;

}

// Every field is cleared first, so a failed parse leaves no salt or IV from an earlier call.
// Example: bytes D3 0F then 17 more. The cycle power is 0x13 = 19 and both flags are set; the salt
// size is 1 + 0 = 1 and the IV size is 1 + 15 = 16, so 2 + 1 + 16 = 19 bytes in all.
HRESULT CAesProperties::Parse(std::span<const UInt8> bytes)
{
    salt.clear();
    iv.fill(0);
    ivSize = 0;
    if (bytes.empty())
        return kDataErrorResult;
    UInt8 const first = bytes[0];
    cyclesPower = first & 0x3F;
    // 63 is let through as the raw-key mode. Powers from 25 to 62 are refused.
    if (cyclesPower > kAesMaxCyclesPower && cyclesPower != kAesRawKeyCycles)
        return kUnsupportedMethodResult;
    // With neither flag set, the properties are the single byte. The salt stays empty, and the IV
    // is all zeros with `ivSize` 0.
    if ((first & 0xC0) == 0)
        return bytes.size() == 1 ? S_OK : kDataErrorResult;
    if (bytes.size() < 2)
        return kDataErrorResult;
    UInt8 const second = bytes[1];
    std::size_t const saltSize = ((first >> 7) & 1) + (second >> 4);
    ivSize = ((first >> 6) & 1) + (second & 0x0F);
    if (bytes.size() != 2 + saltSize + ivSize)
        return kDataErrorResult;
    salt.assign(bytes.begin() + 2, bytes.begin() + 2 + static_cast<std::ptrdiff_t>(saltSize));
    std::copy_n(bytes.begin() + 2 + static_cast<std::ptrdiff_t>(saltSize), ivSize, iv.begin());
    return S_OK;
}

// Inverse of `Parse`: a flag bit stands for one byte, so the nibbles store each size less one. A
// salt of 1..16 bytes and an IV of up to 16 bytes fit the nibbles.
std::vector<UInt8> CAesProperties::Serialize() const
{
    std::vector<UInt8> out;
    bool const saltPresent = !salt.empty();
    bool const ivPresent = ivSize != 0;
    out.push_back(static_cast<UInt8>(cyclesPower | (saltPresent ? 0x80 : 0) | (ivPresent ? 0x40 : 0)));
    if (saltPresent || ivPresent) {
        std::size_t const saltRest = saltPresent ? salt.size() - 1 : 0;
        std::size_t const ivRest = ivPresent ? ivSize - 1 : 0;
        out.push_back(static_cast<UInt8>((saltRest << 4) | ivRest));
        out.insert(out.end(), salt.begin(), salt.end());
        out.insert(out.end(), iv.begin(), iv.begin() + static_cast<std::ptrdiff_t>(ivSize));
    }
    return out;
}

// Produces UTF-16LE. Code points above the BMP become surrogate pairs. Example: U+1F600 less
// 0x10000 is 0xF600, giving 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00. Any other value is
// written as its low 16 bits.
std::vector<UInt8> PasswordBytes(std::wstring const& password)
{
    std::vector<UInt8> bytes;
    auto const put = [&](UInt32 unit) {
        bytes.push_back(static_cast<UInt8>(unit));
        bytes.push_back(static_cast<UInt8>(unit >> 8));
    };
    for (wchar_t c : password) {
        // wchar_t is a 32-bit code unit, not a byte (the check takes it for a signed char).
        auto const code = static_cast<UInt32>(c); // NOLINT(bugprone-signed-char-misuse)
        if (code >= 0x10000 && code <= 0x10FFFF) {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
    }
    return bytes;
}

CAesKey DeriveAesKey(std::span<const UInt8> passwordBytes, std::span<const UInt8> salt, unsigned cyclesPower)
{
    CAesKey key {};
    // Raw key: the salt bytes, then the password bytes, are copied in until 32 are filled. Any
    // bytes not filled keep the zero from `key {}`.
    if (cyclesPower == kAesRawKeyCycles) {
        std::size_t at = 0;
        for (UInt8 byte : salt) {
            if (at < key.size())
                key[at++] = byte;
        }
        for (UInt8 byte : passwordBytes) {
            if (at < key.size())
                key[at++] = byte;
        }
        return key;
    }
    // One buffer of salt, password and counter, hashed once per round with the
    // counter bumped in place.
    std::vector<UInt8> round(salt.begin(), salt.end());
    round.insert(round.end(), passwordBytes.begin(), passwordBytes.end());
    // The 8 bytes after salt and password are the counter, starting at zero.
    std::size_t const counterAt = round.size();
    round.resize(counterAt + 8, 0);
    CLibCrypto const* crypto = CLibCrypto::Get();
    // A missing libcrypto and a failed digest setup are both reported by throwing
    // `std::bad_alloc`.
    if (crypto == nullptr)
        throw std::bad_alloc();
    std::unique_ptr<EVP_MD_CTX, decltype(crypto->EVP_MD_CTX_free)> context(crypto->EVP_MD_CTX_new(),
                                                                           crypto->EVP_MD_CTX_free);
    if (!context || crypto->EVP_DigestInit_ex(context.get(), crypto->EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
    // Example: a power of 19 gives 524288 updates of the whole buffer, all fed into one SHA-256.
    UInt64 const rounds = UInt64(1) << cyclesPower;
    for (UInt64 i = 0; i < rounds; ++i) {
        crypto->EVP_DigestUpdate(context.get(), round.data(), round.size());
        // Little-endian increment with carry. Example: FF 00 becomes 00 01, and the loop stops at
        // the first byte that does not wrap to zero.
        for (std::size_t k = counterAt; k < round.size() && ++round[k] == 0; ++k) {
        }
    }
    unsigned int length = 0;
    crypto->EVP_DigestFinal_ex(context.get(), key.data(), &length);
    // The buffer held the password, so it is wiped before it is freed.
    CLibCrypto::Cleanse(round.data(), round.size());
    return key;
}

// Each entry holds a copy of password bytes and a key, and both are wiped.
CAesKeyCache::~CAesKeyCache()
{
    for (auto& entry : m_entries) {
        CLibCrypto::Cleanse(entry.password.data(), entry.password.size());
        CLibCrypto::Cleanse(entry.key.data(), entry.key.size());
    }
}

// The lock is released while the key is derived, which can take many hashes. Two threads that miss
// on the same inputs both derive the key and both append an entry.
CAesKey CAesKeyCache::Get(std::span<const UInt8> passwordBytes, std::span<const UInt8> salt, unsigned cyclesPower)
{
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        for (auto const& entry : m_entries) {
            if (entry.cyclesPower == cyclesPower && std::ranges::equal(entry.password, passwordBytes)
                && std::ranges::equal(entry.salt, salt))
                return entry.key;
        }
    }
    CAesKey const key = DeriveAesKey(passwordBytes, salt, cyclesPower);
    std::lock_guard<std::mutex> const lock(m_lock);
    // Once 8 entries are held, the oldest inserted one goes. A hit does not move an entry.
    if (m_entries.size() >= kMaxCachedKeys)
        m_entries.erase(m_entries.begin());
    m_entries.push_back({ { passwordBytes.begin(), passwordBytes.end() }, { salt.begin(), salt.end() }, cyclesPower, key });
    return key;
}

}
