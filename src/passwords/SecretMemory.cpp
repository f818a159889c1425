// Wiping through OpenSSL, whose cleanse the compiler cannot drop as a dead store.
#include "passwords/SecretMemory.h"

#include <openssl/crypto.h>

void WipeBytes(void* data, std::size_t size)
{
    if (data != nullptr && size > 0)
        OPENSSL_cleanse(data, size);
}
