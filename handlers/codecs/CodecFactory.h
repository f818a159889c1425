// Making coders: the one place that decides which library codes a method, so
// that a faster one replaces a slower one for every container at once.
#pragma once

#include "handlers/codecs/Coder.h"
#include "platform/base/HResult.h"

#include <memory>
#include <optional>
#include <span>

namespace Codec {

// Dictionaries beyond this are refused unless a container allows more: a
// decoder allocates its whole dictionary up front, whatever the input is.
inline constexpr UInt64 kDefaultMaxDictionary = 128u << 20;

struct CDecoderParams {
    // The coder's properties as the container stores them (LZMA: 5 bytes,
    // LZMA2: 1 byte; none for the other methods).
    std::span<const UInt8> properties;
    // The decoded size when the container states it. LZMA streams without an
    // end marker need it; it also bounds the dictionary worth allocating.
    std::optional<UInt64> outputSize;
    UInt64 maxDictionary { kDefaultMaxDictionary };
    // Xz: threads that decode the blocks of a stream in parallel.
    UInt32 threads { 1 };
};

struct CEncoderSettings {
    // 1 (fastest) to 9 (smallest); 0 stores where the method can. Xz takes it
    // as its preset (0 is xz's fastest); Zstd spreads 1 to 9 over its levels
    // 1 to 19 (3, its default, at 3) and refuses 0.
    UInt32 level { 5 };
    // LZMA and LZMA2: the dictionary size in bytes; BZip2: the block size in
    // bytes (100000 to 900000); PPMd: the model memory. Without it the level
    // decides (PPMd: 16 MiB).
    std::optional<UInt32> dictionary;
    // Deflate, Deflate64, LZMA, LZMA2: the match length at which the search
    // stops ("fb", the word size); PPMd: the model order. Without it the
    // level decides (PPMd: 6).
    std::optional<UInt32> wordSize;
    // LZMA, LZMA2: the input first goes through the x86 branch converter
    // (relative call and jump targets made absolute, so that repeated calls
    // of one function look alike). The output is then the compressed stream
    // of the converted bytes, which a 7z folder describes as two coders.
    bool x86Filter { false };
    // Xz, Zstd: threads that compress parts of the input in parallel (liblzma's
    // blocks, libzstd's workers). Xz lowers it to what the machine's memory
    // holds at the level's dictionary size.
    UInt32 threads { 1 };
};

// S_OK with a decoder; kUnsupportedMethodResult for a method or properties
// this build cannot decode (a dictionary beyond the limit included);
// kDataErrorResult for properties that are not valid; E_OUTOFMEMORY.
HRESULT CreateDecoder(EMethod method, CDecoderParams const& params, std::unique_ptr<CCoder>& decoder);
// S_OK with an encoder; E_INVALIDARG for settings the method cannot honour;
// E_NOTIMPL for a method without an encoder; E_OUTOFMEMORY.
HRESULT CreateEncoder(EMethod method, CEncoderSettings const& settings, std::unique_ptr<CCoder>& encoder);

}
