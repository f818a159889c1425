// Code page conversions: the UTF-8 codec of Utf8.h, iconv for the other pages,
// and the ANSI/OEM page settings.
//
// Both directions first convert into a private buffer and then apply the Windows
// size rules (count only, or copy when it fits), so every page shares one place
// that checks arguments and buffer sizes.
#include "platform/base/CodePages.h"

#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

// The ANSI page starts as UTF-8, and SetAnsiCodePage can change it at run time.
constexpr UINT kDefaultAnsiCodePage = CP_UTF8;
// Used when KELBRA_OEMCP is unset or names a page that cannot be converted in both directions.
constexpr UINT kDefaultOemCodePage = 936;

// iconv_open returns this value on failure. The cache stores it too, so a failed page is
// recognised without opening it again.
iconv_t const kNoConverter = reinterpret_cast<iconv_t>(-1);

// m_ok stays true even when bytes were replaced; the caller's flags decide whether m_hadInvalid is
// an error.
struct CDecodeResult {
    bool m_ok { true };           // false: the page cannot be converted at all
    bool m_hadInvalid { false };  // some byte could not be decoded
};

// m_ok goes false only when the page has no converter or iconv fails for a reason other than an
// unmappable character.
struct CEncodeResult {
    bool m_ok { true };
    bool m_hadUnmappable { false }; // some character could not be encoded
};

// ---- iconv pages -------------------------------------------------------------

std::string IconvName(UINT codePage)
{
    // Any page other than 437 and 936 becomes "CP" plus its decimal number; for example 1252 gives
    // "CP1252".
    switch (codePage) {
    case 437:
        return "IBM437";
    case 936:
        return "CP936";
    default:
        return "CP" + std::to_string(codePage);
    }
}

enum class Direction {
    ToWide,
    FromWide,
};

// iconv descriptors carry conversion state and must not be shared between
// threads, so each thread keeps its own, opened on first use and closed when the
// thread ends. Failed opens are remembered too.
class CIconvCache {
public:
    CIconvCache() = default;
    CIconvCache(CIconvCache const&) = delete;
    CIconvCache& operator=(CIconvCache const&) = delete;
    ~CIconvCache()
    {
        for (auto const& entry : m_entries) {
            if (entry.m_converter != kNoConverter)
                iconv_close(entry.m_converter);
        }
    }

    // A linear scan by page and direction. On a miss the descriptor is opened and recorded even if
    // the open failed, so a page iconv does not know is only tried once per thread.
    iconv_t Get(UINT codePage, Direction direction)
    {
        for (auto const& entry : m_entries) {
            if (entry.m_codePage == codePage && entry.m_direction == direction)
                return Reset(entry.m_converter);
        }
        std::string const name = IconvName(codePage);
        // WCHAR_T is iconv's name for the platform wchar_t: ToWide reads the page and writes
        // wchar_t, and FromWide does the reverse.
        iconv_t const converter = direction == Direction::ToWide ? iconv_open("WCHAR_T", name.c_str())
                                                                 : iconv_open(name.c_str(), "WCHAR_T");
        m_entries.push_back({ codePage, direction, converter });
        return converter;
    }

private:
    // iconv with all-null arguments returns a descriptor to its initial shift state; the failure
    // value passes through untouched.
    static iconv_t Reset(iconv_t converter)
    {
        if (converter != kNoConverter)
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        return converter;
    }

    struct CEntry {
        UINT m_codePage;
        Direction m_direction;
        iconv_t m_converter;
    };
    std::vector<CEntry> m_entries;
};

iconv_t Converter(UINT codePage, Direction direction)
{
    // One cache per thread. Its destructor runs at thread exit and closes the descriptors that
    // thread opened.
    thread_local CIconvCache cache;
    return cache.Get(codePage, direction);
}

CDecodeResult DecodeWithIconv(UINT codePage, const char* bytes, std::size_t size, std::wstring& out)
{
    CDecodeResult result;
    iconv_t const converter = Converter(codePage, Direction::ToWide);
    if (converter == kNoConverter) {
        result.m_ok = false;
        return result;
    }
    // Output goes through a fixed 256-character chunk that is appended after every iconv call, so
    // input of any length needs no guess at the output size.
    wchar_t chunk[256];
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = size;
    while (inLeft > 0) {
        char* chunkOut = reinterpret_cast<char*>(chunk);
        std::size_t outLeft = sizeof(chunk);
        std::size_t const converted = iconv(converter, &in, &inLeft, &chunkOut, &outLeft);
        // iconv counts bytes. With a 4-byte wchar_t, outLeft 1000 of 1024 means 24 bytes, or 6
        // characters, were produced. The output is kept before the error check because iconv may
        // convert part of the input before it fails.
        out.append(chunk, (sizeof(chunk) - outLeft) / sizeof(wchar_t));
        if (converted != static_cast<std::size_t>(-1))
            continue;
        // E2BIG only means the chunk is full, so the loop goes round again with an empty chunk and
        // the remaining input.
        if (errno == E2BIG)
            continue;
        // Any error other than an invalid (EILSEQ) or truncated (EINVAL) sequence makes the whole
        // decode fail.
        if (errno != EILSEQ && errno != EINVAL) {
            result.m_ok = false;
            return result;
        }
        // An invalid or truncated sequence: escape its first byte and resume after it.
        auto const byte = static_cast<unsigned char>(*in);
        // A byte of 0x80 or above becomes an escaped byte that the encoder turns back into the
        // same byte; a failing byte below 0x80 becomes U+FFFD.
        out += byte >= 0x80 ? EscapeByte(byte) : L'\xFFFD';
        result.m_hadInvalid = true;
        ++in;
        --inLeft;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    return result;
}

// Encodes a run of scalar values; characters the page lacks are reported one at a
// time through `unmappable`, which appends whatever replaces them.
template<typename OnUnmappable>
bool EncodeRunWithIconv(iconv_t converter, const wchar_t* text, std::size_t count, std::string& out,
    OnUnmappable&& unmappable)
{
    char chunk[512];
    // iconv works on bytes, so the wide input is read through a char pointer and inLeft is count
    // times sizeof(wchar_t).
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text));
    std::size_t inLeft = count * sizeof(wchar_t);
    while (inLeft > 0) {
        char* chunkOut = chunk;
        std::size_t outLeft = sizeof(chunk);
        std::size_t const converted = iconv(converter, &in, &inLeft, &chunkOut, &outLeft);
        out.append(chunk, sizeof(chunk) - outLeft);
        if (converted != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // Only EILSEQ means the page lacks a character; any other error aborts the whole encoding.
        if (errno != EILSEQ)
            return false;
        // The replacement follows the chunk output already appended, so output order is kept; then
        // exactly one wchar_t of input is skipped.
        unmappable();
        in += sizeof(wchar_t);
        inLeft -= sizeof(wchar_t);
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state the page needs at the end.
    char* chunkOut = chunk;
    std::size_t outLeft = sizeof(chunk);
    iconv(converter, nullptr, nullptr, &chunkOut, &outLeft);
    out.append(chunk, sizeof(chunk) - outLeft);
    return true;
}

// ---- shared front ------------------------------------------------------------

UINT InitialOemCodePage();

// Atomic because any thread may convert while another calls SetAnsiCodePage.
std::atomic<UINT> g_ansiCodePage { kDefaultAnsiCodePage };

std::atomic<UINT>& OemCodePage()
{
    // As a function-local static, the environment is read on first use of the OEM page, and the
    // language makes that initialisation happen once even across threads.
    static std::atomic<UINT> page { InitialOemCodePage() };
    return page;
}

UINT ResolveCodePage(UINT codePage)
{
    // The stored pages are never CP_ACP or CP_OEMCP, because the setters refuse them, so one step
    // of resolution is enough.
    if (codePage == CP_ACP)
        return GetACP();
    if (codePage == CP_OEMCP)
        return GetOEMCP();
    return codePage;
}

bool CanConvert(UINT codePage)
{
    if (codePage == CP_UTF8)
        return true;
    // The symbolic pages are not pages themselves; IsValidCodePage resolves them before calling
    // this.
    if (codePage == CP_ACP || codePage == CP_OEMCP)
        return false;
    // A page counts only when iconv opens both directions, and both results stay cached for this
    // thread.
    return Converter(codePage, Direction::ToWide) != kNoConverter
        && Converter(codePage, Direction::FromWide) != kNoConverter;
}

UINT InitialOemCodePage()
{
    const char* setting = std::getenv("KELBRA_OEMCP");
    if (setting && *setting) {
        char* end = nullptr;
        // errno is cleared first so that an ERANGE from strtoul can be told apart from a leftover
        // value.
        errno = 0;
        unsigned long const value = std::strtoul(setting, &end, 10);
        // Only a full decimal number that fits a UINT and names a convertible page is taken. "437"
        // gives 437, while "437x", an overflowing number or an unknown page all fall back to 936.
        if (errno == 0 && *end == '\0' && value <= UINT_MAX && CanConvert(static_cast<UINT>(value)))
            return static_cast<UINT>(value);
    }
    return kDefaultOemCodePage;
}

CDecodeResult Decode(UINT codePage, const char* text, std::size_t size, std::wstring& out)
{
    if (codePage == CP_UTF8) {
        CDecodeResult result;
        // The UTF-8 path never sets m_ok false; a false return from AppendDecodedUtf8 is recorded
        // only as invalid input.
        result.m_hadInvalid = !AppendDecodedUtf8(std::string_view(text, size), out);
        return result;
    }
    return DecodeWithIconv(codePage, text, size, out);
}

// Encodes `text`; `unmappable` is called for each character the page lacks.
template<typename OnUnmappable>
CEncodeResult Encode(UINT codePage, const wchar_t* text, std::size_t count, std::string& out, OnUnmappable&& unmappable)
{
    CEncodeResult result;
    iconv_t converter = kNoConverter;
    // Only non-UTF-8 pages need a descriptor, and a page iconv cannot encode fails before anything
    // is written.
    if (codePage != CP_UTF8) {
        converter = Converter(codePage, Direction::FromWide);
        if (converter == kNoConverter) {
            result.m_ok = false;
            return result;
        }
    }
    // Wraps the caller's callback so that every replacement, from either path below, also marks
    // the result.
    auto const onUnmappable = [&] {
        result.m_hadUnmappable = true;
        unmappable();
    };
    std::size_t i = 0;
    while (i < count) {
        wchar_t const c = text[i];
        // Escaped bytes are written back as the raw byte whatever the page, which is how a decode
        // followed by an encode restores the original bytes.
        if (IsEscapedByte(c)) {
            out += static_cast<char>(UnescapeByte(c));
            ++i;
        } else if (!IsScalarValue(c)) {
            onUnmappable();
            ++i;
        } else if (codePage == CP_UTF8) {
            AppendUtf8(static_cast<UInt32>(c), out);
            ++i;
        } else {
            // Hand iconv the longest run of scalar values at once.
            std::size_t end = i;
            // The run stops at the first non-scalar value, which the outer loop then handles;
            // batching avoids one iconv call per character.
            while (end < count && IsScalarValue(text[end]))
                ++end;
            if (!EncodeRunWithIconv(converter, text + i, end - i, out, onUnmappable)) {
                result.m_ok = false;
                return result;
            }
            i = end;
        }
    }
    return result;
}

template<typename Char, typename String>
int DeliverResult(String const& converted, Char* out, int outLength)
{
    // The length must fit the int return value; a longer result is reported as a parameter error.
    if (converted.size() > static_cast<std::size_t>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int const needed = static_cast<int>(converted.size());
    // outLength 0 is the size query: nothing is copied and the count is returned.
    if (outLength == 0)
        return needed;
    // A buffer that is too small gets nothing, not a truncated prefix.
    if (needed > outLength) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Copies in Char units. With length -1 the terminator is part of converted, so it is copied
    // too.
    std::memcpy(out, converted.data(), converted.size() * sizeof(Char));
    return needed;
}

template<typename Char>
bool ArgumentsValid(const void* text, int length, Char* out, int outLength)
{
    // Rejects null text, length 0, lengths below -1, a negative outLength, and a null out unless
    // outLength is 0.
    return text && length >= -1 && length != 0 && outLength >= 0 && (outLength == 0 || out);
}

}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, wchar_t* out, int outLength)
{
    if (!ArgumentsValid(text, length, out, outLength)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the length is strlen plus one, so the terminator is converted and counted: "ab"
    // gives 3.
    std::size_t const size = length == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(length);
    std::wstring wide;
    wide.reserve(size);
    CDecodeResult const result = Decode(ResolveCodePage(codePage), text, size, wide);
    if (!result.m_ok) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Without MB_ERR_INVALID_CHARS, invalid bytes were already escaped or replaced and the call
    // succeeds.
    if (result.m_hadInvalid && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return DeliverResult(wide, out, outLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* text, int length, char* out, int outLength,
    const char* defaultChar, BOOL* usedDefaultChar)
{
    // Cleared before any check, so a failed call never leaves an earlier TRUE behind.
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;
    if (!ArgumentsValid(text, length, out, outLength)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t const count = length == -1 ? std::wcslen(text) + 1 : static_cast<std::size_t>(length);
    // Only the first byte of defaultChar is used.
    char const replacement = defaultChar ? defaultChar[0] : '?';
    std::string narrow;
    narrow.reserve(count);
    CEncodeResult const result
        = Encode(ResolveCodePage(codePage), text, count, narrow, [&] { narrow += replacement; });
    if (!result.m_ok) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With WC_ERR_INVALID_CHARS the call fails. Otherwise the replacement has already happened and
    // only the flag is reported.
    if (result.m_hadUnmappable) {
        if (flags & WC_ERR_INVALID_CHARS) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        if (usedDefaultChar)
            *usedDefaultChar = TRUE;
    }
    return DeliverResult(narrow, out, outLength);
}

UINT GetACP() { return g_ansiCodePage.load(); }

// The first call in the process reads KELBRA_OEMCP.
UINT GetOEMCP() { return OemCodePage().load(); }

bool SetAnsiCodePage(UINT codePage)
{
    if (!CanConvert(codePage))
        return false;
    g_ansiCodePage.store(codePage);
    return true;
}

bool SetOemCodePage(UINT codePage)
{
    if (!CanConvert(codePage))
        return false;
    OemCodePage().store(codePage);
    return true;
}

// The symbolic pages are resolved first, so CP_ACP is valid exactly when the current ANSI page is.
BOOL IsValidCodePage(UINT codePage) { return CanConvert(ResolveCodePage(codePage)) ? TRUE : FALSE; }
