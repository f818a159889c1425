// Loading the central directory of a zip archive.
#include "handlers/formats/zip/ZipArchive.h"

#include "handlers/formats/zip/ZipExtraField.h"

#include <algorithm>
#include <numeric>

using namespace Zip;

// Filled by FindEndRecord and read by ReadCentralDirectory; its values come from the Zip64 end
// record when one is found.
struct CZipArchive::CEndRecord {
    UInt64 position { 0 };       // of the end record (or of the Zip64 end record)
    UInt64 entries { 0 };
    UInt64 centralSize { 0 };
    UInt64 centralOffset { 0 };  // as stored
    UInt64 centralStart { 0 };   // where it really is
    std::string comment;
};

namespace {

// Progress is reported every this many central headers.
constexpr std::size_t kProgressStep = 4096;

}

HRESULT CZipArchive::FindEndRecord(CZipInput& input, CEndRecord& end)
{
    UInt64 const length = input.Length();
    if (length < kEndSize)
        return S_FALSE;
    // The tail covers the end record, the longest comment and the Zip64 locator before the record,
    // so one read serves the whole search.
    std::size_t const tailSize = static_cast<std::size_t>(std::min<UInt64>(length, kEndSize + kMaxComment + kZip64LocatorSize));
    UInt64 const tailStart = length - tailSize;
    std::vector<UInt8> tail(tailSize);
    std::size_t got = 0;
    RINOK(input.ReadAt(tailStart, tail.data(), tailSize, &got));
    if (got != tailSize)
        return E_FAIL;

    // Scans backward from the last offset where a whole record fits, so the record nearest the
    // file's end is tried first. p-- > 0 runs p down to 0 without wrapping.
    for (std::size_t p = tailSize - kEndSize + 1; p-- > 0;) {
        const UInt8* record = tail.data() + p;
        if (GetUInt32(record) != kEndSignature)
            continue;
        UInt64 const position = tailStart + p;
        UInt16 const disk = GetUInt16(record + 4);
        UInt16 const centralDisk = GetUInt16(record + 6);
        UInt16 const entries = GetUInt16(record + 10);
        UInt32 const centralSize = GetUInt32(record + 12);
        UInt32 const centralOffset = GetUInt32(record + 16);
        UInt16 const commentLength = GetUInt16(record + 20);
        // A candidate whose declared comment would run past the file's end is skipped; bytes after
        // the comment are allowed.
        if (position + kEndSize + commentLength > length)
            continue;

        CEndRecord candidate;
        candidate.position = position;
        candidate.entries = entries;
        candidate.centralSize = centralSize;
        candidate.centralOffset = centralOffset;
        bool zip64 = false;
        if (p >= kZip64LocatorSize && GetUInt32(record - kZip64LocatorSize) == kZip64LocatorSignature) {
            UInt64 const storedZip64End = GetUInt64(record - kZip64LocatorSize + 8);
            // The Zip64 end record sits right before the locator; its stored offset
            // may be off by a prefix added after the archive was written.
            UInt64 const expected = position >= kZip64LocatorSize + kZip64EndSize ? position - kZip64LocatorSize - kZip64EndSize : 0;
            // The stored offset is tried before the one the layout implies, and each must lie
            // wholly before the end record.
            for (UInt64 where : { storedZip64End, expected }) {
                UInt8 zip64End[kZip64EndSize];
                if (where + kZip64EndSize > position)
                    continue;
                std::size_t read = 0;
                RINOK(input.ReadAt(where, zip64End, kZip64EndSize, &read));
                if (read != kZip64EndSize || GetUInt32(zip64End) != kZip64EndSignature)
                    continue;
                // A Zip64 record with a nonzero disk number rejects the archive at once, without
                // trying other candidates.
                if (GetUInt32(zip64End + 16) != 0 || GetUInt32(zip64End + 20) != 0)
                    return S_FALSE; // split archives are not supported
                candidate.position = where;
                candidate.entries = GetUInt64(zip64End + 32);
                candidate.centralSize = GetUInt64(zip64End + 40);
                candidate.centralOffset = GetUInt64(zip64End + 48);
                zip64 = true;
                break;
            }
        }
        if (!zip64 && (disk != 0 || centralDisk != 0))
            return S_FALSE; // split archives are not supported
        // The directory is taken to end where the end record, or the Zip64 end record, begins. A
        // stored offset of 1000, a size of 200 and a record at 1700 give a start of 1500 and a
        // 500-byte prefix. A start below the stored offset is a false match.
        if (candidate.centralSize > candidate.position)
            continue;
        UInt64 const centralStart = candidate.position - candidate.centralSize;
        if (centralStart < candidate.centralOffset)
            continue;
        // Every central header takes at least kCentralHeaderSize bytes: a count
        // the directory cannot hold is a lie.
        if (candidate.entries > candidate.centralSize / kCentralHeaderSize)
            continue;
        // The signature check skips a false match; an empty archive has no header to check.
        if (candidate.entries > 0) {
            UInt8 signature[4];
            std::size_t read = 0;
            RINOK(input.ReadAt(centralStart, signature, 4, &read));
            if (read != 4 || GetUInt32(signature) != kCentralHeaderSignature)
                continue;
        }
        candidate.centralStart = centralStart;
        // The comment lies within the tail, since the tail ends at the file's end and the comment
        // was checked against it.
        std::size_t const commentOffset = p + kEndSize;
        candidate.comment.assign(reinterpret_cast<const char*>(tail.data() + commentOffset), commentLength);
        end = std::move(candidate);
        return S_OK;
    }
    return S_FALSE;
}

// Each local offset is moved by shift, the prefix found in FindEndRecord, so that offsets become
// positions in this file.
HRESULT CZipArchive::ReadCentralDirectory(CZipInput& input, CEndRecord const& end, IOpenProgress* progress)
{
    UInt64 const shift = end.centralStart - end.centralOffset;
    UInt64 const centralEnd = end.centralStart + end.centralSize;
    if (progress) {
        UInt64 const files = end.entries;
        RINOK(progress->SetTotal(&files, nullptr));
    }
    input.Seek(end.centralStart);
    std::vector<CZipItem> items;
    // The count was bounded by the directory size, so this reservation stays within what the file
    // can hold.
    items.reserve(static_cast<std::size_t>(end.entries));
    // A short read, a missing signature or too little room ends the walk without failing; the
    // count check after the loop decides.
    while (input.Position() + kCentralHeaderSize <= centralEnd) {
        UInt8 header[kCentralHeaderSize];
        HRESULT const read = input.ReadExactly(header, kCentralHeaderSize);
        if (read == S_FALSE)
            break;
        RINOK(read);
        if (GetUInt32(header) != kCentralHeaderSignature)
            break;
        CZipItem item;
        item.versionMadeBy = GetUInt16(header + 4);
        item.versionNeeded = GetUInt16(header + 6);
        item.flags = GetUInt16(header + 8);
        item.method = GetUInt16(header + 10);
        item.dosTime = (UInt32(GetUInt16(header + 14)) << 16) | GetUInt16(header + 12);
        item.crc = GetUInt32(header + 16);
        UInt32 const rawPack = GetUInt32(header + 20);
        UInt32 const rawUnpack = GetUInt32(header + 24);
        UInt16 const nameLength = GetUInt16(header + 28);
        UInt16 const extraLength = GetUInt16(header + 30);
        UInt16 const commentLength = GetUInt16(header + 32);
        item.internalAttributes = GetUInt16(header + 36);
        item.externalAttributes = GetUInt32(header + 38);
        UInt32 const rawOffset = GetUInt32(header + 42);
        if (input.Position() + nameLength + extraLength + commentLength > centralEnd)
            return S_FALSE;
        item.name.resize(nameLength);
        item.extra.resize(extraLength);
        item.comment.resize(commentLength);
        if (input.ReadExactly(item.name.data(), nameLength) != S_OK || input.ReadExactly(item.extra.data(), extraLength) != S_OK
            || input.ReadExactly(item.comment.data(), commentLength) != S_OK)
            return S_FALSE;
        item.packSize = rawPack;
        item.unpackSize = rawUnpack;
        item.localOffset = rawOffset;
        if (!ApplyZip64(item.extra, rawUnpack, rawPack, rawOffset, item))
            return S_FALSE;
        // Compared before shifting, as both values are in the writer's offsets: an item cannot
        // start after the directory.
        if (item.localOffset > end.centralOffset)
            return S_FALSE;
        item.localOffset += shift;
        if (item.method == kMethodAes)
            item.aes = ReadAesField(item.extra);
        items.push_back(std::move(item));
        // Progress goes out every kProgressStep headers, and an error from the callback, such as
        // E_ABORT, stops loading.
        if (progress && items.size() % kProgressStep == 0) {
            UInt64 const files = items.size();
            RINOK(progress->SetCompleted(&files, nullptr));
        }
    }
    // Writers that do not know Zip64 let the 16-bit count wrap around; the
    // directory itself is the authority as long as the low bits agree.
    if (items.size() != end.entries && (items.size() & 0xFFFF) != (end.entries & 0xFFFF))
        return S_FALSE;
    // Members change only after every check has passed. For example, 70000 headers with a stored
    // count of 4464 (70000 - 65536) are accepted.
    m_items = std::move(items);
    m_centralStart = end.centralStart;
    return S_OK;
}

// Items are visited in offset order while reached holds the farthest end so far. An item is
// flagged when it starts before that end, runs past the directory, or its end overflows. An item
// spanning 0 to 130 flags a next one at 100, and one of two items at the same offset is flagged.
// The local extra field is not counted, so each span is a lower bound.
void CZipArchive::MarkOverlaps()
{
    std::vector<std::size_t> order(m_items.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return m_items[a].localOffset < m_items[b].localOffset;
    });
    // Each item occupies at least its fixed header, its name and its data. An
    // item that starts inside the space of an earlier one shares bytes with it,
    // which only crafted archives do (overlapping entries multiply a small
    // compressed kernel into a huge output).
    UInt64 reached = m_startOffset;
    bool first = true;
    for (std::size_t index : order) {
        CZipItem& item = m_items[index];
        UInt64 const itemEnd = item.localOffset + kLocalHeaderSize + item.name.size() + item.packSize;
        if ((!first && item.localOffset < reached) || itemEnd > m_centralStart || itemEnd < item.localOffset)
            item.overlapping = true;
        // The max keeps a long earlier item in force past the shorter ones after it.
        reached = std::max(reached, itemEnd);
        first = false;
    }
}

// Clears earlier results first, so a failed load leaves no items or comment.
HRESULT CZipArchive::Load(CZipInput& input, UInt64 maxStartOffset, IOpenProgress* progress)
{
    m_items.clear();
    m_comment.clear();
    CEndRecord end;
    HRESULT result = FindEndRecord(input, end);
    if (result != S_OK)
        return result;
    result = ReadCentralDirectory(input, end, progress);
    if (result != S_OK)
        return result;
    // Starting from the directory offset makes an empty archive's start the directory itself.
    m_startOffset = m_centralStart;
    for (CZipItem const& item : m_items)
        m_startOffset = std::min(m_startOffset, item.localOffset);
    if (m_startOffset > maxStartOffset) {
        m_items.clear();
        return S_FALSE;
    }
    if (!m_items.empty()) {
        UInt8 signature[4];
        std::size_t got = 0;
        // The first item must begin with a local header signature; otherwise the offsets are wrong
        // and the archive is rejected.
        RINOK(input.ReadAt(m_startOffset, signature, 4, &got));
        if (got != 4 || GetUInt32(signature) != kLocalHeaderSignature) {
            m_items.clear();
            return S_FALSE;
        }
    }
    m_comment = std::move(end.comment);
    // Runs last, as it needs both m_startOffset and m_centralStart.
    MarkOverlaps();
    return S_OK;
}
