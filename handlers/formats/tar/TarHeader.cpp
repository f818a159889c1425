// Fixed header fields of tar archives.
#include "handlers/formats/tar/TarHeader.h"

#include <cstring>

// An all-zero block marks the end of an archive.
bool IsZeroBlock(const UInt8* block)
{
    for (std::size_t i = 0; i < kTarBlockSize; ++i) {
        if (block[i])
            return false;
    }
    return true;
}

bool HasValidChecksum(const UInt8* block)
{
    auto stored = ParseTarNumber(block + TarField::kChecksum, TarField::kChecksumLength);
    // A malformed stored checksum fails the check.
    if (!stored)
        return false;
    Int64 unsignedSum = 0;
    Int64 signedSum = 0;
    for (std::size_t i = 0; i < kTarBlockSize; ++i) {
        // The checksum field counts as eight spaces, just as it did when it was written.
        bool const inField = i >= TarField::kChecksum && i < TarField::kChecksum + TarField::kChecksumLength;
        UInt8 const byte = inField ? UInt8(' ') : block[i];
        unsignedSum += byte;
        // The signed sum counts bytes from 0x80 up as negative.
        signedSum += static_cast<Int8>(byte);
    }
    return *stored == unsignedSum || *stored == signedSum;
}

TarMagic ReadMagic(const UInt8* block)
{
    const UInt8* magic = block + TarField::kMagic;
    if (std::memcmp(magic, "ustar  \0", 8) == 0)
        return TarMagic::Gnu;
    // The six compared bytes include the literal's NUL. The GNU magic has a space at that
    // position, so it cannot match here.
    if (std::memcmp(magic, "ustar", 6) == 0) // "ustar\0" and a version
        return TarMagic::Posix;
    return TarMagic::None;
}

std::optional<Int64> ParseTarNumber(const UInt8* field, std::size_t length)
{
    if (length == 0)
        return std::nullopt;
    if (field[0] == 0x80 || field[0] == 0xFF) {
        // Base 256, big-endian two's complement; at most 63 significant bits.
        bool const negative = field[0] == 0xFF;
        UInt64 value = negative ? ~UInt64(0) : 0;
        for (std::size_t i = 1; i < length; ++i) {
            // Before each shift, the top nine bits must be pure sign extension, so no significant
            // bit is lost. A 12-byte field is accepted only when its value fits in a signed 64-bit
            // integer.
            if (!negative && (value >> 55) != 0)
                return std::nullopt;
            if (negative && (value >> 55) != 0x1FF)
                return std::nullopt;
            value = (value << 8) | field[i];
        }
        auto const result = static_cast<Int64>(value);
        // A sign bit that disagrees with the marker byte means the value does not fit.
        if (negative != (result < 0))
            return std::nullopt;
        return result;
    }
    std::size_t i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    UInt64 value = 0;
    std::size_t digits = 0;
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i, ++digits) {
        // Below 2^60, value*8+7 stays under 2^63, so the result fits in Int64.
        if (value >> 60)
            return std::nullopt;
        value = value * 8 + (field[i] - '0');
    }
    // After the digits only spaces and NULs may follow.
    for (; i < length; ++i) {
        if (field[i] != ' ' && field[i] != 0)
            return std::nullopt;
    }
    // A field holding only spaces or NULs reaches this point with no digits.
    if (digits == 0)
        return 0; // an empty field reads as zero, as common tools do
    return static_cast<Int64>(value);
}

std::string ReadTarText(const UInt8* field, std::size_t length)
{
    // A field that fills its whole length with no NUL is read in full.
    std::size_t end = 0;
    while (end < length && field[end])
        ++end;
    return std::string(reinterpret_cast<const char*>(field), end);
}

bool WriteTarOctal(UInt8* field, std::size_t length, UInt64 value)
{
    std::size_t const digits = length - 1;
    // The last byte is kept for the NUL. Twenty-two or more octal digits hold any UInt64, and the
    // test skips the shift by 64 bits or more. A 12-byte field holds 11 digits, at most
    // 8589934591.
    if (digits < 22 && (value >> (3 * digits)) != 0)
        return false;
    for (std::size_t i = digits; i-- > 0;) {
        field[i] = static_cast<UInt8>('0' + (value & 7));
        value >>= 3;
    }
    field[digits] = 0;
    return true;
}

bool WriteTarBase256(UInt8* field, std::size_t length, UInt64 value)
{
    // Eight value bytes hold any UInt64, which also avoids an over-wide shift. The memset leaves
    // any extra leading bytes zero.
    if (length < 9 && (value >> (8 * (length - 1))) != 0)
        return false;
    std::memset(field, 0, length);
    field[0] = 0x80;
    for (std::size_t i = length; i-- > 1;) {
        field[i] = static_cast<UInt8>(value);
        value >>= 8;
    }
    return true;
}

bool WriteTarText(UInt8* field, std::size_t length, std::string_view text)
{
    // No NUL is added: text of exactly the field's length fills it, and shorter text relies on the
    // block already being zeroed.
    if (text.size() > length)
        return false;
    if (!text.empty())
        std::memcpy(field, text.data(), text.size());
    return true;
}

void StoreTarChecksum(UInt8* block)
{
    std::memset(block + TarField::kChecksum, ' ', TarField::kChecksumLength);
    // The sum is at most 512 × 255 = 130560, below 8^6, so six octal digits always fit and the
    // write cannot fail.
    UInt32 sum = 0;
    for (std::size_t i = 0; i < kTarBlockSize; ++i)
        sum += block[i];
    // Six octal digits, NUL, space: the form every reader accepts.
    WriteTarOctal(block + TarField::kChecksum, 7, sum);
    block[TarField::kChecksum + 7] = ' ';
}
