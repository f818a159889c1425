// Name and comment conversions.
#include "handlers/formats/zip/ZipNames.h"

#include "handlers/formats/zip/ZipExtraField.h"
#include "handlers/kit/Utf8Text.h"
#include "platform/base/CodePages.h"

#include <optional>

namespace Zip {

namespace {

bool IsAscii(std::string const& bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Converts with the platform's lossless rules; nothing when `strict` and a byte
// cannot be decoded.
std::optional<std::wstring> Decode(std::string const& bytes, UINT codePage, bool strict)
{
    // Empty input returns an empty string before the conversion calls, which would report 0
    // characters and be taken as failure.
    if (bytes.empty())
        return std::wstring();
    DWORD const flags = strict ? MB_ERR_INVALID_CHARS : 0;
    int const length = static_cast<int>(bytes.size());
    // The first call only measures; the second writes into a string of that size, which is then
    // cut to what was actually written.
    int const needed = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
    if (needed <= 0)
        return std::nullopt;
    std::wstring text(static_cast<std::size_t>(needed), L'\0');
    int const written = MultiByteToWideChar(codePage, flags, bytes.data(), length, text.data(), needed);
    if (written <= 0)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(written));
    return text;
}

// Order of attempts: pure ASCII is copied directly, then strict UTF-8, so unflagged names that are
// valid UTF-8 read as UTF-8, then the code page (0 meaning OEM) without strictness, and finally
// byte-by-byte escaping.
std::wstring DecodeLegacy(std::string const& bytes, UINT codePage)
{
    if (IsAscii(bytes))
        return std::wstring(bytes.begin(), bytes.end());
    if (auto text = Decode(bytes, CP_UTF8, true))
        return *text;
    if (auto text = Decode(bytes, codePage == 0 ? CP_OEMCP : codePage, false))
        return *text;
    // An unknown code page: every byte stays recoverable.
    std::wstring text;
    for (char c : bytes) {
        auto const byte = static_cast<unsigned char>(c);
        // ASCII bytes stay as they are; each byte of 0x80 or above goes through EscapeByte.
        text += byte < 0x80 ? wchar_t(byte) : EscapeByte(byte);
    }
    return text;
}

}

std::wstring DecodeText(std::string const& bytes, bool utf8Flag, UINT codePage)
{
    // With the flag set, a failed UTF-8 conversion still falls through to the legacy steps rather
    // than giving an empty name.
    if (utf8Flag) {
        if (auto text = Decode(bytes, CP_UTF8, false))
            return *text;
    }
    return DecodeLegacy(bytes, codePage);
}

std::wstring DecodeItemPath(CZipItem const& item, UINT codePage)
{
    std::wstring path;
    // The Unicode path extra field is consulted only when the UTF-8 flag is off; its bytes are
    // then decoded as UTF-8.
    if (!item.IsUtf8()) {
        if (auto unicode = ReadUnicodePath(item.extra, item.name))
            path = DecodeText(*unicode, true, codePage);
        else
            path = DecodeText(item.name, false, codePage);
    } else {
        path = DecodeText(item.name, true, codePage);
    }
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    // Forward slashes become backslashes and one trailing separator is dropped, so the folder name
    // "a/b/" becomes "a\b".
    if (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

std::wstring DecodeItemComment(CZipItem const& item, UINT codePage)
{
    return DecodeText(item.comment, item.IsUtf8(), codePage);
}

CEncodedName EncodeItemName(std::wstring const& path, bool isFolder)
{
    std::wstring name = path;
    for (wchar_t& c : name) {
        if (c == L'\\')
            c = L'/';
    }
    // Folders always end in '/'; for example the folder "dir\x" is stored as "dir/x/".
    if (isFolder && (name.empty() || name.back() != L'/'))
        name += L'/';
    CEncodedName encoded;
    encoded.bytes = WideToUtf8(name);
    // The UTF-8 flag is set only for non-ASCII names, so pure ASCII names are written unflagged.
    encoded.utf8 = !IsAscii(encoded.bytes);
    return encoded;
}

std::optional<std::string> PasswordToCodePage(std::wstring const& password, UINT codePage)
{
    // An empty password gives an empty string, not nothing; a failed conversion gives nothing, and
    // code page 0 means the OEM code page.
    if (password.empty())
        return std::string();
    UINT const page = codePage == 0 ? CP_OEMCP : codePage;
    int const length = static_cast<int>(password.size());
    int const needed = WideCharToMultiByte(page, WC_ERR_INVALID_CHARS, password.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(needed), '\0');
    if (WideCharToMultiByte(page, WC_ERR_INVALID_CHARS, password.data(), length, bytes.data(), needed, nullptr, nullptr) <= 0)
        return std::nullopt;
    return bytes;
}

}
