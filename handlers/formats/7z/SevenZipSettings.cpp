// 7z writer settings.
#include "handlers/formats/7z/SevenZipSettings.h"

#include "handlers/codecs/ppmd/PpmdFormat.h"
#include "handlers/kit/MethodProperties.h"
#include "handlers/kit/PropertyValues.h"

#include <algorithm>
#include <thread>

namespace {

// The level used when none is set; EffectiveLevel falls back to it.
constexpr UInt32 kDefaultLevel = 5;
// A solid block is closed at this size, so that changing one file of a large
// solid archive recompresses one block and not all of it.
constexpr UInt64 kDefaultSolidBlockLimit = 64u << 20;
// What a decoder may allocate for a dictionary or a PPMd model unless the
// "memuse" setting says otherwise: room for the largest the compress dialog offers.
constexpr UInt64 kDefaultMaxDecoderMemory = 1536u << 20;
// Inclusive bounds of the "d" option; the PPMd bounds below serve "mem" and "o" the same way.
constexpr UInt32 kMinDictionary = 4u << 10;
constexpr UInt32 kMaxDictionary = 1536u << 20; // liblzma's limit
constexpr UInt32 kMinPpmdMemory = 1u << 20;
constexpr UInt32 kMaxPpmdMemory = 1536u << 20;
constexpr UInt32 kMinPpmdOrder = 2;
constexpr UInt32 kMaxPpmdOrder = 32;
// The cap for an "mt" count and for the processor-count default.
constexpr UInt32 kMaxThreads = 64;

// Aliases are accepted: Store is Copy, LZMA1 is LZMA, and Gemb and Gemb64 are the two Deflate
// methods. Any other name gives nullopt.
std::optional<C7zMethod> MethodFromName(std::wstring const& name)
{
    struct Entry {
        const wchar_t* name;
        C7zMethod method;
    } const entries[] = {
        { L"Copy", C7zMethod::Copy },       { L"Store", C7zMethod::Copy },      { L"LZMA", C7zMethod::Lzma },
        { L"LZMA1", C7zMethod::Lzma },      { L"LZMA2", C7zMethod::Lzma2 },     { L"PPMd", C7zMethod::Ppmd },
        { L"BZip2", C7zMethod::Bzip2 },     { L"Deflate", C7zMethod::Deflate }, { L"Gemb", C7zMethod::Deflate },
        { L"Deflate64", C7zMethod::Deflate64 }, { L"Gemb64", C7zMethod::Deflate64 },
    };
    for (auto const& entry : entries) {
        if (PropertyNameIs(name.c_str(), entry.name))
            return entry.method;
    }
    return std::nullopt;
}

bool NameIsOneOf(const wchar_t* name, std::initializer_list<std::wstring_view> names)
{
    return std::any_of(names.begin(), names.end(), [&](std::wstring_view n) { return PropertyNameIs(name, n); });
}

// A size that cannot be read or lies outside [low, high] gives nullopt. The cast needs `high` to
// fit in 32 bits, and each caller's bound does.
std::optional<UInt32> SizeIn(PROPVARIANT const& value, UInt64 low, UInt64 high)
{
    auto const size = PropGetSize(value);
    if (!size || *size < low || *size > high)
        return std::nullopt;
    return static_cast<UInt32>(*size);
}

// Takes a number value, or else text that is wholly a decimal number. "12" gives 12, while "12k"
// stops after two characters and is rejected. Text that stoull cannot read throws and is rejected
// too.
std::optional<UInt32> NumberIn(PROPVARIANT const& value, UInt64 low, UInt64 high)
{
    auto number = PropGetNumber(value);
    if (!number) {
        if (auto const text = PropGetString(value)) {
            try {
                std::size_t used = 0;
                number = std::stoull(*text, &used);
                if (used != text->size())
                    number.reset();
            } catch (...) {
                number.reset();
            }
        }
    }
    if (!number || *number < low || *number > high)
        return std::nullopt;
    return static_cast<UInt32>(*number);
}

}

// hardware_concurrency may return 0, so the clamp keeps at least one thread.
C7zSettings::C7zSettings()
    : solidBlockLimit(kDefaultSolidBlockLimit)
    , threads(std::clamp<UInt32>(std::thread::hardware_concurrency(), 1, kMaxThreads))
    , maxDecoderMemory(kDefaultMaxDecoderMemory)
{
}

// Applies one named option. A rejected value returns E_INVALIDARG, and for method, level,
// dictionary, word size, PPMd memory and order it also clears an earlier setting of that field.
// Unknown names are rejected.
HRESULT C7zSettings::Apply(const wchar_t* name, PROPVARIANT const& value)
{
    if (NameIsOneOf(name, { L"0", L"m" })) {
        auto text = PropGetString(value);
        method = text ? MethodFromName(*text) : std::nullopt;
        return method ? S_OK : E_INVALIDARG;
    }
    if (PropertyNameIs(name, L"x")) {
        level = PropGetLevel(value);
        return level ? S_OK : E_INVALIDARG;
    }
    if (NameIsOneOf(name, { L"0d", L"d" })) {
        dictionarySize = SizeIn(value, kMinDictionary, kMaxDictionary);
        return dictionarySize ? S_OK : E_INVALIDARG;
    }
    if (NameIsOneOf(name, { L"0fb", L"fb" })) {
        wordSize = NumberIn(value, 3, 273);
        return wordSize ? S_OK : E_INVALIDARG;
    }
    if (NameIsOneOf(name, { L"0mem", L"mem" })) {
        ppmdMemory = SizeIn(value, kMinPpmdMemory, kMaxPpmdMemory);
        return ppmdMemory ? S_OK : E_INVALIDARG;
    }
    if (NameIsOneOf(name, { L"0o", L"o" })) {
        ppmdOrder = NumberIn(value, kMinPpmdOrder, kMaxPpmdOrder);
        return ppmdOrder ? S_OK : E_INVALIDARG;
    }
    if (PropertyNameIs(name, L"s")) {
        // A flag turns solid mode on or off. Any other value must be a non-zero size, which turns
        // solid mode on with that block limit.
        if (auto const flag = PropGetBool(value)) {
            solid = *flag;
            return S_OK;
        }
        auto const limit = PropGetSize(value);
        if (!limit || *limit == 0)
            return E_INVALIDARG;
        solid = true;
        solidBlockLimit = *limit;
        return S_OK;
    }
    if (PropertyNameIs(name, L"he")) {
        auto const flag = PropGetBool(value);
        if (!flag)
            return E_INVALIDARG;
        encryptHeader = *flag;
        return S_OK;
    }
    if (PropertyNameIs(name, L"hc")) {
        auto const flag = PropGetBool(value);
        if (!flag)
            return E_INVALIDARG;
        compressHeader = *flag;
        return S_OK;
    }
    if (PropertyNameIs(name, L"em")) {
        auto const text = PropGetString(value);
        // Only the AES names are accepted, and either one just turns encryption on.
        if (!text || !(PropertyNameIs(text->c_str(), L"AES256") || PropertyNameIs(text->c_str(), L"7zAES")))
            return E_INVALIDARG; // ZipCrypto exists only in zip archives
        encrypt = true;
        return S_OK;
    }
    if (PropertyNameIs(name, L"mt")) {
        // A count first: read as a flag, "mt=1" would mean every processor.
        // 0 is "off", one thread.
        if (auto const count = NumberIn(value, 0, kMaxThreads)) {
            threads = std::max<UInt32>(*count, 1);
            return S_OK;
        }
        // Any other number, such as 100, is rejected here before the flag check can read it as
        // "on".
        if (NumberIn(value, 0, UINT64_MAX))
            return E_INVALIDARG;
        if (auto const flag = PropGetBool(value)) {
            threads = *flag ? std::clamp<UInt32>(std::thread::hardware_concurrency(), 1, kMaxThreads) : 1;
            return S_OK;
        }
        return E_INVALIDARG;
    }
    if (PropertyNameIs(name, L"memuse")) {
        auto const size = PropGetSize(value);
        if (!size || *size == 0)
            return E_INVALIDARG;
        maxDecoderMemory = *size;
        return S_OK;
    }
    return E_INVALIDARG;
}

// Level 0 forces Copy whatever method is set. Otherwise the chosen method is used, or LZMA2 when
// none was chosen.
C7zMethod C7zSettings::EffectiveMethod() const
{
    if (EffectiveLevel() == 0)
        return C7zMethod::Copy;
    return method.value_or(C7zMethod::Lzma2);
}

UInt32 C7zSettings::EffectiveLevel() const { return level.value_or(kDefaultLevel); }
