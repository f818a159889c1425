// Loading libcrypto on first use and binding its functions.
#include "handlers/codecs/aes/LibCrypto.h"

#include <dlfcn.h>
#include <openssl/opensslv.h>
#include <string.h>
#include <string>

namespace {

// The library of the OpenSSL whose headers the code was built against.
std::string LibraryName() { return "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR); }

// Looks the name up with dlsym and casts it to the slot's type, which comes from OpenSSL's
// declaration. A missing symbol leaves the slot null and returns false.
template <typename TFunction>
bool Bind(void* library, char const* name, TFunction& slot)
{
    slot = reinterpret_cast<TFunction>(dlsym(library, name));
    return slot != nullptr;
}

}

// The static is initialised once even with concurrent callers. A failed load is remembered as null
// too, so later calls do not try again.
CLibCrypto const* CLibCrypto::Get()
{
    // Loaded once for the process and never unloaded: the contexts made
    // through it may live until the process ends.
    static CLibCrypto const* const library = []() -> CLibCrypto const* {
        // The table is static so that the pointer handed out stays valid for the whole process.
        static CLibCrypto table;
        return table.Load() ? &table : nullptr;
    }();
    return library;
}

void CLibCrypto::Cleanse(void* data, std::size_t size)
{
    // An empty buffer may have no address at all.
    if (data != nullptr && size != 0)
        explicit_bzero(data, size);
}

bool CLibCrypto::Load()
{
    // The name comes from the major version of the headers, for example 3 gives libcrypto.so.3.
    // RTLD_NOW resolves every symbol at load, and RTLD_LOCAL keeps them out of the global
    // namespace.
    void* library = dlopen(LibraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    // `ok` stands on the right of each &&, so every Bind runs even after one fails. Load reports
    // success only when all of them were found.
    bool ok = Bind(library, "EVP_CIPHER_CTX_new", EVP_CIPHER_CTX_new);
    ok = Bind(library, "EVP_CIPHER_CTX_free", EVP_CIPHER_CTX_free) && ok;
    ok = Bind(library, "EVP_CIPHER_CTX_set_padding", EVP_CIPHER_CTX_set_padding) && ok;
    ok = Bind(library, "EVP_CipherInit_ex", EVP_CipherInit_ex) && ok;
    ok = Bind(library, "EVP_CipherUpdate", EVP_CipherUpdate) && ok;
    ok = Bind(library, "EVP_EncryptInit_ex", EVP_EncryptInit_ex) && ok;
    ok = Bind(library, "EVP_EncryptUpdate", EVP_EncryptUpdate) && ok;
    ok = Bind(library, "EVP_aes_128_ecb", EVP_aes_128_ecb) && ok;
    ok = Bind(library, "EVP_aes_192_ecb", EVP_aes_192_ecb) && ok;
    ok = Bind(library, "EVP_aes_256_ecb", EVP_aes_256_ecb) && ok;
    ok = Bind(library, "EVP_aes_256_cbc", EVP_aes_256_cbc) && ok;
    ok = Bind(library, "EVP_MD_CTX_new", EVP_MD_CTX_new) && ok;
    ok = Bind(library, "EVP_MD_CTX_free", EVP_MD_CTX_free) && ok;
    ok = Bind(library, "EVP_DigestInit_ex", EVP_DigestInit_ex) && ok;
    ok = Bind(library, "EVP_DigestUpdate", EVP_DigestUpdate) && ok;
    ok = Bind(library, "EVP_DigestFinal_ex", EVP_DigestFinal_ex) && ok;
    ok = Bind(library, "EVP_sha1", EVP_sha1) && ok;
    ok = Bind(library, "EVP_sha256", EVP_sha256) && ok;
    ok = Bind(library, "PKCS5_PBKDF2_HMAC", PKCS5_PBKDF2_HMAC) && ok;
    ok = Bind(library, "EVP_MAC_fetch", EVP_MAC_fetch) && ok;
    ok = Bind(library, "EVP_MAC_free", EVP_MAC_free) && ok;
    ok = Bind(library, "EVP_MAC_CTX_new", EVP_MAC_CTX_new) && ok;
    ok = Bind(library, "EVP_MAC_CTX_free", EVP_MAC_CTX_free) && ok;
    ok = Bind(library, "EVP_MAC_init", EVP_MAC_init) && ok;
    ok = Bind(library, "EVP_MAC_update", EVP_MAC_update) && ok;
    ok = Bind(library, "EVP_MAC_final", EVP_MAC_final) && ok;
    ok = Bind(library, "OSSL_PARAM_construct_utf8_string", OSSL_PARAM_construct_utf8_string) && ok;
    ok = Bind(library, "OSSL_PARAM_construct_end", OSSL_PARAM_construct_end) && ok;
    ok = Bind(library, "CRYPTO_memcmp", CRYPTO_memcmp) && ok;
    ok = Bind(library, "RAND_bytes", RAND_bytes) && ok;
    return ok;
}
