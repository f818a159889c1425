// CLibCrypto: OpenSSL's libcrypto, loaded the first time encryption is used.
// Loading the library costs more at start-up than everything else a listing
// does (its own relocations alone), and most archives are not encrypted, so
// the handlers do not link it: they call it through this table, which binds
// every function they need by name once. Its types come from OpenSSL's
// headers, so a call through the table is checked like a direct one.
#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstddef>

class CLibCrypto {
public:
    // The loaded library, or null when it cannot be loaded or lacks a
    // function (the callers then report the encryption as failed).
    static CLibCrypto const* Get();

    // Wipes secrets without loading the library (the compiler cannot drop it).
    static void Cleanse(void* data, std::size_t size);

    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new {};
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free {};
    decltype(&::EVP_CIPHER_CTX_set_padding) EVP_CIPHER_CTX_set_padding {};
    decltype(&::EVP_CipherInit_ex) EVP_CipherInit_ex {};
    decltype(&::EVP_CipherUpdate) EVP_CipherUpdate {};
    decltype(&::EVP_EncryptInit_ex) EVP_EncryptInit_ex {};
    decltype(&::EVP_EncryptUpdate) EVP_EncryptUpdate {};
    decltype(&::EVP_aes_128_ecb) EVP_aes_128_ecb {};
    decltype(&::EVP_aes_192_ecb) EVP_aes_192_ecb {};
    decltype(&::EVP_aes_256_ecb) EVP_aes_256_ecb {};
    decltype(&::EVP_aes_256_cbc) EVP_aes_256_cbc {};
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new {};
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free {};
    decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex {};
    decltype(&::EVP_DigestUpdate) EVP_DigestUpdate {};
    decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex {};
    decltype(&::EVP_sha1) EVP_sha1 {};
    decltype(&::EVP_sha256) EVP_sha256 {};
    decltype(&::PKCS5_PBKDF2_HMAC) PKCS5_PBKDF2_HMAC {};
    decltype(&::EVP_MAC_fetch) EVP_MAC_fetch {};
    decltype(&::EVP_MAC_free) EVP_MAC_free {};
    decltype(&::EVP_MAC_CTX_new) EVP_MAC_CTX_new {};
    decltype(&::EVP_MAC_CTX_free) EVP_MAC_CTX_free {};
    decltype(&::EVP_MAC_init) EVP_MAC_init {};
    decltype(&::EVP_MAC_update) EVP_MAC_update {};
    decltype(&::EVP_MAC_final) EVP_MAC_final {};
    decltype(&::OSSL_PARAM_construct_utf8_string) OSSL_PARAM_construct_utf8_string {};
    decltype(&::OSSL_PARAM_construct_end) OSSL_PARAM_construct_end {};
    decltype(&::CRYPTO_memcmp) CRYPTO_memcmp {};
    decltype(&::RAND_bytes) RAND_bytes {};

private:
    CLibCrypto() = default;
    bool Load();
};
