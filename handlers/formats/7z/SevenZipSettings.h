// The method settings of the 7z writer, as the engine passes them through
// IPropertySetter: "x" level, "0" (or "m") method of the first coder, "0d"
// dictionary (LZMA, LZMA2) or block size (BZip2), "0fb" word size, "0mem" and
// "0o" PPMd model memory and order, "s" solid (on, off, or a block size limit
// such as "64m"), "he" header encryption, "hc" header compression, "em"
// encryption method, "mt" threads, "memuse" the most memory a decoder may
// take. A value that cannot be honoured is refused with E_INVALIDARG.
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
    Deflate64,
};

struct C7zSettings {
    std::optional<C7zMethod> method;
    std::optional<UInt32> level;
    std::optional<UInt32> dictionarySize; // LZMA, LZMA2 dictionary; BZip2 block size
    std::optional<UInt32> wordSize;       // LZMA, Deflate match length
    std::optional<UInt32> ppmdMemory;
    std::optional<UInt32> ppmdOrder;
    bool solid { true };
    UInt64 solidBlockLimit;
    bool encryptHeader { false };
    bool compressHeader { true };
    bool encrypt { false }; // "em" = AES256; a password alone encrypts too
    UInt32 threads { 2 };
    UInt64 maxDecoderMemory;

    C7zSettings();
    // Applies one property; E_INVALIDARG for a name or value that cannot be honoured.
    HRESULT Apply(const wchar_t* name, PROPVARIANT const& value);

    // The method and level that apply: level 0 stores.
    C7zMethod EffectiveMethod() const;
    UInt32 EffectiveLevel() const;
};
