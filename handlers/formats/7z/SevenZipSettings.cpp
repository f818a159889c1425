// 7z writer settings.
#include "handlers/formats/7z/SevenZipSettings.h"

#include "handlers/kit/MethodProperties.h"
#include "handlers/kit/PropertyValues.h"

namespace {

constexpr UInt32 kDefaultLevel = 5;

// What libarchive's 7z writer uses at each level 0..9 for LZMA and LZMA2: the
// liblzma presets (their dictionaries are visible in the archives it writes;
// the match lengths are liblzma's, as `xz -vv` shows them).
constexpr UInt64 kLzmaDictionary[10] = { 256u << 10, 1u << 20, 2u << 20, 4u << 20, 4u << 20,
                                         8u << 20, 8u << 20, 16u << 20, 32u << 20, 64u << 20 };
constexpr UInt32 kLzmaNiceLength[10] = { 128, 128, 273, 273, 16, 32, 64, 64, 64, 64 };
// PPMd: the same model at every level.
constexpr UInt64 kPpmdMemory = 16u << 20;
constexpr UInt32 kPpmdOrder = 6;
constexpr UInt64 kDeflateWindow = 32u << 10;
// bzip2 blocks are counted in units of 100000 bytes; libarchive's level is that count.
constexpr UInt64 kBzip2BlockUnit = 100000;

std::optional<C7zMethod> MethodFromName(std::wstring const& name)
{
    struct Entry {
        const wchar_t* name;
        C7zMethod method;
    } const entries[] = {
        { L"Copy", C7zMethod::Copy },
        { L"Store", C7zMethod::Copy },
        { L"LZMA", C7zMethod::Lzma },
        { L"LZMA1", C7zMethod::Lzma },
        { L"LZMA2", C7zMethod::Lzma2 },
        { L"PPMd", C7zMethod::Ppmd },
        { L"BZip2", C7zMethod::Bzip2 },
        { L"Deflate", C7zMethod::Deflate },
        { L"Gemb", C7zMethod::Deflate }, // the program's name for Deflate
    };
    for (auto const& entry : entries) {
        if (PropertyNameIs(name.c_str(), entry.name))
            return entry.method;
    }
    return std::nullopt;
}

}

HRESULT C7zSettings::Apply(const wchar_t* name, PROPVARIANT const& value)
{
    if (PropertyNameIs(name, L"0") || PropertyNameIs(name, L"m")) {
        auto text = PropGetString(value);
        auto chosen = text ? MethodFromName(*text) : std::nullopt;
        if (!chosen)
            return E_INVALIDARG;
        method = chosen;
        return S_OK;
    }
    if (PropertyNameIs(name, L"x")) {
        auto chosen = PropGetLevel(value);
        if (!chosen)
            return E_INVALIDARG;
        level = chosen;
        return S_OK;
    }
    if (PropertyNameIs(name, L"0d") || PropertyNameIs(name, L"d") || PropertyNameIs(name, L"0mem")
        || PropertyNameIs(name, L"mem")) {
        auto size = PropGetSize(value);
        if (!size)
            return E_INVALIDARG;
        dictionarySize = size;
        return S_OK;
    }
    if (PropertyNameIs(name, L"0fb") || PropertyNameIs(name, L"fb") || PropertyNameIs(name, L"0o")
        || PropertyNameIs(name, L"o")) {
        auto number = PropGetNumber(value);
        if (!number || *number > 0xFFFF)
            return E_INVALIDARG;
        wordSize = static_cast<UInt32>(*number);
        return S_OK;
    }
    if (PropertyNameIs(name, L"s")) {
        // libarchive's writer always packs all files into one solid block.
        auto solid = PropGetBool(value);
        return solid && *solid ? S_OK : E_INVALIDARG;
    }
    if (PropertyNameIs(name, L"he")) {
        // No encryption at all, so no header encryption either.
        auto encrypt = PropGetBool(value);
        return encrypt && !*encrypt ? S_OK : E_INVALIDARG;
    }
    return E_INVALIDARG; // "em" (encryption) and anything else
}

HRESULT PlanWriter(C7zSettings const& settings, C7zWriterPlan& plan)
{
    UInt32 const asked = settings.level.value_or(kDefaultLevel);
    // Level 0 means storing, as the compress dialog offers it.
    plan.method = settings.method.value_or(asked == 0 ? C7zMethod::Copy : C7zMethod::Lzma2);
    plan.level = asked;
    auto const& dictionary = settings.dictionarySize;
    auto const& word = settings.wordSize;
    switch (plan.method) {
    case C7zMethod::Copy:
        plan.methodName = "store";
        return dictionary || word ? E_INVALIDARG : S_OK;
    case C7zMethod::Deflate:
        plan.methodName = "deflate";
        // Deflate's window is always 32 KiB; its match length is not adjustable here.
        return (dictionary && *dictionary != kDeflateWindow) || word ? E_INVALIDARG : S_OK;
    case C7zMethod::Ppmd:
        plan.methodName = "ppmd";
        return (dictionary && *dictionary != kPpmdMemory) || (word && *word != kPpmdOrder) ? E_INVALIDARG : S_OK;
    case C7zMethod::Bzip2: {
        plan.methodName = "bzip2";
        if (word)
            return E_INVALIDARG;
        if (dictionary) {
            if (*dictionary < kBzip2BlockUnit || *dictionary >= 10 * kBzip2BlockUnit)
                return E_INVALIDARG;
            plan.level = static_cast<UInt32>(*dictionary / kBzip2BlockUnit);
        }
        // libarchive cannot start bzip2 at level 0.
        return plan.level == 0 ? E_INVALIDARG : S_OK;
    }
    case C7zMethod::Lzma:
    case C7zMethod::Lzma2: {
        plan.methodName = plan.method == C7zMethod::Lzma ? "lzma1" : "lzma2";
        std::optional<UInt32> best;
        for (UInt32 level = 0; level <= 9; ++level) {
            if (dictionary && kLzmaDictionary[level] != *dictionary)
                continue;
            if (word && kLzmaNiceLength[level] != *word)
                continue;
            UInt32 const distance = level > asked ? level - asked : asked - level;
            if (!best || distance < (*best > asked ? *best - asked : asked - *best))
                best = level;
        }
        if (!best)
            return E_INVALIDARG;
        plan.level = *best;
        return S_OK;
    }
    }
    return E_INVALIDARG;
}
