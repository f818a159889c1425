// The method settings of the 7z writer and how they map onto libarchive's 7z
// writer, which takes only a compression method and a level 0..9. Values the
// engine passes for the first coder ("0", "0d", "0mem", "0o", "0fb") and for
// the archive ("x", "s", "he", "em") are accepted only where libarchive writes
// exactly what they ask for.
#pragma once

#include "platform/base/PropVariant.h"

#include <optional>
#include <string>

enum class C7zMethod {
    Copy,
    Lzma,
    Lzma2,
    Ppmd,
    Bzip2,
    Deflate,
};

struct C7zSettings {
    std::optional<C7zMethod> method;
    std::optional<UInt32> level;
    std::optional<UInt64> dictionarySize; // LZMA, LZMA2, BZip2 dictionary or PPMd memory
    std::optional<UInt32> wordSize;       // LZMA fast bytes or PPMd order

    // Applies one property; E_INVALIDARG for a name or value that cannot be honoured.
    HRESULT Apply(const wchar_t* name, PROPVARIANT const& value);
};

// What libarchive is told: its method name ("lzma2", "store", ...) and level.
struct C7zWriterPlan {
    C7zMethod method { C7zMethod::Lzma2 };
    const char* methodName { "lzma2" };
    UInt32 level { 5 };
};

// Chooses libarchive's method and level so that every given setting is met
// exactly; E_INVALIDARG when no level of libarchive's writer gives them. For
// LZMA and LZMA2 a dictionary or word size picks the level (the nearest to the
// one asked for among those that match); for BZip2 the dictionary is the block
// size, which libarchive takes from the level.
HRESULT PlanWriter(C7zSettings const& settings, C7zWriterPlan& plan);
