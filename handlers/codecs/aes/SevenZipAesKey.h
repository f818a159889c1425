// The 7z AES-256 coder's key and properties (method 06 F1 07 01).
//
// The key is SHA-256 over 2^cycles repetitions of salt, password (UTF-16LE)
// and a 64-bit little-endian counter counting the repetitions; with the cycle
// number 63 it is instead salt and password themselves, zero-padded to 32
// bytes. The properties are one byte (bits 0..5 the cycle power, bit 7 "salt
// present", bit 6 "IV present"), then, when either is present, a byte with the
// salt size less bit 7 in its high nibble and the IV size less bit 6 in its low
// nibble, then the salt and the IV (zero-padded to 16 bytes).
#pragma once

#include "platform/base/HResult.h"

#include <array>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace Codec {

constexpr unsigned kAesDefaultCyclesPower = 19;
// Beyond 2^24 repetitions a wrong or hostile header would keep the reader
// busy for minutes per try; 7z writers use 19.
constexpr unsigned kAesMaxCyclesPower = 24;
constexpr unsigned kAesRawKeyCycles = 63;

struct CAesProperties {
    unsigned cyclesPower { kAesDefaultCyclesPower };
    std::vector<UInt8> salt;  // 0..16 bytes
    std::array<UInt8, 16> iv {}; // zero-padded
    std::size_t ivSize { 16 };

    // kDataErrorResult for properties that do not parse; kUnsupportedMethodResult
    // for a cycle power above kAesMaxCyclesPower.
    HRESULT Parse(std::span<const UInt8> bytes);
    std::vector<UInt8> Serialize() const;
};

using CAesKey = std::array<UInt8, 32>;

// The password as the key derivation takes it.
std::vector<UInt8> PasswordBytes(std::wstring const& password);

CAesKey DeriveAesKey(std::span<const UInt8> passwordBytes, std::span<const UInt8> salt, unsigned cyclesPower);

// Remembers derived keys, so that the folders of one archive, which share
// their salt, derive the key once. Thread-safe.
class CAesKeyCache {
public:
    CAesKeyCache() = default;
    CAesKeyCache(CAesKeyCache const&) = delete;
    CAesKeyCache& operator=(CAesKeyCache const&) = delete;
    ~CAesKeyCache(); // wipes what it kept
    CAesKey Get(std::span<const UInt8> passwordBytes, std::span<const UInt8> salt, unsigned cyclesPower);

private:
    struct CEntry {
        std::vector<UInt8> password;
        std::vector<UInt8> salt;
        unsigned cyclesPower;
        CAesKey key;
    };
    std::mutex m_lock;
    std::vector<CEntry> m_entries;
};

}
