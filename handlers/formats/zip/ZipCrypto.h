// CZipCrypto: the traditional PKWARE encryption ("ZipCrypto", application note
// section 6.1): three 32-bit keys driven by the password and the plaintext, a
// 12-byte encryption header whose last byte checks the password against the
// high byte of the CRC (or of the MS-DOS time when the sizes follow the data).
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <string_view>

class CZipCrypto {
public:
    explicit CZipCrypto(std::string_view password);

    void Decrypt(UInt8* data, std::size_t size);
    void Encrypt(UInt8* data, std::size_t size);

private:
    UInt8 KeyStreamByte() const
    {
        UInt32 const temp = (m_keys[2] | 2) & 0xFFFF;
        return static_cast<UInt8>((temp * (temp ^ 1)) >> 8);
    }
    void UpdateKeys(UInt8 plain);

    UInt32 m_keys[3];
};
