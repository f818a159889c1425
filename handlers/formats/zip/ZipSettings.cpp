// Method properties of the zip handler.
#include "handlers/formats/zip/ZipSettings.h"

#include "handlers/formats/zip/ZipFormat.h"
#include "handlers/formats/zip/ZipWorkerPool.h"
#include "handlers/kit/MethodProperties.h"
#include "handlers/kit/PropertyValues.h"
#include "platform/base/CodePages.h"

#include <cwctype>
#include <string>

using namespace Zip;

namespace {

// More threads than this gain nothing and only cost memory.
constexpr unsigned kMaxThreads = 64;

// Lowercases with towlower, one character at a time, so that names such as "Deflate" and "AES256"
// compare without regard to case.
std::wstring Lower(std::wstring_view text)
{
    std::wstring lower;
    for (wchar_t c : text)
        lower += static_cast<wchar_t>(std::towlower(c));
    return lower;
}

// A count: a number, or digits as text.
std::optional<UInt64> CountOf(PROPVARIANT const& value)
{
    // A string such as "64m" is refused here. Numeric variants and all-digit strings are read by
    // PropGetSize.
    if (auto const text = PropGetString(value); text && !text->empty()
        && (text->back() < L'0' || text->back() > L'9'))
        return std::nullopt; // sizes may carry a unit, counts may not
    return PropGetSize(value);
}

std::optional<UInt16> MethodOf(PROPVARIANT const& value)
{
    // A number selects a method only if it is one of the four method ids accepted here. Any other
    // number is refused rather than looked up as a name.
    if (auto number = CountOf(value)) {
        switch (*number) {
        case kMethodStore:
        case kMethodDeflate:
        case kMethodDeflate64:
        case kMethodBZip2:
            return static_cast<UInt16>(*number);
        default:
            return std::nullopt;
        }
    }
    auto const text = PropGetString(value);
    if (!text)
        return std::nullopt;
    std::wstring const name = Lower(*text);
    if (name == L"copy" || name == L"store")
        return kMethodStore;
    if (name == L"gemb" || name == L"deflate")
        return kMethodDeflate;
    if (name == L"gemb64" || name == L"deflate64")
        return kMethodDeflate64;
    if (name == L"bzip2")
        return kMethodBZip2;
    return std::nullopt;
}

}

UInt16 CZipSettings::ChosenMethod() const
{
    // Deflate when no method was given.
    return m_method.value_or(kMethodDeflate);
}

UInt16 CZipSettings::Method() const
{
    // Level 0 overrides whatever method was chosen. IsConsistent still checks the "d" and "fb"
    // values against the chosen method.
    return Level() == 0 ? UInt16(kMethodStore) : ChosenMethod();
}

unsigned CZipSettings::Threads() const
{
    return m_threads.value_or(CZipWorkerPool::DefaultThreads());
}

bool CZipSettings::IsConsistent() const
{
    // The chosen method is checked, not Method(). So "x=0" with a dictionary that does not suit
    // the chosen method is still refused.
    UInt16 const method = ChosenMethod();
    if (m_dictionary) {
        // Deflate and Deflate64 have a fixed window; BZip2 blocks are 100000 to
        // 900000 bytes (a request is rounded down to whole 100000s).
        switch (method) {
        case kMethodDeflate:
            if (*m_dictionary != 32768)
                return false;
            break;
        case kMethodDeflate64:
            if (*m_dictionary != 65536)
                return false;
            break;
        case kMethodBZip2:
            // Example: 250000 passes and gives a block size of 2 in the updater. 950000 passes as
            // 9, and 1000000 is refused as 10.
            if (*m_dictionary < 100000 || *m_dictionary / 100000 > 9)
                return false;
            break;
        default:
            // Store has no dictionary, so any "d" with Store is refused.
            return false;
        }
    }
    if (m_wordSize) {
        // The longest match the encoder looks for before it settles.
        UInt32 const longest = method == kMethodDeflate64 ? 257 : 258;
        // A word size is only allowed for Deflate (3 to 258) and Deflate64 (3 to 257). "fb=258"
        // with Deflate64 is refused.
        if ((method != kMethodDeflate && method != kMethodDeflate64) || *m_wordSize < 3 || *m_wordSize > longest)
            return false;
    }
    return true;
}

HRESULT CZipSettings::SetOne(const wchar_t* name, PROPVARIANT const& value)
{
    if (PropertyNameIs(name, L"x")) {
        // A bare "x" asks for the best compression.
        auto const level = value.vt == VT_EMPTY ? std::optional<UInt32>(9) : PropGetLevel(value);
        if (!level)
            return E_INVALIDARG;
        m_level = *level;
        return S_OK;
    }
    if (PropertyNameIs(name, L"m")) {
        auto const method = MethodOf(value);
        if (!method)
            return E_INVALIDARG;
        m_method = *method;
        return S_OK;
    }
    if (PropertyNameIs(name, L"d")) {
        auto const size = PropGetSize(value);
        if (!size)
            return E_INVALIDARG;
        m_dictionary = *size;
        return S_OK;
    }
    if (PropertyNameIs(name, L"fb")) {
        auto const size = CountOf(value);
        // Values that do not fit 16 bits are refused before narrowing. The tighter range per
        // method is left to IsConsistent.
        if (!size || *size > 0xFFFF)
            return E_INVALIDARG;
        m_wordSize = static_cast<UInt32>(*size);
        return S_OK;
    }
    if (PropertyNameIs(name, L"em")) {
        auto const text = PropGetString(value);
        if (!text)
            return E_INVALIDARG;
        std::wstring const method = Lower(*text);
        // The encryption kind only matters once a password is supplied. A bare "aes" means
        // AES-256.
        if (method == L"zipcrypto")
            m_encryption = ZipEncryption::ZipCrypto;
        else if (method == L"aes128" || method == L"aes-128")
            m_encryption = ZipEncryption::Aes128;
        else if (method == L"aes192" || method == L"aes-192")
            m_encryption = ZipEncryption::Aes192;
        else if (method == L"aes256" || method == L"aes-256" || method == L"aes")
            m_encryption = ZipEncryption::Aes256;
        else
            return E_INVALIDARG;
        return S_OK;
    }
    if (PropertyNameIs(name, L"mt")) {
        // A count is tried first and a boolean second. Zero threads is refused, and more than
        // kMaxThreads is clamped rather than refused.
        if (auto const count = CountOf(value)) {
            if (*count == 0)
                return E_INVALIDARG;
            m_threads = static_cast<unsigned>(std::min<UInt64>(*count, kMaxThreads));
            return S_OK;
        }
        auto const on = PropGetBool(value);
        if (!on)
            return E_INVALIDARG;
        m_threads = *on ? CZipWorkerPool::DefaultThreads() : 1;
        return S_OK;
    }
    if (PropertyNameIs(name, L"cp")) {
        auto const page = CountOf(value);
        if (!page || *page > 0xFFFF)
            return E_INVALIDARG;
        wchar_t probe[4];
        // A page number the platform cannot use to convert one ASCII letter is refused now, rather
        // than failing later when names are decoded.
        if (MultiByteToWideChar(static_cast<UINT>(*page), 0, "a", 1, probe, 4) != 1)
            return E_INVALIDARG;
        m_codePage = static_cast<UINT>(*page);
        return S_OK;
    }
    // Every other name is refused, "he" among them.
    return E_INVALIDARG;
}

HRESULT CZipSettings::Set(const wchar_t* const* names, const PROPVARIANT* values, UInt32 count)
{
    if (count && (!names || !values))
        return E_INVALIDARG;
    // All names are applied to a copy, which replaces this only if every value and the final
    // combination pass. Consistency is checked once at the end, so "m" may come after "d" in the
    // same call.
    CZipSettings changed = *this;
    for (UInt32 i = 0; i < count; ++i)
        RINOK(changed.SetOne(names[i], values[i]));
    if (!changed.IsConsistent())
        return E_INVALIDARG;
    *this = changed;
    return S_OK;
}
