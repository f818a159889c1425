// Reading the 7z header for coder and folder information.
#include "handlers/formats/7z/SevenZipHeader.h"

#include "handlers/kit/Crc32.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/StreamUtils.h"

#include <cstdlib>
#include <cstring>
#include <lzma.h>

namespace {

// Largest header read into memory (packed or unpacked); real ones are far smaller.
constexpr UInt64 kMaxHeaderSize = 64u << 20;
// An encoded header may describe another encoded header; more levels are refused.
constexpr int kMaxHeaderLevels = 4;

// The property ids the header reader tests for. Other values make the parsers below refuse the
// header, except where a property is skipped by its declared size.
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
    kEncodedHeader = 0x17,
};

// Bounds-checked reading of header bytes; every failure makes the header malformed.
class CByteReader {
public:
    // The reader does not own `data`, which must outlive it. The position only grows, and copying
    // a reader copies its position, which ReadFilesInfo uses to read ahead.
    CByteReader(const UInt8* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Byte(UInt8& value)
    {
        if (m_position >= m_size)
            return false;
        value = m_data[m_position++];
        return true;
    }
    // The 7z variable-length number: the leading one bits of the first byte
    // say how many little-endian bytes follow.
    bool Number(UInt64& value)
    {
        UInt8 first = 0;
        if (!Byte(first))
            return false;
        // Example: a first byte 0x81 followed by 0x02. Bit 0x80 is set, so 0x02 becomes the low
        // byte; bit 0x40 is clear, so the first byte's remaining bits, 0x01, go above it as 0x100,
        // giving 258. A first byte 0x7F is 127 with nothing after it.
        value = 0;
        UInt8 mask = 0x80;
        for (int i = 0; i < 8; ++i) {
            if ((first & mask) == 0) {
                value |= UInt64(first & (mask - 1)) << (8 * i);
                return true;
            }
            UInt8 next = 0;
            if (!Byte(next))
                return false;
            value |= UInt64(next) << (8 * i);
            mask >>= 1;
        }
        // A first byte of 0xFF has no clear bit among the eight tested, so the value is just the
        // eight bytes that follow it.
        return true;
    }
    // A count of things each taking at least one byte: no more than the bytes left.
    bool Count(UInt64& value) { return Number(value) && value <= m_size - m_position; }
    bool Skip(UInt64 count)
    {
        // Comparing against the bytes left, rather than adding to the position, keeps a huge count
        // from wrapping around.
        if (count > m_size - m_position)
            return false;
        m_position += static_cast<std::size_t>(count);
        return true;
    }
    bool Bytes(std::vector<UInt8>& out, UInt64 count)
    {
        if (count > m_size - m_position)
            return false;
        out.assign(m_data + m_position, m_data + m_position + count);
        m_position += static_cast<std::size_t>(count);
        return true;
    }
    bool Bits(std::vector<bool>& out, UInt64 count)
    {
        // The bytes needed are rounded up, so 10 bits take 2 bytes. Bits run from the high bit of
        // each byte downward, so entry 0 of the vector is bit 0x80 of the first byte.
        if ((count + 7) / 8 > m_size - m_position)
            return false;
        out.assign(count, false);
        UInt8 byte = 0;
        for (UInt64 i = 0; i < count; ++i) {
            // The size check above guarantees this read succeeds.
            if (i % 8 == 0)
                Byte(byte);
            out[i] = (byte & (0x80 >> (i % 8))) != 0;
        }
        return true;
    }
    // An "all defined" byte, else a bit vector; then a CRC for each defined one.
    bool Digests(UInt64 count)
    {
        // The CRC values are passed over, not kept; only their count, one per defined entry, moves
        // the position.
        UInt8 allDefined = 0;
        if (!Byte(allDefined))
            return false;
        std::vector<bool> defined(count, true);
        if (!allDefined && !Bits(defined, count))
            return false;
        for (bool d : defined) {
            if (d && !Skip(4))
                return false;
        }
        return true;
    }

private:
    const UInt8* m_data;
    std::size_t m_size;
    std::size_t m_position { 0 };
};

// What one streams description gives: packPosition counts from the end of the 32-byte start
// header, and folderPackStreams is how many entries of packSizes each folder takes.
struct CStreamsInfo {
    UInt64 packPosition { 0 };
    std::vector<UInt64> packSizes;
    std::vector<C7zFolder> folders;
    std::vector<UInt64> folderPackStreams;
    std::vector<std::vector<UInt64>> unpackSizes; // per folder, per coder output
    std::vector<bool> folderHasCrc;
};

// Each coder starts with a flags byte. The low 4 bits are the id's length, 0x10 means explicit in
// and out stream counts follow, 0x20 means properties follow, and the two top bits must be clear.
// Bind pair and pack stream index values are read past but not kept.
bool ReadFolder(CByteReader& r, C7zFolder& folder, UInt64& outStreams, UInt64& packStreams)
{
    UInt64 coders = 0;
    if (!r.Count(coders) || coders == 0 || coders > 64)
        return false;
    UInt64 inTotal = 0;
    outStreams = 0;
    for (UInt64 i = 0; i < coders; ++i) {
        UInt8 flags = 0;
        if (!r.Byte(flags) || (flags & 0xC0))
            return false;
        C7zCoder coder;
        if (!r.Bytes(coder.id, flags & 0x0F))
            return false;
        UInt64 in = 1;
        UInt64 out = 1;
        if (flags & 0x10) {
            if (!r.Number(in) || !r.Number(out) || in > 64 || out > 64)
                return false;
        }
        if (flags & 0x20) {
            UInt64 size = 0;
            if (!r.Count(size) || !r.Bytes(coder.properties, size))
                return false;
        }
        inTotal += in;
        outStreams += out;
        folder.coders.push_back(std::move(coder));
    }
    if (outStreams == 0)
        return false;
    UInt64 const bindPairs = outStreams - 1;
    for (UInt64 i = 0; i < bindPairs; ++i) {
        UInt64 in = 0;
        UInt64 out = 0;
        if (!r.Number(in) || !r.Number(out))
            return false;
    }
    // Each bind pair feeds one coder input from another coder's output, and the inputs left over
    // read packed streams. Example: LZMA then x86, each with one in and one out, give 2 outputs, 1
    // bind pair and 2 inputs, so 1 pack stream.
    if (inTotal < bindPairs)
        return false;
    packStreams = inTotal - bindPairs;
    // A single pack stream has an implied index, so indices are stored only when there are two or
    // more.
    if (packStreams > 1) {
        for (UInt64 i = 0; i < packStreams; ++i) {
            UInt64 index = 0;
            if (!r.Number(index))
                return false;
        }
    }
    return true;
}

// The parts must come in the order pack info, unpack info, substreams info, then kEnd. Each part
// is optional, and a part out of place reaches a check that fails.
bool ReadStreamsInfo(CByteReader& r, CStreamsInfo& info)
{
    UInt64 id = 0;
    if (!r.Number(id))
        return false;
    if (id == kPackInfo) {
        UInt64 count = 0;
        if (!r.Number(info.packPosition) || !r.Count(count) || !r.Number(id))
            return false;
        while (id != kEnd) {
            if (id == kSize) {
                // Sizes are read only when the kSize property appears; without it packSizes stays
                // empty and the folder sums below add nothing.
                info.packSizes.resize(count);
                for (auto& size : info.packSizes) {
                    if (!r.Number(size))
                        return false;
                }
            } else if (id == kCrc) {
                if (!r.Digests(count))
                    return false;
            } else {
                return false;
            }
            if (!r.Number(id))
                return false;
        }
        if (!r.Number(id))
            return false;
    }
    if (id == kUnpackInfo) {
        UInt64 count = 0;
        UInt8 external = 0;
        // Folders must follow kFolder inline; a nonzero external flag refuses the header.
        if (!r.Number(id) || id != kFolder || !r.Count(count) || !r.Byte(external) || external)
            return false;
        info.folders.resize(count);
        std::vector<UInt64> outStreams(count);
        info.folderPackStreams.resize(count);
        for (UInt64 i = 0; i < count; ++i) {
            if (!ReadFolder(r, info.folders[i], outStreams[i], info.folderPackStreams[i]))
                return false;
        }
        if (!r.Number(id) || id != kCodersUnpackSize)
            return false;
        info.unpackSizes.resize(count);
        for (UInt64 i = 0; i < count; ++i) {
            // There is one unpack size per coder output, so a folder of two one-output coders has
            // two sizes; ReadFolder fixed the count.
            info.unpackSizes[i].resize(outStreams[i]);
            for (auto& size : info.unpackSizes[i]) {
                if (!r.Number(size))
                    return false;
            }
        }
        info.folderHasCrc.assign(count, false);
        if (!r.Number(id))
            return false;
        // Folder CRCs are not kept, only whether each folder has one, which decides how many CRCs
        // the substreams part holds.
        if (id == kCrc) {
            UInt8 allDefined = 0;
            if (!r.Byte(allDefined))
                return false;
            std::vector<bool> defined(count, true);
            if (!allDefined && !r.Bits(defined, count))
                return false;
            for (UInt64 i = 0; i < count; ++i) {
                info.folderHasCrc[i] = defined[i];
                if (defined[i] && !r.Skip(4))
                    return false;
            }
            if (!r.Number(id))
                return false;
        }
        if (id != kEnd || !r.Number(id))
            return false;
    }
    if (id == kSubStreamsInfo) {
        if (!r.Number(id))
            return false;
        if (id == kNumUnpackStream) {
            for (auto& folder : info.folders) {
                // These counts are stored in the folders themselves and later decide how
                // ReadFilesInfo assigns files to folders.
                if (!r.Number(folder.unpackStreams))
                    return false;
            }
            if (!r.Number(id))
                return false;
        }
        if (id == kSize) {
            for (auto const& folder : info.folders) {
                // A folder of n streams lists n - 1 sizes, since the last one is what remains of
                // the folder's size; the values are read past.
                for (UInt64 i = 1; i < folder.unpackStreams; ++i) {
                    UInt64 size = 0;
                    if (!r.Number(size))
                        return false;
                }
            }
            if (!r.Number(id))
                return false;
        }
        if (id == kCrc) {
            UInt64 digests = 0;
            for (std::size_t i = 0; i < info.folders.size(); ++i) {
                UInt64 const streams = info.folders[i].unpackStreams;
                // A folder with a single stream and its own CRC needs no separate stream CRC.
                // Example: a folder of 3 streams and a folder of 1 stream with a folder CRC give 3
                // digests.
                if (!(streams == 1 && info.folderHasCrc[i]))
                    digests += streams;
            }
            if (!r.Digests(digests) || !r.Number(id))
                return false;
        }
        if (id != kEnd || !r.Number(id))
            return false;
    }
    if (id != kEnd)
        return false;
    // Packed size of each folder: its pack streams, taken in order.
    std::size_t pack = 0;
    // Pack streams are taken in order across folders, so folders needing 1 and 2 streams with
    // packSizes {10, 20, 30} get 10 and 50. Streams past the end of packSizes add nothing.
    for (std::size_t i = 0; i < info.folders.size(); ++i) {
        for (UInt64 k = 0; k < info.folderPackStreams[i]; ++k, ++pack) {
            if (pack < info.packSizes.size())
                info.folders[i].packedSize += info.packSizes[pack];
        }
    }
    return true;
}

bool ReadFilesInfo(CByteReader& r, C7zHeaderInfo& info)
{
    // Only the kEmptyStream property is looked at; every property, that one included, is then
    // skipped by its declared size.
    UInt64 count = 0;
    if (!r.Count(count))
        return false;
    std::vector<bool> empty(count, false);
    for (;;) {
        UInt64 type = 0;
        UInt64 size = 0;
        if (!r.Number(type))
            return false;
        if (type == kEnd)
            break;
        if (!r.Number(size))
            return false;
        if (type == kEmptyStream) {
            // The bits are read through a copy so that the skip that follows still moves from the
            // property's start by its full size.
            CByteReader bits = r;
            if (!bits.Bits(empty, count))
                return false;
        }
        if (!r.Skip(size))
            return false;
    }
    info.files.resize(count);
    UInt32 folder = 0;
    UInt64 inFolder = 0;
    for (UInt64 i = 0; i < count; ++i) {
        C7zFile& file = info.files[i];
        // Files with streams take the next stream in order, and a folder whose streams are used
        // up, or that has none, is passed over. Example: streams per folder {2, 1} and files empty
        // {no, yes, no, no} give files 0 and 2 to folder 0, with 0 first, and file 3 to folder 1.
        file.hasStream = !empty[i];
        if (!file.hasStream)
            continue;
        while (folder < info.folders.size() && inFolder >= info.folders[folder].unpackStreams) {
            ++folder;
            inFolder = 0;
        }
        // More files with streams than the folders provide makes the header malformed.
        if (folder >= info.folders.size())
            return false;
        file.folder = folder;
        file.firstInFolder = inFolder == 0;
        ++inFolder;
    }
    return true;
}

bool ReadHeader(CByteReader& r, C7zHeaderInfo& info)
{
    UInt64 id = 0;
    if (!r.Number(id))
        return false;
    // Archive properties are skipped by size, and the additional streams are parsed and dropped.
    // Only the main streams' folders are kept, before the files are matched to them.
    if (id == kArchiveProperties) {
        for (;;) {
            UInt64 type = 0;
            UInt64 size = 0;
            if (!r.Number(type))
                return false;
            if (type == kEnd)
                break;
            if (!r.Number(size) || !r.Skip(size))
                return false;
        }
        if (!r.Number(id))
            return false;
    }
    if (id == kAdditionalStreamsInfo) {
        CStreamsInfo ignored;
        if (!ReadStreamsInfo(r, ignored) || !r.Number(id))
            return false;
    }
    if (id == kMainStreamsInfo) {
        CStreamsInfo main;
        if (!ReadStreamsInfo(r, main) || !r.Number(id))
            return false;
        info.folders = std::move(main.folders);
    }
    if (id == kFilesInfo) {
        if (!ReadFilesInfo(r, info) || !r.Number(id))
            return false;
    }
    // Anything after the last part other than kEnd refuses the header.
    return id == kEnd;
}

bool IsCoder(C7zCoder const& coder, std::initializer_list<UInt8> id)
{
    // Ids match only when their byte strings are equal in both length and content, so {0x03} for
    // Delta does not match the longer ids that begin with 0x03.
    return coder.id.size() == id.size() && std::equal(id.begin(), id.end(), coder.id.begin());
}

// Unpacks an encoded header packed with LZMA or LZMA2 (or stored).
HRESULT UnpackHeader(ISeekReadStream* stream, CStreamsInfo const& packing, std::vector<UInt8>& out)
{
    // Only one folder of one coder reading one packed stream is handled; anything else, encryption
    // included, is reported as unsupported rather than malformed.
    if (packing.folders.size() != 1 || packing.packSizes.size() != 1 || packing.unpackSizes[0].empty())
        return kUnsupportedMethodResult;
    C7zFolder const& folder = packing.folders[0];
    if (folder.IsEncrypted() || folder.coders.size() != 1)
        return kUnsupportedMethodResult;
    UInt64 const packedSize = packing.packSizes[0];
    UInt64 const unpackedSize = packing.unpackSizes[0][0];
    // Both sizes are capped before a buffer is sized from them, so a header cannot demand more
    // memory than kMaxHeaderSize.
    if (packedSize > kMaxHeaderSize || unpackedSize > kMaxHeaderSize)
        return kDataErrorResult;
    std::vector<UInt8> packed(static_cast<std::size_t>(packedSize));
    // Pack positions count from after the 32-byte start header.
    RINOK(SeekTo(stream, 32 + packing.packPosition));
    HRESULT const read = ReadExactly(stream, packed.data(), packed.size());
    // Too few bytes in the archive is a data error; other read failures pass through.
    if (read == S_FALSE)
        return kDataErrorResult;
    RINOK(read);
    C7zCoder const& coder = folder.coders[0];
    if (IsCoder(coder, { 0x00 })) {
        out = std::move(packed);
        // A stored header must have exactly its declared size.
        return out.size() == unpackedSize ? S_OK : kDataErrorResult;
    }
    lzma_filter filters[2] {};
    filters[1].id = LZMA_VLI_UNKNOWN;
    if (IsCoder(coder, { 0x03, 0x01, 0x01 }))
        filters[0].id = LZMA_FILTER_LZMA1;
    else if (IsCoder(coder, { 0x21 }))
        filters[0].id = LZMA_FILTER_LZMA2;
    else
        return kUnsupportedMethodResult;
    // lzma_properties_decode turns the coder's property bytes into filter options, and bytes it
    // rejects make the header a data error.
    if (lzma_properties_decode(&filters[0], nullptr, coder.properties.data(), coder.properties.size()) != LZMA_OK)
        return kDataErrorResult;
    lzma_stream lzma = LZMA_STREAM_INIT;
    lzma_ret status = lzma_raw_decoder(&lzma, filters);
    // The options are freed right after the decoder is made, whether or not that succeeded; a
    // failure there is reported as out of memory.
    std::free(filters[0].options);
    if (status != LZMA_OK)
        return E_OUTOFMEMORY;
    out.resize(static_cast<std::size_t>(unpackedSize));
    lzma.next_in = packed.data();
    lzma.avail_in = packed.size();
    lzma.next_out = out.data();
    lzma.avail_out = out.size();
    while (lzma.avail_out > 0) {
        std::size_t const before = lzma.avail_out;
        // All the input is handed over at once, so LZMA_FINISH is asked for once none of it
        // remains.
        status = lzma_code(&lzma, lzma.avail_in ? LZMA_RUN : LZMA_FINISH);
        // The stream's end, an error, or no progress with all input given: done.
        if (status != LZMA_OK || (lzma.avail_in == 0 && lzma.avail_out == before))
            break;
    }
    UInt64 const produced = out.size() - lzma.avail_out;
    lzma_end(&lzma);
    // Only the exact unpack size counts; stopping short, from an early end or an error, is a data
    // error.
    return produced == unpackedSize ? S_OK : kDataErrorResult;
}

}

// Names are joined by single spaces in coder order. A coder whose id is not listed is written as
// its id bytes in upper-case hex, for example bytes 0x12 0xAB as 12AB.
std::wstring C7zFolder::MethodText() const
{
    std::wstring text;
    for (auto const& coder : coders) {
        const wchar_t* name = nullptr;
        if (IsCoder(coder, { 0x00 }))
            name = L"Copy";
        else if (IsCoder(coder, { 0x21 }))
            name = L"LZMA2";
        else if (IsCoder(coder, { 0x03, 0x01, 0x01 }))
            name = L"LZMA";
        else if (IsCoder(coder, { 0x03, 0x04, 0x01 }))
            name = L"PPMD";
        else if (IsCoder(coder, { 0x04, 0x02, 0x02 }))
            name = L"BZip2";
        else if (IsCoder(coder, { 0x04, 0x01, 0x08 }))
            name = L"Deflate";
        else if (IsCoder(coder, { 0x04, 0x01, 0x09 }))
            name = L"Deflate64";
        else if (IsCoder(coder, { 0x06, 0xF1, 0x07, 0x01 }))
            name = L"7zAES";
        else if (IsCoder(coder, { 0x03, 0x03, 0x01, 0x03 }))
            name = L"BCJ";
        else if (IsCoder(coder, { 0x03, 0x03, 0x01, 0x1B }))
            name = L"BCJ2";
        else if (IsCoder(coder, { 0x03 }))
            name = L"Delta";
        if (!text.empty())
            text += L' ';
        if (name) {
            text += name;
        } else {
            static const wchar_t kHex[] = L"0123456789ABCDEF";
            for (UInt8 byte : coder.id) {
                text += kHex[byte >> 4];
                text += kHex[byte & 15];
            }
        }
    }
    return text;
}

// A folder is encrypted when any of its coders is 7zAES, wherever that coder sits in the chain.
bool C7zFolder::IsEncrypted() const
{
    for (auto const& coder : coders) {
        if (IsCoder(coder, { 0x06, 0xF1, 0x07, 0x01 }))
            return true;
    }
    return false;
}

// Only the first coder is looked at. LZMA and PPMd properties are both read as bytes 1 to 4
// forming a little-endian 32-bit number.
std::optional<UInt64> C7zFolder::DictionarySize() const
{
    if (coders.empty())
        return std::nullopt;
    C7zCoder const& main = coders[0];
    auto const& p = main.properties;
    if ((IsCoder(main, { 0x03, 0x01, 0x01 }) && p.size() >= 5) || (IsCoder(main, { 0x03, 0x04, 0x01 }) && p.size() >= 5))
        return UInt64(p[1]) | (UInt64(p[2]) << 8) | (UInt64(p[3]) << 16) | (UInt64(p[4]) << 24);
    if (IsCoder(main, { 0x21 }) && p.size() >= 1 && p[0] <= 40) {
        // LZMA2 stores the dictionary as 2 or 3 times a power of two.
        if (p[0] == 40)
            return 0xFFFFFFFFull;
        // Example: p[0] = 0 gives 2 << 11 = 4 KiB, p[0] = 1 gives 3 << 11 = 6 KiB, and p[0] = 18
        // gives 2 << 20 = 2 MiB. 40 stands for the 32-bit maximum, and larger values give nothing.
        return UInt64(2 | (p[0] & 1)) << (p[0] / 2 + 11);
    }
    return std::nullopt;
}

std::optional<UInt32> C7zFolder::PpmdOrder() const
{
    // The PPMd order is the first property byte of a first coder that is PPMd.
    if (!coders.empty() && IsCoder(coders[0], { 0x03, 0x04, 0x01 }) && !coders[0].properties.empty())
        return coders[0].properties[0];
    return std::nullopt;
}

HRESULT Read7zHeaderInfo(ISeekReadStream* stream, C7zHeaderInfo& info)
{
    info = {};
    // The start header as read here: the signature, then at byte 8 the CRC of bytes 12 to 31, at
    // 12 the next header's offset, at 20 its size and at 28 its CRC, all little-endian.
    UInt8 start[32];
    RINOK(SeekTo(stream, 0));
    HRESULT const read = ReadExactly(stream, start, sizeof(start));
    // A file that is too short or lacks the signature is not a 7z archive, and this is reported
    // with S_FALSE rather than an error.
    if (read == S_FALSE || std::memcmp(start, k7zSignature, sizeof(k7zSignature)) != 0)
        return S_FALSE;
    RINOK(read);
    auto little = [&](std::size_t at, std::size_t bytes) {
        UInt64 value = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            value |= UInt64(start[at + i]) << (8 * i);
        return value;
    };
    if (UpdateCrc32(0, start + 12, 20) != little(8, 4))
        return kDataErrorResult;
    UInt64 const nextOffset = little(12, 8);
    UInt64 const nextSize = little(20, 8);
    if (nextSize == 0)
        return S_OK; // an empty archive
    // Limiting the offset to half the range keeps 32 + offset from overflowing in the seek below.
    if (nextSize > kMaxHeaderSize || nextOffset > (UINT64_MAX >> 1))
        return kDataErrorResult;
    std::vector<UInt8> header(static_cast<std::size_t>(nextSize));
    RINOK(SeekTo(stream, 32 + nextOffset));
    HRESULT const got = ReadExactly(stream, header.data(), header.size());
    if (got == S_FALSE)
        return kDataErrorResult;
    RINOK(got);
    if (UpdateCrc32(0, header.data(), header.size()) != little(28, 4))
        return kDataErrorResult;
    // Each round either parses a plain header and returns, or unpacks an encoded one and loops on
    // its bytes; after kMaxHeaderLevels encoded headers the archive is refused.
    for (int level = 0; level < kMaxHeaderLevels; ++level) {
        CByteReader r(header.data(), header.size());
        UInt64 id = 0;
        if (!r.Number(id))
            return kDataErrorResult;
        if (id == kHeader)
            return ReadHeader(r, info) ? S_OK : kDataErrorResult;
        if (id != kEncodedHeader)
            return kDataErrorResult;
        CStreamsInfo packing;
        if (!ReadStreamsInfo(r, packing))
            return kDataErrorResult;
        std::vector<UInt8> unpacked;
        RINOK(UnpackHeader(stream, packing, unpacked));
        header = std::move(unpacked);
    }
    return kDataErrorResult;
}
