// Traditional PKWARE encryption.
#include "handlers/formats/zip/ZipCrypto.h"

#include <array>

namespace {

// The byte-wise CRC-32 step the key schedule is defined with.
constexpr std::array<UInt32, 256> MakeCrcTable()
{
    std::array<UInt32, 256> table {};
    for (UInt32 i = 0; i < 256; ++i) {
        UInt32 value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

// The table is built at compile time, so CrcStep costs one lookup, one XOR and one shift per byte.
constexpr std::array<UInt32, 256> kCrcTable = MakeCrcTable();

constexpr UInt32 CrcStep(UInt32 crc, UInt8 byte) { return kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8); }

}

CZipCrypto::CZipCrypto(std::string_view password)
    : m_keys { 0x12345678u, 0x23456789u, 0x34567890u }
{
    for (char c : password)
        UpdateKeys(static_cast<UInt8>(c));
}

void CZipCrypto::UpdateKeys(UInt8 plain)
{
    m_keys[0] = CrcStep(m_keys[0], plain);
    // This mixes the low byte of key 0 into key 1 with a multiply-and-add step; UInt32 arithmetic
    // wraps modulo 2^32.
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = CrcStep(m_keys[2], static_cast<UInt8>(m_keys[1] >> 24));
}

void CZipCrypto::Decrypt(UInt8* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        // Both directions feed the plaintext byte into UpdateKeys, so the keystream byte must be
        // taken before the update. The keys carry over between calls, so the header and the data
        // must pass through the same object in order.
        UInt8 const plain = data[i] ^ KeyStreamByte();
        UpdateKeys(plain);
        data[i] = plain;
    }
}

void CZipCrypto::Encrypt(UInt8* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        UInt8 const plain = data[i];
        data[i] = plain ^ KeyStreamByte();
        UpdateKeys(plain);
    }
}
