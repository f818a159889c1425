// gzip member headers (RFC 1952).
#include "handlers/formats/gzip/GzipHeader.h"

#include "handlers/kit/Utf8Text.h"

namespace {

constexpr UInt8 kMagic1 = 0x1F;
constexpr UInt8 kMagic2 = 0x8B;
constexpr UInt8 kMethodDeflate = 8;
constexpr UInt8 kFlagHeaderCrc = 0x02;
constexpr UInt8 kFlagExtra = 0x04;
constexpr UInt8 kFlagName = 0x08;
constexpr UInt8 kFlagComment = 0x10;
// A header with any of these bits set is refused with S_FALSE, like one with a wrong magic or
// method.
constexpr UInt8 kReservedFlags = 0xE0;
// Longest file name or comment read; real ones are far shorter, and a header
// without its terminator must not make the reader collect the whole file.
constexpr std::size_t kMaxHeaderText = 1 << 16;

// Reads a zero-terminated field; S_FALSE when it ends early or runs too long.
HRESULT ReadZeroTerminated(CBufferedInput& input, std::string* text)
{
    // At most kMaxHeaderText non-zero bytes are taken: 65536 bytes and then a zero are accepted,
    // while a 65537th non-zero byte gives S_FALSE; with a null text the field is only skipped, as
    // done for the comment.
    for (std::size_t length = 0;; ++length) {
        UInt8 byte = 0;
        RINOK(input.ReadByte(byte));
        if (byte == 0)
            return S_OK;
        if (length >= kMaxHeaderText)
            return S_FALSE;
        if (text)
            *text += static_cast<char>(byte);
    }
}

// Finds our member-size subfield among the subfields (SI1, SI2, LEN, data).
void ReadMemberSize(std::vector<UInt8> const& extra, CGzipMemberHeader& header)
{
    std::size_t offset = 0;
    // The walk stops when fewer than 4 bytes remain or a LEN runs past the end, keeping any size
    // found before; if several matching subfields occur, the last one wins. For example, an XLEN
    // of 8 holding one matching subfield ends with offset 8.
    while (extra.size() - offset >= 4) {
        std::size_t const length = std::size_t(extra[offset + 2]) | (std::size_t(extra[offset + 3]) << 8);
        if (length > extra.size() - offset - 4)
            return;
        const UInt8* data = extra.data() + offset + 4;
        // A subfield with the right IDs but a LEN other than 4 is skipped and does not set
        // packedSize.
        if (extra[offset] == kGzipMemberSizeId1 && extra[offset + 1] == kGzipMemberSizeId2 && length == kGzipMemberSizeLength)
            header.packedSize = UInt32(data[0]) | (UInt32(data[1]) << 8) | (UInt32(data[2]) << 16) | (UInt32(data[3]) << 24);
        offset += 4 + length;
    }
}

}

std::vector<UInt8> GzipMemberSizeField(UInt32 packedSize)
{
    // XLEN is 8, the 4-byte subfield head plus 4 bytes of size, so the field is 10 bytes with
    // LEN's high byte 0.
    UInt16 const xlen = 4 + kGzipMemberSizeLength;
    return { static_cast<UInt8>(xlen), static_cast<UInt8>(xlen >> 8), kGzipMemberSizeId1, kGzipMemberSizeId2,
        static_cast<UInt8>(kGzipMemberSizeLength), 0, static_cast<UInt8>(packedSize), static_cast<UInt8>(packedSize >> 8),
        static_cast<UInt8>(packedSize >> 16), static_cast<UInt8>(packedSize >> 24) };
}

HRESULT ReadGzipMemberHeader(CBufferedInput& input, CGzipMemberHeader& header)
{
    // Cleared first, so nothing stays in the header from whatever it held before.
    header = {};
    UInt8 fixed[10];
    RINOK(input.ReadBytes(fixed, sizeof(fixed)));
    if (fixed[0] != kMagic1 || fixed[1] != kMagic2 || fixed[2] != kMethodDeflate || (fixed[3] & kReservedFlags))
        return S_FALSE;
    UInt8 const flags = fixed[3];
    // Bytes 8 and 9 (extra flags and OS) are read with the rest but not used.
    header.modificationTime = UInt32(fixed[4]) | (UInt32(fixed[5]) << 8) | (UInt32(fixed[6]) << 16) | (UInt32(fixed[7]) << 24);
    if (flags & kFlagExtra) {
        UInt8 lengthBytes[2];
        RINOK(input.ReadBytes(lengthBytes, 2));
        // The whole extra field is read even when it holds no size subfield, so that the reader
        // lands on what follows it.
        std::vector<UInt8> extra(std::size_t(lengthBytes[0]) | (std::size_t(lengthBytes[1]) << 8));
        RINOK(input.ReadBytes(extra.data(), extra.size()));
        ReadMemberSize(extra, header);
    }
    if (flags & kFlagName) {
        header.hasName = true;
        RINOK(ReadZeroTerminated(input, &header.name));
    }
    if (flags & kFlagComment)
        RINOK(ReadZeroTerminated(input, nullptr));
    if (flags & kFlagHeaderCrc) {
        UInt8 crc[2];
        // The header CRC is consumed but not checked.
        RINOK(input.ReadBytes(crc, 2));
    }
    return S_OK;
}

std::wstring DecodeGzipName(std::string const& bytes)
{
    std::wstring const utf8 = Utf8ToWide(bytes);
    bool valid = true;
    // A single character for which IsEscapedByte holds makes the whole name fall back to one code
    // point per byte, so a lone byte 0xE9 becomes U+00E9.
    for (wchar_t c : utf8) {
        if (IsEscapedByte(c))
            valid = false;
    }
    if (valid)
        return utf8;
    std::wstring latin;
    for (char c : bytes)
        latin += static_cast<wchar_t>(static_cast<UInt8>(c));
    return latin;
}

std::string EncodeGzipName(std::wstring const& path)
{
    // Either slash ends a directory part: "dir\a.txt" gives "a.txt", and a path ending in a slash
    // gives an empty name.
    std::size_t const slash = path.find_last_of(L"\\/");
    std::wstring const name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    std::string out;
    for (wchar_t c : name) {
        // A NUL or any character above 0xFF drops the whole name rather than part of it; "naïve"
        // is kept, with ï stored as the single byte 0xEF.
        if (c == 0 || static_cast<UInt32>(c) > 0xFF)
            return {};
        out += static_cast<char>(c);
    }
    return out;
}
