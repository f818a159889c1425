// The 7z header writer.
#include "handlers/formats/7z/SevenZipHeaderWriter.h"

#include "handlers/kit/Crc32.h"

#include <algorithm>

namespace SevenZip {

namespace {

// Collects header bytes in one growable buffer, and every method appends to it in call order.
// Besides the main writer, a fresh CWriter serves as a scratch part whose finished bytes are then
// written as a size followed by the bytes.
class CWriter {
public:
    std::vector<UInt8>& Bytes() { return m_out; }
    void Byte(UInt8 value) { m_out.push_back(value); }
    // The variable-length number, in as few bytes as it takes.
    void Number(UInt64 value)
    {
        // `extra` becomes the number of bytes after the first one; it grows while the value needs
        // more than 7*(extra+1) bits. For 300: 300 ≥ 128 gives extra 1, and 300 < 16384 stops
        // there.
        int extra = 0;
        while (extra < 8 && value >= (UInt64(1) << (7 * (extra + 1))))
            ++extra;
        // Values of 2^56 and above get the 0xFF marker and then all eight bytes, little-endian.
        if (extra == 8) {
            Byte(0xFF);
            Little(value, 8);
            return;
        }
        // The prefix has `extra` high one-bits, and the first byte carries the value's top bits
        // under them. For 300 the prefix is 0x80, the first byte is 0x80 | (300 >> 8) = 0x81, and
        // Little then writes 0x2C. Below 128 the prefix is 0 and the value is the only byte.
        UInt8 const prefix = static_cast<UInt8>(0xFF00 >> extra);
        Byte(static_cast<UInt8>(prefix | (value >> (8 * extra))));
        Little(value, extra);
    }
    void Little(UInt64 value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            Byte(static_cast<UInt8>(value >> (8 * i)));
    }
    // Packs flags eight per byte, with the first flag in the highest bit (0x80). A partial last
    // byte is written with its unused low bits zero; an empty vector writes nothing.
    void Bits(std::vector<bool> const& bits)
    {
        UInt8 byte = 0;
        for (std::size_t i = 0; i < bits.size(); ++i) {
            if (bits[i])
                byte |= static_cast<UInt8>(0x80 >> (i % 8));
            if (i % 8 == 7) {
                Byte(byte);
                byte = 0;
            }
        }
        if (bits.size() % 8)
            Byte(byte);
    }
    // "All defined" or the bit vector.
    void Defined(std::vector<bool> const& defined)
    {
        // An empty vector also counts as all defined and writes just 1.
        if (std::all_of(defined.begin(), defined.end(), [](bool d) { return d; })) {
            Byte(1);
        } else {
            Byte(0);
            Bits(defined);
        }
    }
    // Writes the defined flags, then a 4-byte little-endian CRC for each present entry in order;
    // absent entries take no space.
    void Digests(std::vector<std::optional<UInt32>> const& digests)
    {
        std::vector<bool> defined;
        for (auto const& d : digests)
            defined.push_back(d.has_value());
        Defined(defined);
        for (auto const& d : digests) {
            if (d)
                Little(*d, 4);
        }
    }
    void Append(std::vector<UInt8> const& bytes) { m_out.insert(m_out.end(), bytes.begin(), bytes.end()); }

private:
    std::vector<UInt8> m_out;
};

// Writes the coder count and each coder, then the bind pairs with no count of their own, then the
// packed stream indexes.
void WriteFolder(CWriter& w, CFolder const& folder)
{
    w.Number(folder.coders.size());
    for (auto const& coder : folder.coders) {
        std::vector<UInt8> id;
        // Method id bytes go most significant first with no leading zero bytes, so method 0x030101
        // gives 03 01 01; a zero method still takes one byte.
        for (UInt64 rest = coder.method; rest != 0; rest >>= 8)
            id.insert(id.begin(), static_cast<UInt8>(rest));
        if (id.empty())
            id.push_back(0);
        bool const complex = coder.inStreams != 1 || coder.outStreams != 1;
        // The low bits of the flags hold the id length. 0x10 marks stream counts other than one in
        // and one out, and 0x20 marks properties.
        UInt8 flags = static_cast<UInt8>(id.size());
        if (complex)
            flags |= 0x10;
        if (!coder.properties.empty())
            flags |= 0x20;
        w.Byte(flags);
        w.Append(id);
        if (complex) {
            w.Number(coder.inStreams);
            w.Number(coder.outStreams);
        }
        if (!coder.properties.empty()) {
            w.Number(coder.properties.size());
            w.Append(coder.properties);
        }
    }
    for (auto const& pair : folder.bindPairs) {
        w.Number(pair.inIndex);
        w.Number(pair.outIndex);
    }
    // With one packed stream or none, no indexes are written.
    if (folder.packedStreams.size() > 1) {
        for (UInt32 in : folder.packedStreams)
            w.Number(in);
    }
}

// Writes the pack, unpack and substreams sections, each only when it has content, and ends with
// its own kEnd. subStreamCounts needs one entry per folder, and subStreamSizes and subStreamCrcs
// need one entry per stream in folder order.
void WriteStreamsInfo(CWriter& w, CStreamsInfo const& info)
{
    if (!info.packSizes.empty()) {
        w.Byte(kPackInfo);
        w.Number(info.packPosition);
        w.Number(info.packSizes.size());
        w.Byte(kSize);
        for (UInt64 size : info.packSizes)
            w.Number(size);
        if (std::any_of(info.packCrcs.begin(), info.packCrcs.end(), [](auto const& c) { return c.has_value(); })) {
            w.Byte(kCrc);
            w.Digests(info.packCrcs);
        }
        w.Byte(kEnd);
    }
    if (!info.folders.empty()) {
        w.Byte(kUnpackInfo);
        w.Byte(kFolder);
        w.Number(info.folders.size());
        w.Byte(0);
        for (auto const& folder : info.folders)
            WriteFolder(w, folder);
        w.Byte(kCodersUnpackSize);
        // Each folder's unpack sizes follow in folder order, with no count between folders.
        for (auto const& folder : info.folders) {
            for (UInt64 size : folder.unpackSizes)
                w.Number(size);
        }
        if (std::any_of(info.folders.begin(), info.folders.end(), [](CFolder const& f) { return f.crc.has_value(); })) {
            w.Byte(kCrc);
            std::vector<std::optional<UInt32>> crcs;
            for (auto const& folder : info.folders)
                crcs.push_back(folder.crc);
            w.Digests(crcs);
        }
        w.Byte(kEnd);
    }
    if (!info.folders.empty()) {
        // Stream counts, sizes and the CRCs the folder CRCs do not cover.
        w.Byte(kSubStreamsInfo);
        // Counts are written only when some folder holds other than one stream.
        bool const counts = std::any_of(info.subStreamCounts.begin(), info.subStreamCounts.end(),
                                        [](UInt64 n) { return n != 1; });
        if (counts) {
            w.Byte(kNumUnpackStream);
            for (UInt64 n : info.subStreamCounts)
                w.Number(n);
        }
        std::vector<UInt64> sizes;
        std::vector<std::optional<UInt32>> crcs;
        std::size_t stream = 0;
        for (std::size_t i = 0; i < info.folders.size(); ++i) {
            UInt64 const n = info.subStreamCounts[i];
            for (UInt64 k = 0; k < n; ++k, ++stream) {
                // The last stream's size in each folder is left out. A CRC is also left out for a
                // folder with one stream whose folder CRC is already written. With counts {3,1}
                // and a CRC on the second folder, the sizes of streams 0 and 1 are written, and
                // the CRCs of streams 0, 1 and 2 but not 3.
                if (k + 1 < n)
                    sizes.push_back(info.subStreamSizes[stream]);
                if (!(n == 1 && info.folders[i].crc))
                    crcs.push_back(info.subStreamCrcs[stream]);
            }
        }
        if (!sizes.empty()) {
            w.Byte(kSize);
            for (UInt64 size : sizes)
                w.Number(size);
        }
        if (!crcs.empty()) {
            w.Byte(kCrc);
            w.Digests(crcs);
        }
        w.Byte(kEnd);
    }
    // This kEnd closes the streams info as a whole; the ones before closed its sections.
    w.Byte(kEnd);
}

// Writes one time property for all files, 8 bytes little-endian for each file that has it. When no
// file has this time, nothing is written, not even the id.
void WriteTimes(CWriter& w, std::vector<CFileItem> const& files, UInt64 id, std::optional<UInt64> CFileItem::*member)
{
    std::vector<bool> defined;
    for (auto const& file : files)
        defined.push_back((file.*member).has_value());
    if (std::none_of(defined.begin(), defined.end(), [](bool d) { return d; }))
        return;
    CWriter part;
    part.Defined(defined);
    part.Byte(0); // not external
    for (auto const& file : files) {
        if (file.*member)
            part.Little(*(file.*member), 8);
    }
    // The id comes first, then the part's byte size, so the part has to be built before anything
    // is written here.
    w.Byte(static_cast<UInt8>(id));
    w.Number(part.Bytes().size());
    w.Append(part.Bytes());
}

void WriteFilesInfo(CWriter& w, std::vector<CFileItem> const& files)
{
    w.Byte(kFilesInfo);
    w.Number(files.size());

    // emptyStream has one bit per file. emptyFile and anti have one bit per file without a stream,
    // indexed among those files only.
    std::vector<bool> emptyStream;
    std::vector<bool> emptyFile;
    std::vector<bool> anti;
    for (auto const& file : files) {
        emptyStream.push_back(!file.hasStream);
        if (!file.hasStream) {
            emptyFile.push_back(!file.isFolder);
            anti.push_back(file.isAnti);
        }
    }
    auto const property = [&](UInt64 id, std::vector<bool> const& bits) {
        CWriter part;
        part.Bits(bits);
        w.Byte(static_cast<UInt8>(id));
        w.Number(part.Bytes().size());
        w.Append(part.Bytes());
    };
    // emptyFile is non-empty exactly when some file has no stream, so otherwise none of these
    // three properties is written.
    if (!emptyFile.empty()) {
        property(kEmptyStream, emptyStream);
        if (std::any_of(emptyFile.begin(), emptyFile.end(), [](bool b) { return b; }))
            property(kEmptyFile, emptyFile);
        if (std::any_of(anti.begin(), anti.end(), [](bool b) { return b; }))
            property(kAnti, anti);
    }

    CWriter names;
    names.Byte(0); // not external
    // Names are UTF-16 little-endian, each ended by two zero bytes. Code points above 0xFFFF
    // become a surrogate pair: 0x1F600 gives 0xD83D, then 0xDE00.
    for (auto const& file : files) {
        for (wchar_t c : file.name) {
            // wchar_t is a 32-bit code unit, not a byte (the check takes it for a signed char).
            auto const code = static_cast<UInt32>(c); // NOLINT(bugprone-signed-char-misuse)
            if (code >= 0x10000 && code <= 0x10FFFF) {
                names.Little(0xD800 + ((code - 0x10000) >> 10), 2);
                names.Little(0xDC00 + ((code - 0x10000) & 0x3FF), 2);
            } else {
                names.Little(code & 0xFFFF, 2);
            }
        }
        names.Little(0, 2);
    }
    w.Byte(kName);
    w.Number(names.Bytes().size());
    w.Append(names.Bytes());

    WriteTimes(w, files, kCreationTime, &CFileItem::creationTime);
    WriteTimes(w, files, kAccessTime, &CFileItem::accessTime);
    WriteTimes(w, files, kWriteTime, &CFileItem::writeTime);

    // Attributes use the same layout as the times, with 4-byte values.
    std::vector<bool> defined;
    for (auto const& file : files)
        defined.push_back(file.attributes.has_value());
    if (std::any_of(defined.begin(), defined.end(), [](bool d) { return d; })) {
        CWriter part;
        part.Defined(defined);
        part.Byte(0);
        for (auto const& file : files) {
            if (file.attributes)
                part.Little(*file.attributes, 4);
        }
        w.Byte(kWinAttributes);
        w.Number(part.Bytes().size());
        w.Append(part.Bytes());
    }
    w.Byte(kEnd);
}

}

// MainStreamsInfo is written only when there are folders, and FilesInfo only when there are files,
// so an empty database gives just kHeader and kEnd.
std::vector<UInt8> WriteHeader(CDatabase const& database)
{
    CWriter w;
    w.Byte(kHeader);
    if (!database.streams.folders.empty()) {
        w.Byte(kMainStreamsInfo);
        WriteStreamsInfo(w, database.streams);
    }
    if (!database.files.empty())
        WriteFilesInfo(w, database.files);
    w.Byte(kEnd);
    return std::move(w.Bytes());
}

// No kEnd follows here, because the streams info ends with its own.
std::vector<UInt8> WriteEncodedHeader(CStreamsInfo const& packing)
{
    CWriter w;
    w.Byte(kEncodedHeader);
    WriteStreamsInfo(w, packing);
    return std::move(w.Bytes());
}

// Layout: the signature, version bytes at 6 and 7, the start-header CRC at 8, the offset at 12,
// the size at 20 and the next-header CRC at 28, all little-endian.
std::array<UInt8, kStartHeaderSize> WriteStartHeader(UInt64 offset, std::vector<UInt8> const& nextHeader)
{
    std::array<UInt8, kStartHeaderSize> out {};
    std::copy(std::begin(kSignature), std::end(kSignature), out.begin());
    out[6] = kMajorVersion;
    out[7] = kMinorVersionWritten;
    auto const put = [&](std::size_t at, UInt64 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at + static_cast<std::size_t>(i)] = static_cast<UInt8>(value >> (8 * i));
    };
    put(12, offset, 8);
    put(20, nextHeader.size(), 8);
    put(28, UpdateCrc32(0, nextHeader.data(), nextHeader.size()), 4);
    // This CRC is computed last because it covers bytes 12 to 31, the three fields just written.
    put(8, UpdateCrc32(0, out.data() + 12, 20), 4);
    return out;
}

}
