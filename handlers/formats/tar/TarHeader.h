// The 512-byte header block of tar archives: the POSIX ustar layout (IEEE Std
// 1003.1, "ustar Interchange Format"), the older v7 layout it extends, and the
// GNU variant ("ustar  " magic, access and change times where ustar keeps its
// name prefix, sparse maps, base-256 numbers). Reading and writing of the
// fixed fields lives here; TarReader and TarWriter give them meaning.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

constexpr std::size_t kTarBlockSize = 512;

// Field offsets and lengths within a header block.
namespace TarField {
constexpr std::size_t kName = 0, kNameLength = 100;
constexpr std::size_t kMode = 100, kModeLength = 8;
constexpr std::size_t kUid = 108, kUidLength = 8;
constexpr std::size_t kGid = 116, kGidLength = 8;
constexpr std::size_t kSize = 124, kSizeLength = 12;
constexpr std::size_t kMtime = 136, kMtimeLength = 12;
constexpr std::size_t kChecksum = 148, kChecksumLength = 8;
constexpr std::size_t kType = 156;
constexpr std::size_t kLinkName = 157, kLinkNameLength = 100;
constexpr std::size_t kMagic = 257, kMagicLength = 8; // magic (6) and version (2)
constexpr std::size_t kUserName = 265, kUserNameLength = 32;
constexpr std::size_t kGroupName = 297, kGroupNameLength = 32;
constexpr std::size_t kDevMajor = 329, kDevMinor = 337, kDevLength = 8;
constexpr std::size_t kPrefix = 345, kPrefixLength = 155;
// GNU layout of the area ustar uses for the prefix.
constexpr std::size_t kGnuAtime = 345, kGnuCtime = 357, kGnuTimeLength = 12;
constexpr std::size_t kGnuSparse = 386; // four (offset, size) pairs of 12 bytes each
constexpr std::size_t kGnuSparseEntries = 4;
constexpr std::size_t kGnuIsExtended = 482;
constexpr std::size_t kGnuRealSize = 483, kGnuRealSizeLength = 12;
// A GNU sparse extension block: 21 pairs and a continuation flag.
constexpr std::size_t kGnuExtensionEntries = 21;
constexpr std::size_t kGnuExtensionIsExtended = 504;
}

namespace TarType {
constexpr char kFile = '0';
constexpr char kOldFile = '\0';
constexpr char kHardLink = '1';
constexpr char kSymbolicLink = '2';
constexpr char kCharacterDevice = '3';
constexpr char kBlockDevice = '4';
constexpr char kFolder = '5';
constexpr char kFifo = '6';
constexpr char kContiguous = '7';
constexpr char kPaxLocal = 'x';
constexpr char kPaxGlobal = 'g';
constexpr char kGnuLongName = 'L';
constexpr char kGnuLongLink = 'K';
constexpr char kGnuSparse = 'S';
constexpr char kGnuVolumeLabel = 'V';
constexpr char kGnuDumpDir = 'D';
}

enum class TarMagic {
    None, // v7
    Posix,
    Gnu,
};

using TarBlock = UInt8[kTarBlockSize];

bool IsZeroBlock(const UInt8* block);
// True when the stored checksum matches the block (unsigned sum, or the signed
// sum some old writers used).
bool HasValidChecksum(const UInt8* block);
TarMagic ReadMagic(const UInt8* block);

// A numeric field: octal text (leading spaces, trailing space or NUL) or GNU
// base-256 (first byte 0x80 positive, 0xFF negative). Nothing for malformed text.
std::optional<Int64> ParseTarNumber(const UInt8* field, std::size_t length);
// Text up to the first NUL within the field.
std::string ReadTarText(const UInt8* field, std::size_t length);

// Writes `value` as zero-padded octal with a terminating NUL; false when it does
// not fit (the caller then uses a pax record or base 256).
bool WriteTarOctal(UInt8* field, std::size_t length, UInt64 value);
// Writes `value` in GNU base-256 form (for sizes patched after the data).
bool WriteTarBase256(UInt8* field, std::size_t length, UInt64 value);
// Copies text into a field; false when it is longer than the field.
bool WriteTarText(UInt8* field, std::size_t length, std::string_view text);
// Computes and stores the checksum of a filled block.
void StoreTarChecksum(UInt8* block);

constexpr UInt64 RoundUpToBlock(UInt64 size)
{
    return (size + kTarBlockSize - 1) / kTarBlockSize * kTarBlockSize;
}
