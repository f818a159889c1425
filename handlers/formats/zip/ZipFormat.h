// Record layouts and constants of the zip format, after the PKWARE application
// note (APPNOTE.TXT 6.3) and WinZip's AES encryption notes: signatures, fixed
// record sizes, general purpose flags, method numbers, extra field ids and host
// systems, plus the little-endian field readers and writers every zip file uses.
#pragma once

#include "platform/base/Types.h"

#include <cstring>
#include <string>
#include <vector>

namespace Zip {

constexpr UInt32 kLocalHeaderSignature = 0x04034b50;
constexpr UInt32 kCentralHeaderSignature = 0x02014b50;
constexpr UInt32 kEndSignature = 0x06054b50;
constexpr UInt32 kZip64EndSignature = 0x06064b50;
constexpr UInt32 kZip64LocatorSignature = 0x07064b50;
constexpr UInt32 kDescriptorSignature = 0x08074b50;

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
// The end record's comment is at most this long, so the record lies within the
// last kEndSize + kMaxComment bytes of the archive.
constexpr std::size_t kMaxComment = 0xFFFF;

// 16- and 32-bit fields that hold this value defer to the Zip64 extra field.
constexpr UInt32 kZip64Marker32 = 0xFFFFFFFF;
constexpr UInt16 kZip64Marker16 = 0xFFFF;

// General purpose bit flags.
constexpr UInt16 kFlagEncrypted = 0x0001;
constexpr UInt16 kFlagLzmaEndMarker = 0x0002;
constexpr UInt16 kFlagDeflateMaximum = 0x0002;
constexpr UInt16 kFlagDeflateFast = 0x0004;
constexpr UInt16 kFlagDescriptor = 0x0008;
constexpr UInt16 kFlagStrongEncryption = 0x0040;
constexpr UInt16 kFlagUtf8 = 0x0800;

enum Method : UInt16 {
    kMethodStore = 0,
    kMethodDeflate = 8,
    kMethodDeflate64 = 9,
    kMethodBZip2 = 12,
    kMethodLzma = 14,
    kMethodAes = 99,
};

constexpr UInt16 kExtraZip64 = 0x0001;
constexpr UInt16 kExtraNtfs = 0x000A;
constexpr UInt16 kExtraUnixTime = 0x5455;
constexpr UInt16 kExtraUnicodePath = 0x7075;
constexpr UInt16 kExtraUnicodeComment = 0x6375;
constexpr UInt16 kExtraAes = 0x9901;

// Host systems (high byte of "version made by").
enum Host : UInt8 {
    kHostDos = 0,
    kHostAmiga = 1,
    kHostVms = 2,
    kHostUnix = 3,
    kHostVmCms = 4,
    kHostAtari = 5,
    kHostHpfs = 6,
    kHostMacintosh = 7,
    kHostZSystem = 8,
    kHostCpm = 9,
    kHostNtfs = 10,
    kHostMvs = 11,
    kHostVse = 12,
    kHostAcorn = 13,
    kHostVfat = 14,
    kHostAlternateMvs = 15,
    kHostBeOs = 16,
    kHostTandem = 17,
    kHostOs400 = 18,
    kHostOsX = 19,
};

// "Version needed to extract" values, times ten.
constexpr UInt16 kVersionDefault = 10;
constexpr UInt16 kVersionDeflate = 20;
constexpr UInt16 kVersionDeflate64 = 21;
constexpr UInt16 kVersionZip64 = 45;
constexpr UInt16 kVersionBZip2 = 46;
constexpr UInt16 kVersionLzma = 63;
constexpr UInt16 kVersionAes = 51;
// What this writer claims to implement in "version made by".
constexpr UInt16 kVersionMadeBy = 63;

constexpr std::size_t kZipCryptoHeaderSize = 12;
constexpr std::size_t kAesVerifierSize = 2;
constexpr std::size_t kAesMacSize = 10;

inline UInt16 GetUInt16(const UInt8* p) { return static_cast<UInt16>(p[0] | (p[1] << 8)); }
inline UInt32 GetUInt32(const UInt8* p)
{
    return UInt32(p[0]) | (UInt32(p[1]) << 8) | (UInt32(p[2]) << 16) | (UInt32(p[3]) << 24);
}
inline UInt64 GetUInt64(const UInt8* p) { return UInt64(GetUInt32(p)) | (UInt64(GetUInt32(p + 4)) << 32); }

inline void SetUInt16(UInt8* p, UInt16 v)
{
    p[0] = static_cast<UInt8>(v);
    p[1] = static_cast<UInt8>(v >> 8);
}
inline void SetUInt32(UInt8* p, UInt32 v)
{
    SetUInt16(p, static_cast<UInt16>(v));
    SetUInt16(p + 2, static_cast<UInt16>(v >> 16));
}
inline void SetUInt64(UInt8* p, UInt64 v)
{
    SetUInt32(p, static_cast<UInt32>(v));
    SetUInt32(p + 4, static_cast<UInt32>(v >> 32));
}

// Appends little-endian fields to a byte vector: how headers are built.
class CRecordBuilder {
public:
    explicit CRecordBuilder(std::vector<UInt8>& out) : m_out(out) {}
    void U8(UInt8 v) { m_out.push_back(v); }
    void U16(UInt16 v)
    {
        U8(static_cast<UInt8>(v));
        U8(static_cast<UInt8>(v >> 8));
    }
    void U32(UInt32 v)
    {
        U16(static_cast<UInt16>(v));
        U16(static_cast<UInt16>(v >> 16));
    }
    void U64(UInt64 v)
    {
        U32(static_cast<UInt32>(v));
        U32(static_cast<UInt32>(v >> 32));
    }
    void Bytes(const void* data, std::size_t size)
    {
        auto const* bytes = static_cast<const UInt8*>(data);
        m_out.insert(m_out.end(), bytes, bytes + size);
    }
    void Bytes(std::string const& text) { Bytes(text.data(), text.size()); }
    void Bytes(std::vector<UInt8> const& data) { Bytes(data.data(), data.size()); }

private:
    std::vector<UInt8>& m_out;
};

}
