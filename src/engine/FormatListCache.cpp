// The on-disk form of the format list.
//
// Plain UTF-8 lines of tab-separated fields:
//   kelbra-formats 1
//   folder <Cores folder>
//   lib <file> <size> <write time> <creation time> -
//   lib <file> <size> <write time> <creation time> + <name> <class id> <extensions> <signature> <flags>
//   end
// Extensions are "ext:unpacked" words joined by spaces, the class id and the
// signature are hexadecimal bytes, the flags are three digits (can update,
// keeps name, associate). The closing line tells a complete file from a cut one.
#include "engine/FormatListCache.h"

#include "platform/system/DevicePath.h"
#include "platform/system/Registry.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view kHeader = "kelbra-formats 1";
constexpr std::string_view kFileName = "/formats.cache";
constexpr std::size_t kMaxFields = 11;

// A text that can stand in one field: encodable, and free of the separators.
std::optional<std::string> FieldText(CWideString const& text, std::string_view forbidden)
{
    // Tabs and newlines are always refused because they end fields and lines; `forbidden` adds the
    // caller's own separators (an empty set adds none), and text the lossless encoder rejects is
    // refused too.
    std::optional<std::string> bytes = EncodeUtf8Lossless(std::wstring_view(text.Ptr(), text.Length()));
    if (!bytes || bytes->find_first_of("\t\n") != std::string::npos
        || bytes->find_first_of(forbidden) != std::string::npos)
        return std::nullopt;
    return bytes;
}

void AppendHex(std::string& out, UInt8 const* bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < count; ++i) {
        // High nibble first, in lowercase: byte 0xA5 becomes "a5".
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
}

bool ParseHex(std::string_view text, std::vector<UInt8>& bytes)
{
    // An empty text succeeds with no bytes, which is how an empty signature reads back; on failure
    // `bytes` may hold the pairs read so far.
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        UInt8 value = 0;
        auto const [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (error != std::errc() || end != text.data() + i + 2)
            return false;
        bytes.push_back(value);
    }
    return true;
}

bool ParseNumber(std::string_view text, UInt64& value)
{
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: an empty text, a sign, trailing bytes or a value beyond
    // UInt64 fail.
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

CWideString WideOf(std::string_view bytes)
{
    std::wstring const wide = DecodeUtf8Lossless(bytes);
    return CWideString(wide.data(), static_cast<int>(wide.size()));
}

// Splits a line at tabs; false when it has more than `kMaxFields` fields.
bool SplitFields(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    for (;;) {
        // The limit is checked before each push, so a line with exactly 11 fields passes and a
        // twelfth makes it fail; an empty line gives one empty field.
        if (fields.size() == kMaxFields)
            return false;
        std::size_t const tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return true;
        line.remove_prefix(tab + 1);
    }
}

bool ParseExtensions(std::string_view text, CFormatInfo& format)
{
    while (!text.empty()) {
        // Words are split at single spaces, so two spaces in a row make an empty word, which has
        // no colon and fails. The split is at the first colon, so the unpacked part may itself
        // hold colons.
        std::size_t const space = text.find(' ');
        std::string_view const word = text.substr(0, space);
        std::size_t const colon = word.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return false;
        CFormatExtension& extension = format.m_extensions.AddNew();
        extension.m_extension = WideOf(word.substr(0, colon));
        extension.m_unpackedExtension = WideOf(word.substr(colon + 1));
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    }
    return true;
}

bool ParseFormat(std::vector<std::string_view> const& fields, CFormatInfo& format)
{
    // fields[6..10]: name, class id, extensions, signature, flags
    std::vector<UInt8> bytes;
    // The caller guarantees 11 fields here; the name must be non-empty and the class id exactly
    // sizeof(GUID) bytes.
    if (fields[6].empty() || !ParseHex(fields[7], bytes) || bytes.size() != sizeof(GUID))
        return false;
    format.m_name = WideOf(fields[6]);
    // Copied as raw GUID memory, the same byte order FormatCacheText writes with AppendHex.
    std::memcpy(&format.m_classId, bytes.data(), sizeof(GUID));
    if (!ParseExtensions(fields[8], format) || !ParseHex(fields[9], bytes))
        return false;
    for (UInt8 const byte : bytes)
        format.m_startSignature.Add(byte);
    std::string_view const flags = fields[10];
    if (flags.size() != 3 || flags.find_first_not_of("01") != std::string_view::npos)
        return false;
    format.m_canUpdate = flags[0] == '1';
    format.m_keepsName = flags[1] == '1';
    format.m_associate = flags[2] == '1';
    return true;
}

}

std::string FormatCacheText(CWideString const& coresFolder, std::vector<CCachedLibrary> const& libraries)
{
    // Any field that cannot be written empties the whole text, so a partial cache is never
    // produced.
    std::optional<std::string> const folder = FieldText(coresFolder, "");
    if (!folder)
        return {};
    std::string text(kHeader);
    text += "\nfolder\t" + *folder + '\n';
    for (CCachedLibrary const& library : libraries) {
        std::optional<std::string> const name = FieldText(library.m_stamp.m_name, "");
        if (!name)
            return {};
        text += "lib\t" + *name + '\t' + std::to_string(library.m_stamp.m_size) + '\t'
            + std::to_string(library.m_stamp.m_writeTime) + '\t' + std::to_string(library.m_stamp.m_creationTime);
        // A file that gave no format ends its line with "-" after the four stamp fields, six
        // fields in all.
        if (!library.m_isFormat) {
            text += "\t-\n";
            continue;
        }
        CFormatInfo const& format = library.m_format;
        std::optional<std::string> const formatName = FieldText(format.m_name, "");
        if (!formatName || formatName->empty())
            return {};
        text += "\t+\t" + *formatName + '\t';
        AppendHex(text, reinterpret_cast<UInt8 const*>(&format.m_classId), sizeof(GUID));
        text += '\t';
        for (int i = 0; i < format.m_extensions.Count(); ++i) {
            // An extension may contain neither ':' nor ' ' since both separate it, and it may not
            // be empty because the reader rejects a word starting with ':'; the unpacked part need
            // only avoid ' ', as the reader splits at the first colon.
            std::optional<std::string> const extension = FieldText(format.m_extensions[i].m_extension, ": ");
            std::optional<std::string> const unpacked = FieldText(format.m_extensions[i].m_unpackedExtension, " ");
            if (!extension || extension->empty() || !unpacked)
                return {};
            text += (i > 0 ? " " : "") + *extension + ':' + *unpacked;
        }
        text += '\t';
        // Byte by byte, so an empty signature leaves the field empty.
        for (int i = 0; i < format.m_startSignature.Count(); ++i)
            AppendHex(text, &format.m_startSignature[i], 1);
        text += '\t';
        text += format.m_canUpdate ? '1' : '0';
        text += format.m_keepsName ? '1' : '0';
        text += format.m_associate ? '1' : '0';
        text += '\n';
    }
    text += "end\n";
    return text;
}

bool FormatsFromCacheText(std::string const& text, CWideString const& coresFolder,
                          std::vector<CLibraryStamp> const& stamps, CObjectList<CFormatInfo>& formats)
{
    formats.Clear();
    std::string_view rest(text);
    // A line counts only when a '\n' ends it, so a last line without one is never read and a file
    // cut before "end\n" fails.
    auto nextLine = [&rest](std::string_view& line) {
        std::size_t const end = rest.find('\n');
        if (end == std::string_view::npos)
            return false;
        line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        return true;
    };
    std::string_view line;
    std::vector<std::string_view> fields;
    // The folder is compared in its encoded form, so a cache written for another Cores folder is
    // rejected.
    std::optional<std::string> const folder = FieldText(coresFolder, "");
    if (!folder || !nextLine(line) || line != kHeader || !nextLine(line) || !SplitFields(line, fields)
        || fields.size() != 2 || fields[0] != "folder" || fields[1] != *folder)
        return false;
    CObjectList<CFormatInfo> found;
    // Cached lines are matched one for one with the current stamps in order: a file added,
    // removed, reordered or changed in name, size or time fails the comparison, and extra cached
    // lines fail the "end" check below.
    for (CLibraryStamp const& stamp : stamps) {
        CLibraryStamp cached;
        if (!nextLine(line) || !SplitFields(line, fields) || fields.size() < 6 || fields[0] != "lib")
            return false;
        cached.m_name = WideOf(fields[1]);
        if (!ParseNumber(fields[2], cached.m_size) || !ParseNumber(fields[3], cached.m_writeTime)
            || !ParseNumber(fields[4], cached.m_creationTime) || !(cached == stamp))
            return false;
        // A "-" line must have exactly six fields; anything else must be a full eleven-field line
        // marked "+".
        if (fields[5] == "-" && fields.size() == 6)
            continue;
        CFormatInfo format;
        if (fields[5] != "+" || fields.size() != kMaxFields || !ParseFormat(fields, format))
            return false;
        // The library path is built from the current listing's name, never from text read out of
        // the file.
        format.m_libraryPath = coresFolder + stamp.m_name;
        found.Add(std::move(format));
    }
    // Nothing may follow the end line, and `formats` is replaced only now, so a failure at any
    // point leaves it empty after the Clear above.
    if (!nextLine(line) || line != "end" || !rest.empty())
        return false;
    formats = std::move(found);
    return true;
}

std::string FormatCacheHostPath()
{
    std::string const folder = GetConfigFolderHostPath();
    // kFileName starts with '/', which joins it to the configuration folder.
    return folder.empty() ? std::string() : folder + std::string(kFileName);
}
