// Item decoding through the encryption layers.
#include "handlers/formats/zip/ZipItemDecode.h"

#include "handlers/formats/zip/ZipAes.h"
#include "handlers/formats/zip/ZipCrypto.h"
#include "handlers/kit/ItemErrors.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Zip;

namespace {

// The first `size` bytes of another source.
class CLimitSource final : public CZipSource {
public:
    CLimitSource(CZipSource& inner, UInt64 size) : m_inner(inner), m_left(size) {}
    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override
    {
        *processed = 0;
        std::size_t const wanted = static_cast<std::size_t>(std::min<UInt64>(size, m_left));
        if (wanted == 0)
            return S_OK;
        RINOK(m_inner.Read(data, wanted, processed));
        m_left -= *processed;
        return S_OK;
    }

private:
    CZipSource& m_inner;
    UInt64 m_left;
};

// Decrypts what another source gives (CZipCrypto or CZipAes).
template<typename Cipher>
class CDecryptingSource final : public CZipSource {
public:
    CDecryptingSource(CZipSource& inner, Cipher& cipher) : m_inner(inner), m_cipher(cipher) {}
    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override
    {
        RINOK(m_inner.Read(data, size, processed));
        m_cipher.Decrypt(data, *processed);
        return S_OK;
    }

private:
    CZipSource& m_inner;
    Cipher& m_cipher;
};

HRESULT CheckCrc(HRESULT decoded, CZipSink const& sink, UInt32 expected)
{
    if (decoded != S_OK)
        return decoded;
    return sink.Crc() == expected ? S_OK : kCrcErrorResult;
}

HRESULT DecodeAes(CZipItem const& item, CZipPassword const& password, CZipSource& stored, CZipSink& sink, CZipDecoder& decoder)
{
    CZipAesInfo const& info = *item.aes;
    std::size_t const saltSize = CZipAes::SaltSize(info.strength);
    std::size_t const overhead = saltSize + CZipAes::kVerifierSize + CZipAes::kMacSize;
    if (item.packSize < overhead)
        return kDataErrorResult;
    UInt8 header[16 + CZipAes::kVerifierSize];
    RINOK(stored.ReadExact(header, saltSize + CZipAes::kVerifierSize));
    CZipAes aes;
    std::array<UInt8, CZipAes::kVerifierSize> verifier {};
    if (!aes.Init(password.utf8, info.strength, std::span<const UInt8>(header, saltSize), verifier))
        return E_FAIL;
    if (std::memcmp(verifier.data(), header + saltSize, CZipAes::kVerifierSize) != 0)
        return kDataErrorResult; // wrong password
    UInt64 const dataSize = item.packSize - overhead;
    CLimitSource limited(stored, dataSize);
    CDecryptingSource<CZipAes> plain(limited, aes);
    HRESULT result = decoder.Decode(info.method, item.flags, plain, dataSize, item.unpackSize, sink);
    if (result != S_OK)
        return result;
    // The code covers every stored byte, also those the decoder did not need.
    RINOK(plain.Drain());
    UInt8 storedMac[CZipAes::kMacSize];
    RINOK(stored.ReadExact(storedMac, sizeof(storedMac)));
    auto const mac = aes.Mac();
    if (std::memcmp(mac.data(), storedMac, CZipAes::kMacSize) != 0)
        return kDataErrorResult;
    // AE-2 stores no CRC (the authentication code replaces it).
    if (info.vendorVersion == 1)
        return CheckCrc(S_OK, sink, item.crc);
    return S_OK;
}

// The password's bytes to try for an item: the encoding that worked for the
// archive's earlier items first; else UTF-8 for items whose name is flagged so
// and the code page for the others (archivers differ in this).
std::vector<std::pair<int, std::string const*>> PasswordCandidates(CZipItem const& item, CZipPassword const& password)
{
    std::vector<std::pair<int, std::string const*>> candidates;
    candidates.emplace_back(CZipPassword::kUtf8, &password.utf8);
    if (password.codePage && *password.codePage != password.utf8) {
        int const proven = password.proven.load(std::memory_order_relaxed);
        bool const codePageFirst = proven == CZipPassword::kCodePage || (proven == CZipPassword::kUnknown && !item.IsUtf8());
        auto const where = codePageFirst ? candidates.begin() : candidates.end();
        candidates.emplace(where, CZipPassword::kCodePage, &*password.codePage);
    }
    return candidates;
}

// Decodes the data after the 12-byte header with `crypto` (set up by the
// header already) and checks the CRC.
HRESULT DecodeZipCryptoData(CZipItem const& item, CZipCrypto& crypto, CZipSource& afterHeader, CZipSink& sink,
                            CZipDecoder& decoder)
{
    UInt64 const dataSize = item.packSize - kZipCryptoHeaderSize;
    CLimitSource limited(afterHeader, dataSize);
    CDecryptingSource<CZipCrypto> plain(limited, crypto);
    return CheckCrc(decoder.Decode(item.method, item.flags, plain, dataSize, item.unpackSize, sink), sink, item.crc);
}

// Whether `crypto` decodes a fresh pass over the stored bytes to the right CRC,
// the output going nowhere.
HRESULT ProvesItem(CZipItem const& item, CZipCrypto crypto, CZipDecoder& decoder, ZipSourceOpener const& reopen,
                   bool& proven)
{
    proven = false;
    std::unique_ptr<CZipSource> again = reopen();
    if (!again)
        return E_FAIL;
    UInt8 header[kZipCryptoHeaderSize];
    RINOK(again->ReadExact(header, sizeof(header)));
    CZipSink nowhere(item.unpackSize, nullptr, {});
    HRESULT const result = DecodeZipCryptoData(item, crypto, *again, nowhere, decoder);
    if (result != S_OK && !IsItemError(result))
        return result;
    proven = result == S_OK;
    return S_OK;
}

HRESULT DecodeZipCrypto(CZipItem const& item, UInt16 localDosTime, CZipPassword const& password, CZipSource& stored,
                        CZipSink& sink, CZipDecoder& decoder, ZipSourceOpener const& reopen)
{
    if (item.packSize < kZipCryptoHeaderSize)
        return kDataErrorResult;
    UInt8 header[kZipCryptoHeaderSize];
    RINOK(stored.ReadExact(header, sizeof(header)));
    // With the sizes after the data the CRC was not known when the header was
    // made, so the check byte repeats the high byte of the time instead.
    UInt8 const check = item.HasDescriptor() ? static_cast<UInt8>(localDosTime >> 8) : static_cast<UInt8>(item.crc >> 24);
    // The encodings whose key passes the check byte, each with its cipher
    // state after the header.
    struct CPassing {
        int encoding;
        CZipCrypto crypto;
    };
    std::vector<CPassing> passing;
    for (auto const& [encoding, bytes] : PasswordCandidates(item, password)) {
        CZipCrypto crypto(*bytes);
        UInt8 plainHeader[kZipCryptoHeaderSize];
        std::memcpy(plainHeader, header, sizeof(header));
        crypto.Decrypt(plainHeader, sizeof(plainHeader));
        if (plainHeader[kZipCryptoHeaderSize - 1] == check)
            passing.push_back({ encoding, crypto });
    }
    if (passing.empty())
        return kDataErrorResult; // wrong password
    std::size_t chosen = 0;
    if (passing.size() > 1 && reopen) {
        // Only the data can tell which encoding is right; the first that
        // proves it is used, else the first (and the item is damaged).
        for (std::size_t i = 0; i < passing.size(); ++i) {
            bool proven = false;
            RINOK(ProvesItem(item, passing[i].crypto, decoder, reopen, proven));
            if (proven) {
                chosen = i;
                break;
            }
        }
    }
    HRESULT const result = DecodeZipCryptoData(item, passing[chosen].crypto, stored, sink, decoder);
    if (result == S_OK)
        password.proven.store(passing[chosen].encoding, std::memory_order_relaxed);
    return result;
}
}

bool IsItemSupported(CZipItem const& item)
{
    if (item.flags & kFlagStrongEncryption)
        return false;
    if (item.method == kMethodAes) {
        if (!item.aes || !CZipAes::IsValidStrength(item.aes->strength) || !item.IsEncrypted())
            return false;
    }
    return CZipDecoder::IsSupported(item.RealMethod());
}

HRESULT DecodeItem(CZipItem const& item, UInt16 localDosTime, CZipPassword const* password, CZipSource& stored,
                   CZipSink& sink, CZipDecoder& decoder, ZipSourceOpener const& reopen)
{
    if (!IsItemSupported(item))
        return kUnsupportedMethodResult;
    if (item.IsEncrypted()) {
        static CZipPassword const kNoPassword;
        CZipPassword const& known = password ? *password : kNoPassword;
        if (item.aes)
            return DecodeAes(item, known, stored, sink, decoder);
        return DecodeZipCrypto(item, localDosTime, known, stored, sink, decoder, reopen);
    }
    return CheckCrc(decoder.Decode(item.method, item.flags, stored, item.packSize, item.unpackSize, sink), sink, item.crc);
}
