// AES-256-CBC coder over OpenSSL's libcrypto, loaded when a coder is first made.
#include "handlers/codecs/aes/SevenZipAesCoder.h"

#include "handlers/codecs/aes/LibCrypto.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Codec {

// Holds the loaded libcrypto table and the cipher context. The destructor frees the context only
// when `crypto` is set, and `Create` sets `crypto` before it makes the context, so a context is
// never left unfreed.
struct CSevenZipAesCoder::CState {
    CLibCrypto const* crypto { nullptr };
    EVP_CIPHER_CTX* context { nullptr };
    ~CState()
    {
        if (crypto != nullptr)
            crypto->EVP_CIPHER_CTX_free(context);
    }
};

// The state comes from a nothrow `new` and may be null here. `Create` checks it before anything
// uses it.
CSevenZipAesCoder::CSevenZipAesCoder(EDirection direction, CAesKey const& key, std::array<UInt8, 16> const& iv)
    : m_direction(direction)
    , m_key(key)
    , m_iv(iv)
    , m_state(new (std::nothrow) CState)
{
}

// The key copy is wiped in the body. `m_state` is destroyed after the body runs, and its
// destructor frees the cipher context, which holds the expanded key.
CSevenZipAesCoder::~CSevenZipAesCoder() { CLibCrypto::Cleanse(m_key.data(), m_key.size()); }

std::unique_ptr<CSevenZipAesCoder> CSevenZipAesCoder::Create(EDirection direction, CAesKey const& key,
                                                             std::array<UInt8, 16> const& iv)
{
    // The steps run in order: allocate the coder, load libcrypto, record it in the state, make the
    // context, then `Reset` to key it. A failure at any step returns null, and the unique_ptr
    // frees whatever was made so far.
    std::unique_ptr<CSevenZipAesCoder> coder(new (std::nothrow) CSevenZipAesCoder(direction, key, iv));
    CLibCrypto const* crypto = CLibCrypto::Get();
    if (!coder || !coder->m_state || crypto == nullptr)
        return nullptr;
    coder->m_state->crypto = crypto;
    coder->m_state->context = crypto->EVP_CIPHER_CTX_new();
    if (!coder->m_state->context || !coder->Reset())
        return nullptr;
    return coder;
}

// Clears all block buffering and rekeys the context with the same key and IV, so the CBC chain
// starts again from the first block.
bool CSevenZipAesCoder::Reset()
{
    m_partialSize = 0;
    m_pendingBegin = m_pendingEnd = 0;
    m_ended = false;
    CLibCrypto const& crypto = *m_state->crypto;
    EVP_CIPHER_CTX* context = m_state->context;
    int const encrypt = m_direction == EDirection::Encrypt ? 1 : 0;
    if (crypto.EVP_CipherInit_ex(context, crypto.EVP_aes_256_cbc(), nullptr, m_key.data(), m_iv.data(), encrypt) != 1)
        return false;
    // With padding off, the context neither holds back a final block when decrypting nor adds one
    // when encrypting. `Code` never calls a final step and pads the last block itself.
    crypto.EVP_CIPHER_CTX_set_padding(context, 0);
    return true;
}

bool CSevenZipAesCoder::Cipher(const UInt8* data, std::size_t size, UInt8* out)
{
    int produced = 0;
    // With padding off and `size` a multiple of 16, an update yields exactly `size` bytes. Any
    // other count counts as failure. `Code` keeps `size` at most 1 MiB, so the int cast holds.
    return m_state->crypto->EVP_CipherUpdate(m_state->context, out, &produced, data, static_cast<int>(size)) == 1
        && static_cast<std::size_t>(produced) == size;
}

EStatus CSevenZipAesCoder::Code(CCodeBuffers& buffers, EInput input)
{
    constexpr std::size_t kBlock = 16;
    constexpr std::size_t kMaxStep = std::size_t(1) << 20; // keeps the cipher's int sizes far from overflow
    for (;;) {
        // Output kept from an earlier block goes out first, so output order matches cipher order.
        // If the room runs out before it is all given, the call returns with input untouched.
        if (m_pendingBegin < m_pendingEnd) {
            std::size_t const count = std::min(buffers.outSize, m_pendingEnd - m_pendingBegin);
            std::memcpy(buffers.out, m_pending + m_pendingBegin, count);
            buffers.Give(count);
            m_pendingBegin += count;
            if (m_pendingBegin < m_pendingEnd)
                return EStatus::Ok;
        }
        if (m_ended)
            return EStatus::End;
        // Complete the block begun in an earlier step.
        if (m_partialSize > 0 && buffers.inSize > 0) {
            // Example: 10 bytes are held and 20 come in; 6 are taken, the block is full, and 14
            // stay in the input.
            std::size_t const count = std::min(kBlock - m_partialSize, buffers.inSize);
            std::memcpy(m_partial + m_partialSize, buffers.in, count);
            buffers.Take(count);
            m_partialSize += count;
        }
        if (m_partialSize == kBlock) {
            if (!Cipher(m_partial, kBlock, m_pending))
                return EStatus::DataError;
            m_partialSize = 0;
            m_pendingBegin = 0;
            m_pendingEnd = kBlock;
            continue;
        }
        // Whole blocks straight from the input to the output.
        std::size_t const direct = std::min({ buffers.inSize, buffers.outSize, kMaxStep }) / kBlock * kBlock;
        if (m_partialSize == 0 && direct > 0) {
            if (!Cipher(buffers.in, direct, buffers.out))
                return EStatus::DataError;
            buffers.Take(direct);
            buffers.Give(direct);
            continue;
        }
        // Less than a block of input or of room: keep the input for later.
        if (m_partialSize == 0 && buffers.inSize > 0 && buffers.inSize < kBlock) {
            std::memcpy(m_partial, buffers.in, buffers.inSize);
            m_partialSize = buffers.inSize;
            buffers.Take(buffers.inSize);
        }
        if (input == EInput::End && buffers.inSize == 0) {
            if (m_partialSize > 0) {
                // Decrypting: data must come in whole blocks. Encrypting: zeros fill the last one.
                if (m_direction == EDirection::Decrypt)
                    return EStatus::DataError;
                // Example: 5 bytes held at the end get 11 zero bytes. One full block comes out,
                // which `OutputBound`'s extra 16 covers.
                std::memset(m_partial + m_partialSize, 0, kBlock - m_partialSize);
                m_partialSize = kBlock;
                // Set before the block is handed out. The loop gives out the pending block first
                // and only then returns End.
                m_ended = true;
                if (!Cipher(m_partial, kBlock, m_pending))
                    return EStatus::DataError;
                m_partialSize = 0;
                m_pendingBegin = 0;
                m_pendingEnd = kBlock;
                continue;
            }
            m_ended = true;
            continue;
        }
        // Nothing more can move without more room or more input.
        if (buffers.outSize == 0 || buffers.inSize == 0)
            return EStatus::Ok;
        // Room for less than a block: cipher one block into the pending buffer.
        if (buffers.inSize >= kBlock) {
            if (!Cipher(buffers.in, kBlock, m_pending))
                return EStatus::DataError;
            buffers.Take(kBlock);
            m_pendingBegin = 0;
            m_pendingEnd = kBlock;
            continue;
        }
        return EStatus::Ok;
    }
}

}
