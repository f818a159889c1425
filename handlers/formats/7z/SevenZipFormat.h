// Numbers of the 7z format ("7z Format" description, 7zFormat.txt): the
// signature, the property ids of the header, the method ids of the coders,
// and the limits this reader sets against hostile archives.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>

namespace SevenZip {

constexpr UInt8 kSignature[6] = { '7', 'z', 0xBC, 0xAF, 0x27, 0x1C };
constexpr UInt8 kMajorVersion = 0;
constexpr UInt8 kMinorVersionWritten = 4;
// The signature header: signature, version, start header CRC, then the start
// header (next header offset, size and CRC).
constexpr std::size_t kStartHeaderSize = 32;

enum PropertyId : UInt64 {
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D,
    kEmptyStream = 0x0E,
    kEmptyFile = 0x0F,
    kAnti = 0x10,
    kName = 0x11,
    kCreationTime = 0x12,
    kAccessTime = 0x13,
    kWriteTime = 0x14,
    kWinAttributes = 0x15,
    kComment = 0x16,
    kEncodedHeader = 0x17,
    kStartPosition = 0x18,
    kDummy = 0x19,
};

// Coder method ids, as the big-endian numbers of their id bytes.
enum MethodId : UInt64 {
    kMethodCopy = 0x00,
    kMethodDelta = 0x03,
    kMethodX86 = 0x03030103,
    kMethodBcj2 = 0x0303011B,
    kMethodPowerPc = 0x03030205,
    kMethodIa64 = 0x03030401,
    kMethodArm = 0x03030501,
    kMethodArmThumb = 0x03030701,
    kMethodSparc = 0x03030805,
    kMethodArm64 = 0x0A,
    kMethodLzma = 0x030101,
    kMethodLzma2 = 0x21,
    kMethodPpmd = 0x030401,
    kMethodDeflate = 0x040108,
    kMethodDeflate64 = 0x040109,
    kMethodBzip2 = 0x040202,
    kMethodAes = 0x06F10701,
};

// An archive property of the writer: how many bytes its last update ran
// through the encoders (kept folders copied as they are do not count).
constexpr UInt32 kpidEncodedByLastUpdate = 0x7A00;

// Attribute bit saying that the high 16 bits hold a POSIX st_mode.
constexpr UInt32 kPosixAttributesFlag = 0x8000;

// Limits against hostile archives. Counts and sizes a header declares are
// also checked against the bytes actually present before anything is sized
// after them.
constexpr UInt64 kMaxCodersPerFolder = 64;      // real folders have 1 to 4
constexpr UInt64 kMaxStreamsPerCoder = 64;      // BCJ2 has the most: 4
constexpr UInt64 kMaxHeaderSize = 256u << 20;   // headers of a million files stay far below
constexpr int kMaxEncodedHeaderLevels = 4;      // a packed header describing a packed header...
constexpr UInt64 kMaxPropertiesSize = 1u << 16; // coder properties are a few bytes

}
