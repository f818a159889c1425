// WinZip AES for zip items: SHA-1 and the item's key strength.
#include "handlers/formats/zip/ZipAes.h"

bool CZipAes::Init(std::string const& password, UInt8 strength, std::span<const UInt8> salt,
                   std::array<UInt8, kVerifierSize>& verifier)
{
    if (!IsValidStrength(strength) || salt.size() != SaltSize(strength))
        return false;
    std::span<const UInt8> const bytes(reinterpret_cast<UInt8 const*>(password.data()), password.size());
    return m_cipher.Init(bytes, salt, KeySize(strength), WinZipAesHash::Sha1, verifier);
}
