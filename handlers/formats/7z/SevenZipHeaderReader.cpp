// The 7z header parser.
#include "handlers/formats/7z/SevenZipHeaderReader.h"

#include "handlers/kit/Crc32.h"
#include "handlers/kit/ItemErrors.h"

#include <algorithm>
#include <cstring>

namespace SevenZip {

namespace {

// A header that does not parse; caught at the parser's entry points.
struct CMalformed {
};

// Every structural rule of the parser goes through here; the thrown CMalformed unwinds to
// ParseHeader, which turns it into kDataErrorResult, so no reader function returns an error code
// of its own.
void Check(bool condition)
{
    if (!condition)
        throw CMalformed {};
}

// Assembles `count` bytes least significant first; for example, the bytes 0x34 0x12 with a count
// of 2 give 0x1234.
UInt64 Little(const UInt8* bytes, int count)
{
    UInt64 value = 0;
    for (int i = 0; i < count; ++i)
        value |= UInt64(bytes[i]) << (8 * i);
    return value;
}

// Cursor over one span of header bytes; reads advance m_position and fail through Check instead of
// running past the end.
class CReader {
public:
    explicit CReader(std::span<const UInt8> data) : m_data(data) {}

    std::size_t Left() const { return m_data.size() - m_position; }
    // Every other read that consumes bytes one at a time ends up here, so its bound check is what
    // stops a truncated header.
    UInt8 Byte()
    {
        Check(m_position < m_data.size());
        return m_data[m_position++];
    }
    // The variable-length number: the leading one bits of the first byte say
    // how many more little-endian bytes follow; the first byte's remaining
    // bits are the top of the value.
    UInt64 Number()
    {
        // Worked example: a first byte of 0x05 returns 5 at once. For 0x81 0x23, bit 7 is set, so
        // 0x23 is read as the low byte. Bit 6 is clear, so the first byte's remaining bits (0x81 &
        // 0x3F = 1) become bits 8 and up, giving 0x123.
        UInt8 const first = Byte();
        UInt64 value = 0;
        UInt8 mask = 0x80;
        for (int i = 0; i < 8; ++i, mask >>= 1) {
            if ((first & mask) == 0)
                return value | (UInt64(first & (mask - 1)) << (8 * i));
            value |= UInt64(Byte()) << (8 * i);
        }
        // Reached only when all eight high bits are set (first byte 0xFF); the eight following
        // bytes then hold the whole value and the first byte adds nothing.
        return value;
    }
    // A count of things that each take at least `bytesEach` header bytes.
    UInt64 Count(std::size_t bytesEach = 1)
    {
        UInt64 const value = Number();
        // Dividing the remaining bytes keeps a forged count from sizing a vector beyond what the
        // header could hold. For example, Count(2) with 10 bytes left accepts at most 5.
        Check(value <= Left() / bytesEach);
        return value;
    }
    UInt32 UInt32Le()
    {
        Check(Left() >= 4);
        auto const value = static_cast<UInt32>(Little(m_data.data() + m_position, 4));
        m_position += 4;
        return value;
    }
    UInt64 UInt64Le()
    {
        Check(Left() >= 8);
        UInt64 const value = Little(m_data.data() + m_position, 8);
        m_position += 8;
        return value;
    }
    std::span<const UInt8> Take(UInt64 count)
    {
        Check(count <= Left());
        // The span views the same buffer and is not a copy, so sub-readers built from it must not
        // outlive the bytes passed to ParseHeader.
        auto const part = m_data.subspan(m_position, static_cast<std::size_t>(count));
        m_position += static_cast<std::size_t>(count);
        return part;
    }
    // `count` bits, most significant first.
    std::vector<bool> Bits(UInt64 count)
    {
        // Rounds up to whole bytes; for example, 9 bits need 2 bytes, and the unused low bits of
        // the last byte are ignored.
        Check((count + 7) / 8 <= Left());
        std::vector<bool> bits(static_cast<std::size_t>(count));
        UInt8 byte = 0;
        for (std::size_t i = 0; i < bits.size(); ++i) {
            if (i % 8 == 0)
                byte = Byte();
            // Bit i of a byte is taken from the top down; for example, 0xA0 read as three bits
            // gives true, false, true.
            bits[i] = (byte & (0x80 >> (i % 8))) != 0;
        }
        return bits;
    }
    // An "all defined" byte or a bit vector of which are defined.
    std::vector<bool> Defined(UInt64 count)
    {
        // Callers pass counts already bounded by the header's size.
        if (Byte() != 0)
            return std::vector<bool>(static_cast<std::size_t>(count), true);
        // A zero flag byte means a packed bit vector follows, one bit per item.
        return Bits(count);
    }
    std::vector<std::optional<UInt32>> Digests(UInt64 count)
    {
        // Only defined entries consume four bytes each; an undefined one stays nullopt and takes
        // no space.
        std::vector<bool> const defined = Defined(count);
        std::vector<std::optional<UInt32>> digests(defined.size());
        for (std::size_t i = 0; i < defined.size(); ++i) {
            if (defined[i])
                digests[i] = UInt32Le();
        }
        return digests;
    }
    // Used where the format allows exactly one property id, so any other id is treated as
    // malformed.
    void Expect(UInt64 id) { Check(Number() == id); }

private:
    std::span<const UInt8> m_data;
    std::size_t m_position { 0 };
};

void ReadPackInfo(CReader& r, CStreamsInfo& info)
{
    // The pack position is kept as read; this function does not check it against the archive size.
    info.packPosition = r.Number();
    // Count() keeps the number of pack streams within the bytes left, so the resize below stays
    // bounded.
    UInt64 const count = r.Count();
    for (;;) {
        UInt64 const id = r.Number();
        if (id == kEnd)
            break;
        if (id == kSize) {
            info.packSizes.resize(static_cast<std::size_t>(count));
            for (auto& size : info.packSizes)
                size = r.Number();
        } else if (id == kCrc) {
            info.packCrcs = r.Digests(count);
        } else {
            Check(false);
        }
    }
    // Sizes are required; a record without a kSize list leaves packSizes empty and fails here
    // unless the count is zero.
    Check(info.packSizes.size() == count);
    // Missing CRCs become nullopt entries, so packCrcs always lines up with packSizes.
    info.packCrcs.resize(static_cast<std::size_t>(count));
}

void ReadFolder(CReader& r, CFolder& folder)
{
    UInt64 const coderCount = r.Count();
    Check(coderCount >= 1 && coderCount <= kMaxCodersPerFolder);
    folder.coders.resize(static_cast<std::size_t>(coderCount));
    for (auto& coder : folder.coders) {
        UInt8 const flags = r.Byte();
        // Bit 6 is reserved; bit 7 announced alternative methods, which no
        // writer ever used.
        Check((flags & 0xC0) == 0);
        // The low four bits give the length of the method id, which is read big-endian; for
        // example, the bytes 03 01 01 give method 0x030101.
        std::size_t const idSize = flags & 0x0F;
        Check(idSize <= 8);
        coder.method = 0;
        for (UInt8 byte : r.Take(idSize))
            coder.method = (coder.method << 8) | byte;
        // Only coders with flag 0x10 state their stream counts; otherwise the CCoder defaults
        // stand.
        if (flags & 0x10) {
            UInt64 const in = r.Number();
            UInt64 const out = r.Number();
            Check(in >= 1 && in <= kMaxStreamsPerCoder && out >= 1 && out <= kMaxStreamsPerCoder);
            coder.inStreams = static_cast<UInt32>(in);
            coder.outStreams = static_cast<UInt32>(out);
        }
        if (flags & 0x20) {
            UInt64 const size = r.Number();
            Check(size <= kMaxPropertiesSize);
            auto const bytes = r.Take(size);
            coder.properties.assign(bytes.begin(), bytes.end());
        }
    }
    UInt32 const inTotal = folder.InStreamCount();
    UInt32 const outTotal = folder.OutStreamCount();
    // One bind pair is read for each out stream but the main one; every bound in stream and out
    // stream may be used once only.
    folder.bindPairs.resize(outTotal - 1);
    std::vector<bool> inBound(inTotal, false);
    std::vector<bool> outBound(outTotal, false);
    for (auto& pair : folder.bindPairs) {
        UInt64 const in = r.Number();
        UInt64 const out = r.Number();
        Check(in < inTotal && out < outTotal && !inBound[in] && !outBound[out]);
        inBound[in] = outBound[out] = true;
        pair = { static_cast<UInt32>(in), static_cast<UInt32>(out) };
    }
    // The in streams that are not bound are the folder's packed inputs, read from pack streams.
    // For example, LZMA followed by BCJ has 2 in streams and 1 bind pair, which leaves one packed
    // stream.
    Check(inTotal >= folder.bindPairs.size());
    std::size_t const packed = inTotal - folder.bindPairs.size();
    Check(packed >= 1);
    // With a single packed stream its index is not stored; it is the first in stream that no bind
    // pair uses.
    if (packed == 1) {
        for (UInt32 i = 0; i < inTotal; ++i) {
            if (!inBound[i]) {
                folder.packedStreams.push_back(i);
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i < packed; ++i) {
            UInt64 const in = r.Number();
            // Explicitly listed packed streams must also be unbound and not repeated, so that each
            // in stream has exactly one source.
            Check(in < inTotal && !inBound[in]);
            inBound[in] = true;
            folder.packedStreams.push_back(static_cast<UInt32>(in));
        }
    }
    Check(folder.packedStreams.size() == packed);
    // Every out stream but one is bound; following the bindings from the
    // main one must reach every coder once (no cycles, no coder left over).
    std::vector<bool> visited(folder.coders.size(), false);
    std::vector<std::size_t> pending { 0 };
    UInt32 const main = folder.MainOutStream();
    std::size_t mainCoder = 0;
    // Coders own consecutive out streams; the owner of stream `main` is the last coder whose first
    // out stream is not past it.
    while (mainCoder + 1 < folder.coders.size() && folder.CoderFirstOutStream(mainCoder + 1) <= main)
        ++mainCoder;
    // Replaces the placeholder 0 with the coder that produces the folder's output.
    pending[0] = mainCoder;
    std::size_t reached = 0;
    while (!pending.empty()) {
        std::size_t const coder = pending.back();
        pending.pop_back();
        // Reaching a coder twice means a cycle or a coder that feeds two inputs; either case
        // rejects the folder.
        Check(!visited[coder]);
        visited[coder] = true;
        ++reached;
        UInt32 const first = folder.CoderFirstInStream(coder);
        for (UInt32 in = first; in < first + folder.coders[coder].inStreams; ++in) {
            for (auto const& pair : folder.bindPairs) {
                if (pair.inIndex != in)
                    continue;
                std::size_t source = 0;
                // This uses the same ownership search as for the main coder, applied to the out
                // stream bound into this input.
                while (source + 1 < folder.coders.size() && folder.CoderFirstOutStream(source + 1) <= pair.outIndex)
                    ++source;
                pending.push_back(source);
            }
        }
    }
    // A coder that is never reached would not contribute to the output, so the folder is rejected.
    Check(reached == folder.coders.size());
}

void ReadUnpackInfo(CReader& r, CStreamsInfo& info)
{
    r.Expect(kFolder);
    // A folder needs at least two bytes, its coder count and one coder flag byte, so the count is
    // bounded by half the bytes left.
    UInt64 const count = r.Count(2);
    Check(r.Byte() == 0); // folders kept in an additional stream: never written by anyone
    info.folders.resize(static_cast<std::size_t>(count));
    for (auto& folder : info.folders)
        ReadFolder(r, folder);
    r.Expect(kCodersUnpackSize);
    for (auto& folder : info.folders) {
        // One unpack size is stored per out stream, for all folders in turn, after every folder's
        // coders.
        folder.unpackSizes.resize(folder.OutStreamCount());
        for (auto& size : folder.unpackSizes)
            size = r.Number();
    }
    for (;;) {
        UInt64 const id = r.Number();
        if (id == kEnd)
            return;
        if (id == kCrc) {
            // Digests(count) returns exactly one entry per folder, so the index stays within
            // info.folders.
            auto const digests = r.Digests(count);
            for (std::size_t i = 0; i < digests.size(); ++i)
                info.folders[i].crc = digests[i];
        } else {
            Check(false);
        }
    }
}

void ReadSubStreamsInfo(CReader& r, CStreamsInfo& info)
{
    // Each folder defaults to one stream; kNumUnpackStream may change that, including to 0 for
    // folders that hold no file data.
    info.subStreamCounts.assign(info.folders.size(), 1);
    UInt64 id = r.Number();
    if (id == kNumUnpackStream) {
        for (auto& count : info.subStreamCounts)
            count = r.Number();
        id = r.Number();
    }
    // Sizes of all but the last stream of each folder; each takes a byte at least.
    UInt64 listed = 0;
    for (UInt64 count : info.subStreamCounts) {
        if (count > 1) {
            // This is checked before any size is read. A folder with k streams lists k - 1 sizes
            // of at least one byte each, so forged counts cannot make the size vector grow past
            // the header.
            Check(id == kSize && count - 1 <= r.Left() - listed);
            listed += count - 1;
        }
    }
    info.subStreamSizes.clear();
    for (std::size_t i = 0; i < info.folders.size(); ++i) {
        UInt64 const count = info.subStreamCounts[i];
        // Folders with zero streams add no entry, so subStreamSizes holds one entry per stream and
        // none per empty folder.
        if (count == 0)
            continue;
        UInt64 const folderSize = info.folders[i].UnpackSize();
        UInt64 sum = 0;
        for (UInt64 k = 1; k < count; ++k) {
            UInt64 const size = r.Number();
            // Comparing against the remainder avoids underflow. For example, a folder of 100 bytes
            // with 3 streams listed as 30 and 50 gets a last stream of 20, and a listed 120 is
            // rejected.
            Check(size <= folderSize - sum);
            sum += size;
            info.subStreamSizes.push_back(size);
        }
        info.subStreamSizes.push_back(folderSize - sum);
    }
    if (id == kSize)
        id = r.Number();

    // CRCs of the streams whose folder CRC does not already cover them.
    UInt64 unknown = 0;
    for (std::size_t i = 0; i < info.folders.size(); ++i) {
        UInt64 const count = info.subStreamCounts[i];
        // A folder with a single stream and its own CRC already covers that stream; every other
        // stream needs a CRC of its own in the list below.
        if (!(count == 1 && info.folders[i].crc))
            unknown += count;
    }
    info.subStreamCrcs.assign(info.subStreamSizes.size(), std::nullopt);
    std::size_t stream = 0;
    for (std::size_t i = 0; i < info.folders.size(); ++i) {
        // Inherited folder CRCs are placed at the index of the folder's first stream; `stream`
        // moves on by the folder's stream count, including 0.
        if (info.subStreamCounts[i] == 1 && info.folders[i].crc)
            info.subStreamCrcs[stream] = info.folders[i].crc;
        stream += static_cast<std::size_t>(info.subStreamCounts[i]);
    }
    for (; id != kEnd; id = r.Number()) {
        Check(id == kCrc);
        // The digest list holds only the `unknown` streams, in folder order, skipping the ones
        // that were covered above.
        auto const digests = r.Digests(unknown);
        std::size_t next = 0;
        stream = 0;
        for (std::size_t i = 0; i < info.folders.size(); ++i) {
            UInt64 const count = info.subStreamCounts[i];
            if (count == 1 && info.folders[i].crc) {
                ++stream;
                continue;
            }
            for (UInt64 k = 0; k < count; ++k)
                info.subStreamCrcs[stream++] = digests[next++];
        }
    }
}

void ReadStreamsInfo(CReader& r, CStreamsInfo& info)
{
    UInt64 id = r.Number();
    // The sections are optional but must come in this order; an id out of order falls through and
    // fails the final kEnd check.
    if (id == kPackInfo) {
        ReadPackInfo(r, info);
        id = r.Number();
    }
    if (id == kUnpackInfo) {
        ReadUnpackInfo(r, info);
        id = r.Number();
    }
    if (id == kSubStreamsInfo) {
        ReadSubStreamsInfo(r, info);
        id = r.Number();
    } else {
        // Without it each folder holds one stream, covered by the folder's CRC.
        info.subStreamCounts.assign(info.folders.size(), 1);
        // Sizes and CRCs are appended, so this relies on info arriving without sub-streams already
        // filled.
        for (auto const& folder : info.folders) {
            info.subStreamSizes.push_back(folder.UnpackSize());
            info.subStreamCrcs.push_back(folder.crc);
        }
    }
    Check(id == kEnd);
}

// A property of every file (or of a subset) kept as defined flags and values.
template<typename Value, typename ReadValue>
void ReadOptionalValues(CReader& r, std::size_t count, ReadValue read, std::vector<std::optional<Value>>& out)
{
    // `count` reaches here already bounded by the file count, which Count(2) limits.
    std::vector<bool> const defined = r.Defined(count);
    Check(r.Byte() == 0); // values kept in an additional stream: never written by anyone
    out.assign(count, std::nullopt);
    for (std::size_t i = 0; i < count; ++i) {
        // The read callback takes its value from the same sub-reader, so an undefined entry
        // consumes no bytes.
        if (defined[i])
            out[i] = read();
    }
}

void ReadFilesInfo(CReader& r, CDatabase& database)
{
    // A file needs at least its name's terminating zero.
    std::size_t const count = static_cast<std::size_t>(r.Count(2));
    // When kEmptyStream is absent, every file is taken to have a stream.
    std::vector<bool> emptyStream(count, false);
    std::vector<bool> emptyFile;
    std::vector<bool> anti;
    std::vector<std::wstring> names;
    std::vector<std::optional<UInt64>> times[3];
    std::vector<std::optional<UInt32>> attributes;
    std::size_t emptyCount = 0;
    for (;;) {
        UInt64 const type = r.Number();
        if (type == kEnd)
            break;
        UInt64 const size = r.Number();
        // Each property is parsed from its own slice of exactly `size` bytes. Unknown properties
        // are then skipped whole, and a short property fails in its slice instead of reading into
        // the next one.
        CReader p(r.Take(size));
        switch (type) {
        case kEmptyStream:
            emptyStream = p.Bits(count);
            emptyCount = static_cast<std::size_t>(std::count(emptyStream.begin(), emptyStream.end(), true));
            // The flags for empty files and anti items cover only the files without a stream, and
            // a new kEmptyStream resets both to false.
            emptyFile.assign(emptyCount, false);
            anti.assign(emptyCount, false);
            break;
        case kEmptyFile:
            // This uses the current emptyCount; it counts empty-stream files only if kEmptyStream
            // came first, and is 0 otherwise.
            emptyFile = p.Bits(emptyCount);
            break;
        case kAnti:
            anti = p.Bits(emptyCount);
            break;
        case kName: {
            Check(p.Byte() == 0); // names kept in an additional stream: never written by anyone
            names.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                std::wstring name;
                for (;;) {
                    Check(p.Left() >= 2);
                    // Names are zero-terminated runs of two-byte units, one name per file in file
                    // order.
                    auto const unit = static_cast<UInt32>(p.Byte() | (p.Byte() << 8));
                    if (unit == 0)
                        break;
                    // Surrogate pairs become one character; a lone surrogate stays as it is.
                    if (unit >= 0xD800 && unit < 0xDC00 && p.Left() >= 2) {
                        // Reading through a copy lets the parser keep p unchanged when the next
                        // unit is not a low surrogate.
                        CReader peek = p;
                        auto const low = static_cast<UInt32>(peek.Byte() | (peek.Byte() << 8));
                        if (low >= 0xDC00 && low < 0xE000) {
                            p = peek;
                            // Worked example: the pair 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10)
                            // + 0x200 = 0x1F600.
                            name.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                            continue;
                        }
                    }
                    name.push_back(static_cast<wchar_t>(unit));
                }
                names.push_back(std::move(name));
            }
            break;
        }
        case kCreationTime:
        case kAccessTime:
        case kWriteTime:
            // times[0], times[1] and times[2] receive the creation, access and write times, as the
            // assignments below read them.
            ReadOptionalValues<UInt64>(p, count, [&] { return p.UInt64Le(); }, times[type - kCreationTime]);
            break;
        case kWinAttributes:
            ReadOptionalValues<UInt32>(p, count, [&] { return p.UInt32Le(); }, attributes);
            break;
        default:
            break; // comments, start positions, padding and what later writers add
        }
    }
    // A name for every file is required, so an archive without a kName property fails here.
    Check(names.size() == count);
    database.files.resize(count);
    std::size_t emptyIndex = 0;
    for (std::size_t i = 0; i < count; ++i) {
        CFileItem& file = database.files[i];
        file.name = std::move(names[i]);
        file.hasStream = !emptyStream[i];
        if (!file.hasStream) {
            // The empty-file and anti flags are indexed by position among the empty-stream files,
            // not among all files; an empty-stream file not marked as an empty file is a folder.
            file.isFolder = !emptyFile[emptyIndex];
            file.isAnti = anti[emptyIndex];
            ++emptyIndex;
        }
        // Times and attributes are only set when their property appeared, so each file field
        // otherwise keeps its default.
        if (!times[0].empty())
            file.creationTime = times[0][i];
        if (!times[1].empty())
            file.accessTime = times[1][i];
        if (!times[2].empty())
            file.writeTime = times[2][i];
        if (!attributes.empty())
            file.attributes = attributes[i];
    }
}

void ReadHeaderRecord(CReader& r, CDatabase& database)
{
    UInt64 id = r.Number();
    if (id == kArchiveProperties) {
        // Archive properties are skipped: each id other than kEnd is followed by a byte count and
        // that many bytes.
        while (r.Number() != kEnd)
            r.Take(r.Number());
        id = r.Number();
    }
    if (id == kAdditionalStreamsInfo) {
        CStreamsInfo ignored;
        // Additional streams are parsed so that their bytes are consumed and checked, then thrown
        // away.
        ReadStreamsInfo(r, ignored);
        id = r.Number();
    }
    if (id == kMainStreamsInfo) {
        ReadStreamsInfo(r, database.streams);
        id = r.Number();
    }
    if (id == kFilesInfo) {
        ReadFilesInfo(r, database);
        id = r.Number();
    }
    Check(id == kEnd);
    // Streams in file order: each file with a stream takes the next one.
    std::size_t stream = 0;
    for (auto& file : database.files) {
        if (!file.hasStream)
            continue;
        // The files with streams and the listed streams must match one to one; extra streams on
        // either side fail here or in the check below.
        Check(stream < database.streams.subStreamSizes.size());
        file.size = database.streams.subStreamSizes[stream];
        file.crc = database.streams.subStreamCrcs[stream];
        ++stream;
    }
    Check(stream == database.streams.subStreamSizes.size());
}

}

HRESULT ParseStartHeader(std::span<const UInt8, kStartHeaderSize> bytes, CStartHeader& start)
{
    if (std::memcmp(bytes.data(), kSignature, sizeof(kSignature)) != 0)
        return S_FALSE;
    // The byte after the six-byte signature is the major version; a different major version is
    // reported as unsupported, not as damage.
    if (bytes[6] != kMajorVersion)
        return kUnsupportedMethodResult;
    // The CRC at bytes 8 to 11 covers the 20 bytes from 12 to 31: the next header's offset, size
    // and CRC.
    if (UpdateCrc32(0, bytes.data() + 12, 20) != Little(bytes.data() + 8, 4))
        return kDataErrorResult;
    start.nextHeaderOffset = Little(bytes.data() + 12, 8);
    start.nextHeaderSize = Little(bytes.data() + 20, 8);
    start.nextHeaderCrc = static_cast<UInt32>(Little(bytes.data() + 28, 4));
    return S_OK;
}

HRESULT ParseHeader(std::span<const UInt8> bytes, EHeaderKind& kind, CDatabase& database, CStreamsInfo& packedHeader)
{
    try {
        CReader r(bytes);
        // The first id tells a plain header from one whose header is packed as a stream of its
        // own.
        UInt64 const id = r.Number();
        if (id == kHeader) {
            kind = EHeaderKind::Plain;
            // Only the output that matches `kind` is reset and filled; the other argument is left
            // as it was.
            database = {};
            ReadHeaderRecord(r, database);
            return S_OK;
        }
        Check(id == kEncodedHeader);
        kind = EHeaderKind::Encoded;
        packedHeader = {};
        // For an encoded header only the streams record is read, which describes where the packed
        // header is and how it is coded; it must name at least one folder.
        ReadStreamsInfo(r, packedHeader);
        Check(!packedHeader.folders.empty());
        return S_OK;
    } catch (CMalformed const&) {
        return kDataErrorResult;
    }
}

}
