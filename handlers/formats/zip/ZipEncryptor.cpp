// Encryption of items being written.
#include "handlers/formats/zip/ZipEncryptor.h"

#include "handlers/codecs/aes/LibCrypto.h"
#include "handlers/formats/zip/ZipFormat.h"

namespace {

// Random bytes from libcrypto's generator; false when it fails or cannot be loaded.
bool RandomBytes(UInt8* data, std::size_t size)
{
    CLibCrypto const* crypto = CLibCrypto::Get();
    // RAND_bytes reports success with 1; a missing library counts as failure.
    return crypto != nullptr && crypto->RAND_bytes(data, static_cast<int>(size)) == 1;
}

}

HRESULT CZipEncryptor::CreateZipCrypto(std::string const& password, UInt8 checkByte, std::unique_ptr<CZipEncryptor>& out)
{
    auto encryptor = std::make_unique<CZipEncryptor>();
    encryptor->m_header.resize(Zip::kZipCryptoHeaderSize);
    // All header bytes but the last are random; the last is then set to the check byte that
    // readers compare after decrypting.
    if (!RandomBytes(encryptor->m_header.data(), Zip::kZipCryptoHeaderSize - 1))
        return E_FAIL;
    encryptor->m_header.back() = checkByte;
    encryptor->m_zipCrypto.emplace(password);
    // Encrypting the header advances the keys, so data later passed to Encrypt continues the same
    // keystream, just as a reader decrypts the header and then the data.
    encryptor->m_zipCrypto->Encrypt(encryptor->m_header.data(), encryptor->m_header.size());
    out = std::move(encryptor);
    return S_OK;
}

HRESULT CZipEncryptor::CreateAes(std::string const& password, UInt8 strength, std::unique_ptr<CZipEncryptor>& out)
{
    auto encryptor = std::make_unique<CZipEncryptor>();
    // The salt length depends on the strength, and Init derives the keys and the password verifier
    // from the password and this salt.
    std::size_t const saltSize = CZipAes::SaltSize(strength);
    std::vector<UInt8> salt(saltSize);
    if (!RandomBytes(salt.data(), saltSize))
        return E_FAIL;
    encryptor->m_aes = std::make_unique<CZipAes>();
    std::array<UInt8, CZipAes::kVerifierSize> verifier {};
    if (!encryptor->m_aes->Init(password, strength, salt, verifier))
        return E_FAIL;
    // The AES header is the salt followed by the verifier.
    encryptor->m_header = std::move(salt);
    encryptor->m_header.insert(encryptor->m_header.end(), verifier.begin(), verifier.end());
    out = std::move(encryptor);
    return S_OK;
}

void CZipEncryptor::Encrypt(UInt8* data, std::size_t size)
{
    // AES takes precedence when it is set; with neither mode set, the bytes are left unchanged.
    if (m_aes)
        m_aes->Encrypt(data, size);
    else if (m_zipCrypto)
        m_zipCrypto->Encrypt(data, size);
}

std::vector<UInt8> CZipEncryptor::Trailer()
{
    // ZipCrypto has no trailer, which matches Overhead counting kMacSize only for AES.
    if (!m_aes)
        return {};
    auto const mac = m_aes->Mac();
    return std::vector<UInt8>(mac.begin(), mac.end());
}
