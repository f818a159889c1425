// CZipItem: one entry of the central directory as the reader keeps it (the raw
// fields, the raw name, extra field and comment bytes) plus what was derived
// from them while loading (Zip64 sizes, the WinZip AES record, overlap checks).
// Names are decoded on demand because the code page may be set after opening.
#pragma once

#include "handlers/formats/zip/ZipFormat.h"

#include <optional>
#include <string>
#include <vector>

// The WinZip AES extra field (0x9901).
struct CZipAesInfo {
    UInt16 vendorVersion { 2 }; // 1 = AE-1 (CRC checked), 2 = AE-2 (CRC not stored)
    UInt8 strength { 3 };       // 1, 2, 3 = AES-128, -192, -256
    UInt16 method { 0 };        // the compression method inside the encryption
};

struct CZipItem {
    UInt16 versionMadeBy { 0 };
    UInt16 versionNeeded { 0 };
    UInt16 flags { 0 };
    UInt16 method { 0 };
    UInt32 dosTime { 0 }; // date in the high half, time in the low half
    UInt32 crc { 0 };
    UInt64 packSize { 0 };
    UInt64 unpackSize { 0 };
    UInt64 localOffset { 0 }; // from the start of the stream (any prefix included)
    UInt16 internalAttributes { 0 };
    UInt32 externalAttributes { 0 };
    std::string name;
    std::vector<UInt8> extra; // central directory extra field
    std::string comment;

    std::optional<CZipAesInfo> aes;
    // Its data range overlaps another item's: a sign of a crafted archive.
    bool overlapping { false };

    UInt8 Host() const { return static_cast<UInt8>(versionMadeBy >> 8); }
    bool IsEncrypted() const { return (flags & Zip::kFlagEncrypted) != 0; }
    bool IsUtf8() const { return (flags & Zip::kFlagUtf8) != 0; }
    bool HasDescriptor() const { return (flags & Zip::kFlagDescriptor) != 0; }
    // The compression method, looking through the AES wrapper.
    UInt16 RealMethod() const { return aes ? aes->method : method; }
    bool IsFolder() const;
    // The high half of the external attributes holds a POSIX st_mode.
    bool UsesPosixMode() const;
};
