// CZipEncryptor: the encryption side of the writer for one item. It makes the
// bytes that go before the data (the ZipCrypto header, or the AES salt and
// password verifier, from fresh random bytes), encrypts the compressed data in
// place, and gives the bytes that go after it (the AES authentication code).
#pragma once

#include "handlers/formats/zip/ZipAes.h"
#include "handlers/formats/zip/ZipCrypto.h"
#include "platform/base/HResult.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CZipEncryptor {
public:
    // `checkByte` ends the ZipCrypto header: the high byte of the CRC, or of the
    // MS-DOS time when the CRC follows the data.
    static HRESULT CreateZipCrypto(std::string const& password, UInt8 checkByte, std::unique_ptr<CZipEncryptor>& out);
    static HRESULT CreateAes(std::string const& password, UInt8 strength, std::unique_ptr<CZipEncryptor>& out);

    std::vector<UInt8> const& Header() const { return m_header; }
    void Encrypt(UInt8* data, std::size_t size);
    std::vector<UInt8> Trailer();
    // Header plus trailer: what encryption adds to the stored size.
    std::size_t Overhead() const { return m_header.size() + (m_aes ? CZipAes::kMacSize : 0); }

private:
    std::vector<UInt8> m_header;
    std::optional<CZipCrypto> m_zipCrypto;
    std::unique_ptr<CZipAes> m_aes;
};
