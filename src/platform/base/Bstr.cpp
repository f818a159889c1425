// BSTR allocation. Layout: an 8-byte header holding the byte length, then the
// characters, then at least two zero characters so that both the character view
// and an odd byte length stay zero-terminated.
#include "platform/base/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTerminatorSize = 2 * sizeof(wchar_t);

BSTR Allocate(const void* bytes, UINT byteLength)
{
    auto* block = static_cast<char*>(std::malloc(kHeaderSize + std::size_t(byteLength) + kTerminatorSize));
    if (!block)
        return nullptr;
    std::memcpy(block, &byteLength, sizeof(byteLength));
    char* data = block + kHeaderSize;
    if (bytes)
        std::memcpy(data, bytes, byteLength);
    else
        std::memset(data, 0, byteLength);
    std::memset(data + byteLength, 0, kTerminatorSize);
    return reinterpret_cast<BSTR>(data);
}

char* BlockOf(BSTR text) { return reinterpret_cast<char*>(text) - kHeaderSize; }

}

BSTR SysAllocString(const wchar_t* text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

BSTR SysAllocStringLen(const wchar_t* text, UINT length)
{
    return Allocate(text, static_cast<UINT>(length * sizeof(wchar_t)));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength) { return Allocate(bytes, byteLength); }

void SysFreeString(BSTR text)
{
    if (text)
        std::free(BlockOf(text));
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    UINT byteLength;
    std::memcpy(&byteLength, BlockOf(text), sizeof(byteLength));
    return byteLength;
}

UINT SysStringLen(BSTR text) { return static_cast<UINT>(SysStringByteLen(text) / sizeof(wchar_t)); }
