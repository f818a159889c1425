// Walking the headers of a tar archive.
#include "handlers/formats/tar/TarReader.h"

#include "handlers/formats/tar/TarHeader.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/StreamUtils.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>

// The extended header state that applies to the next member.
struct CTarPendingHeaders {
    std::map<std::string, std::string> global; // 'g' records last for the whole archive
    std::vector<std::pair<std::string, std::string>> local;
    std::optional<std::string> longName;
    std::optional<std::string> longLink;
    UInt64 firstOffset { 0 };
    bool active { false };

    void ClearLocal()
    {
        local.clear();
        longName.reset();
        longLink.reset();
        active = false;
    }
};

namespace {

// Largest pax extended header read; real ones hold a few names and times.
constexpr UInt64 kMaxPaxHeaderSize = 1 << 20;
// Largest GNU long name or link target; far beyond any file system's path limit.
constexpr UInt64 kMaxLongNameSize = 1 << 16;
// Most stretches kept for one sparse file (16 bytes each): plenty for real files,
// a bound for a hostile map.
constexpr std::size_t kMaxSparseEntries = 1 << 20;
// Longest pax 1.0 sparse map text read from the start of the data.
constexpr UInt64 kMaxSparseMapText = 24 * UInt64(kMaxSparseEntries) + 64;
// Largest data size accepted for a member; larger sizes are damage (and would
// make the position of the next header wrap around).
constexpr UInt64 kMaxMemberSize = UInt64(INT64_MAX) - 2 * 512;
// Progress is reported every so many members.
constexpr std::size_t kProgressStep = 256;

using PaxRecords = std::vector<std::pair<std::string, std::string>>;

// Parses "length key=value\n" records; false when a record is malformed or
// runs past the end of the data (the header is damaged). Zero bytes after the
// last record are padding.
bool ParsePaxRecords(std::string const& text, PaxRecords& records)
{
    std::size_t position = 0;
    while (position < text.size() && text[position] != '\0') {
        std::size_t length = 0;
        auto [end, error] = std::from_chars(text.data() + position, text.data() + text.size(), length);
        if (error != std::errc() || length == 0 || length > text.size() - position)
            return false;
        std::size_t const space = static_cast<std::size_t>(end - text.data());
        std::size_t const recordEnd = position + length;
        if (space >= recordEnd || text[space] != ' ' || text[recordEnd - 1] != '\n')
            return false;
        std::string_view const body(text.data() + space + 1, recordEnd - 1 - (space + 1));
        std::size_t const equals = body.find('=');
        if (equals == std::string_view::npos)
            return false;
        records.emplace_back(std::string(body.substr(0, equals)), std::string(body.substr(equals + 1)));
        position = recordEnd;
    }
    return true;
}

std::optional<UInt64> ParseDecimal(std::string_view text)
{
    UInt64 value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// A pax time: optional '-', seconds, optional '.' and up to nine fraction digits
// (more are cut off).
std::optional<CUnixTime> ParsePaxTime(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::size_t const dot = text.find('.');
    auto seconds = ParseDecimal(text.substr(0, dot));
    if (!seconds || *seconds > UInt64(INT64_MAX / 2))
        return std::nullopt;
    UInt32 nanoseconds = 0;
    if (dot != std::string_view::npos) {
        std::string_view fraction = text.substr(dot + 1);
        UInt32 scale = 100000000;
        for (char c : fraction) {
            if (c < '0' || c > '9')
                return std::nullopt;
            nanoseconds += UInt32(c - '0') * scale;
            scale /= 10;
        }
    }
    CUnixTime time { static_cast<Int64>(*seconds), nanoseconds };
    if (negative) {
        // -1.25 is 1.25 s before the epoch: seconds -2 and 0.75 s after them.
        time.seconds = -time.seconds;
        if (nanoseconds) {
            time.seconds -= 1;
            time.nanoseconds = 1000000000u - nanoseconds;
        }
    }
    return time;
}

// Reads `size` bytes of an extended header's data into text.
HRESULT ReadExtensionData(ISeekReadStream* stream, UInt64 offset, UInt64 size, std::string& text)
{
    text.assign(static_cast<std::size_t>(size), '\0');
    RINOK(SeekTo(stream, offset));
    HRESULT const result = ReadExactly(stream, text.data(), text.size());
    return result == S_FALSE ? kDataErrorResult : result;
}

// Entries as "offset,size,offset,size,..." (pax sparse 0.1).
bool ParseSparseList(std::string_view text, std::vector<CTarSparseEntry>& map)
{
    std::vector<UInt64> numbers;
    while (!text.empty()) {
        std::size_t const comma = text.find(',');
        auto number = ParseDecimal(text.substr(0, comma));
        if (!number || numbers.size() >= 2 * kMaxSparseEntries)
            return false;
        numbers.push_back(*number);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    if (numbers.size() % 2)
        return false;
    for (std::size_t i = 0; i < numbers.size(); i += 2)
        map.push_back({ numbers[i], numbers[i + 1] });
    return true;
}

// Applies pax records (global first, then local, later records winning);
// false when a size record is not a number that fits (a damaged header).
bool ApplyPax(CTarItem& item, CTarPendingHeaders const& pending, std::optional<UInt64>& realSize, bool& sparseMapInData)
{
    PaxRecords records(pending.global.begin(), pending.global.end());
    records.insert(records.end(), pending.local.begin(), pending.local.end());
    std::optional<UInt64> sparseOffset;
    std::string sparseMajor;
    for (auto const& [key, value] : records) {
        if (key == "path") {
            item.name = value;
        } else if (key == "linkpath") {
            item.linkName = value;
        } else if (key == "size") {
            auto size = ParseDecimal(value);
            if (!size)
                return false;
            item.packedSize = item.size = *size;
        } else if (key == "mtime") {
            item.writeTime = ParsePaxTime(value);
        } else if (key == "atime") {
            item.accessTime = ParsePaxTime(value);
        } else if (key == "ctime") {
            item.changeTime = ParsePaxTime(value);
        } else if (key == "uid") {
            if (auto id = ParseDecimal(value))
                item.uid = static_cast<Int64>(*id & INT64_MAX);
        } else if (key == "gid") {
            if (auto id = ParseDecimal(value))
                item.gid = static_cast<Int64>(*id & INT64_MAX);
        } else if (key == "uname") {
            item.user = value;
        } else if (key == "gname") {
            item.group = value;
        } else if (key == "GNU.sparse.name") {
            item.name = value;
        } else if (key == "GNU.sparse.realsize" || key == "GNU.sparse.size") {
            realSize = ParseDecimal(value);
        } else if (key == "GNU.sparse.major") {
            sparseMajor = value;
        } else if (key == "GNU.sparse.map") {
            item.isSparse = true;
            if (!ParseSparseList(value, item.sparseMap))
                item.sparseMap = { { UINT64_MAX, 0 } }; // refused when extracted
        } else if (key == "GNU.sparse.offset") {
            sparseOffset = ParseDecimal(value);
        } else if (key == "GNU.sparse.numbytes") {
            item.isSparse = true;
            auto size = ParseDecimal(value);
            if (sparseOffset && size && item.sparseMap.size() < kMaxSparseEntries)
                item.sparseMap.push_back({ *sparseOffset, *size });
            sparseOffset.reset();
        }
    }
    if (sparseMajor == "1") {
        item.isSparse = true;
        sparseMapInData = true;
    }
    return true;
}

// Reads the map at the start of a pax 1.0 sparse member's data and moves the
// data offset past it.
HRESULT ReadSparseMapFromData(ISeekReadStream* stream, CTarItem& item)
{
    std::string text;
    std::size_t const first = static_cast<std::size_t>(std::min<UInt64>(item.packedSize, kTarBlockSize));
    RINOK(ReadExtensionData(stream, item.dataOffset, first, text));
    std::vector<UInt64> numbers;
    std::optional<UInt64> count;
    std::size_t position = 0;
    UInt64 loaded = first;
    for (;;) {
        std::size_t const newline = text.find('\n', position);
        if (newline == std::string::npos) {
            // The map goes on in the next block.
            if (loaded >= item.packedSize || loaded >= kMaxSparseMapText)
                return kDataErrorResult;
            std::string more;
            UInt64 const next = std::min<UInt64>(kTarBlockSize, item.packedSize - loaded);
            RINOK(ReadExtensionData(stream, item.dataOffset + loaded, next, more));
            text += more;
            loaded += next;
            continue;
        }
        auto number = ParseDecimal(std::string_view(text).substr(position, newline - position));
        if (!number)
            return kDataErrorResult;
        position = newline + 1;
        if (!count) {
            if (*number > kMaxSparseEntries)
                return kDataErrorResult;
            count = number;
        } else {
            numbers.push_back(*number);
        }
        if (count && numbers.size() == 2 * *count)
            break;
    }
    for (std::size_t i = 0; i < numbers.size(); i += 2)
        item.sparseMap.push_back({ numbers[i], numbers[i + 1] });
    UInt64 const mapBytes = RoundUpToBlock(position);
    if (mapBytes > item.packedSize)
        return kDataErrorResult;
    item.dataOffset += mapBytes;
    item.packedSize -= mapBytes;
    return S_OK;
}

// Reads the sparse map of an old GNU 'S' header and its extension blocks.
HRESULT ReadGnuSparseMap(ISeekReadStream* stream, const UInt8* header, CTarItem& item, UInt64& dataOffset)
{
    auto addEntries = [&](const UInt8* entries, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            auto offset = ParseTarNumber(entries + 24 * i, 12);
            auto size = ParseTarNumber(entries + 24 * i + 12, 12);
            if (!offset || !size || *offset < 0 || *size < 0)
                return false;
            if (*offset == 0 && *size == 0)
                continue; // unused slot
            if (item.sparseMap.size() >= kMaxSparseEntries)
                return false;
            item.sparseMap.push_back({ UInt64(*offset), UInt64(*size) });
        }
        return true;
    };
    bool valid = addEntries(header + TarField::kGnuSparse, TarField::kGnuSparseEntries);
    bool extended = header[TarField::kGnuIsExtended] != 0;
    TarBlock block;
    while (extended) {
        RINOK(SeekTo(stream, dataOffset));
        HRESULT const result = ReadExactly(stream, block, kTarBlockSize);
        if (result == S_FALSE)
            return kDataErrorResult;
        RINOK(result);
        dataOffset += kTarBlockSize;
        valid = valid && addEntries(block, TarField::kGnuExtensionEntries);
        extended = block[TarField::kGnuExtensionIsExtended] != 0;
    }
    if (!valid)
        item.sparseMap = { { UINT64_MAX, 0 } }; // refused when extracted
    return S_OK;
}

}

CTarReader::CTarReader(ISeekReadStream* stream, UInt64 length)
    : m_stream(stream)
    , m_length(length)
    , m_pending(std::make_unique<CTarPendingHeaders>())
{
}

CTarReader::~CTarReader() = default;

HRESULT CTarReader::Next(CTarItem& item, TarStep& step)
{
    step = TarStep::End;
    if (m_finished)
        return S_OK;
    HRESULT const result = Walk(item, step);
    if (result != S_OK || step != TarStep::Item)
        m_finished = true;
    return result;
}

HRESULT CTarReader::Walk(CTarItem& item, TarStep& step)
{
    ISeekReadStream* const stream = m_stream;
    UInt64 const length = m_length;
    CTarPendingHeaders& pending = *m_pending;
    UInt64& position = m_position;
    bool& damaged = m_damaged;
    TarBlock block;
    while (position < length) {
        RINOK(SeekTo(stream, position));
        std::size_t got = 0;
        HRESULT const read = ReadFully(stream, block, kTarBlockSize, &got);
        if (IsItemError(read)) {
            // A packed stream that fails to decode on the way to this header:
            // the members read so far stay, the archive is damaged.
            if (m_first) {
                step = TarStep::NotTar;
                return S_OK;
            }
            damaged = true;
            return S_OK;
        }
        RINOK(read);
        if (got < kTarBlockSize) {
            // The stream ends without the end blocks (tolerated), or inside a
            // header: the members after it are cut off.
            damaged = !m_first && std::any_of(block, block + got, [](UInt8 byte) { return byte != 0; });
            if (got == 0 && !m_first && !damaged) {
                // Or before this position, inside the last member's data (a
                // stream that cannot tell its length shows it only here).
                RINOK(SeekTo(stream, position - 1));
                std::size_t last = 0;
                HRESULT const tail = ReadFully(stream, block, 1, &last);
                damaged = IsItemError(tail) || (tail == S_OK && last == 0);
                if (!IsItemError(tail))
                    RINOK(tail);
            }
            if (m_first)
                step = TarStep::NotTar;
            return S_OK;
        }
        if (IsZeroBlock(block)) {
            if (m_first) {
                // An archive of nothing but end blocks is an empty archive.
                std::size_t second = 0;
                RINOK(ReadFully(stream, block, kTarBlockSize, &second));
                step = second == kTarBlockSize && IsZeroBlock(block) ? TarStep::End : TarStep::NotTar;
            }
            return S_OK;
        }
        if (!HasValidChecksum(block)) {
            if (m_first)
                step = TarStep::NotTar;
            else
                damaged = true;
            return S_OK;
        }
        m_first = false;
        auto sizeField = ParseTarNumber(block + TarField::kSize, TarField::kSizeLength);
        if (!sizeField || *sizeField < 0) {
            damaged = true;
            return S_OK;
        }
        UInt64 const size = UInt64(*sizeField);
        char const type = static_cast<char>(block[TarField::kType]);
        UInt64 const dataOffset = position + kTarBlockSize;
        if (!pending.active) {
            pending.firstOffset = position;
            pending.active = true;
        }

        if (type == TarType::kPaxLocal || type == TarType::kPaxGlobal || type == TarType::kGnuLongName
            || type == TarType::kGnuLongLink) {
            UInt64 const limit = (type == TarType::kPaxLocal || type == TarType::kPaxGlobal) ? kMaxPaxHeaderSize
                                                                                             : kMaxLongNameSize;
            if (size > limit || size > length - dataOffset) {
                damaged = true;
                return S_OK;
            }
            std::string text;
            HRESULT const result = ReadExtensionData(stream, dataOffset, size, text);
            if (IsItemError(result)) {
                damaged = true;
                return S_OK;
            }
            RINOK(result);
            if (type == TarType::kPaxLocal || type == TarType::kPaxGlobal) {
                PaxRecords records;
                if (!ParsePaxRecords(text, records)) {
                    damaged = true;
                    return S_OK;
                }
                if (type == TarType::kPaxLocal) {
                    pending.local.insert(pending.local.end(), records.begin(), records.end());
                } else {
                    for (auto& [key, value] : records)
                        pending.global[key] = value;
                    pending.active = false; // a global header is not part of the next member
                }
            } else {
                // The name is NUL-terminated inside its data.
                text.resize(std::strlen(text.c_str()));
                (type == TarType::kGnuLongName ? pending.longName : pending.longLink) = text;
            }
            position = dataOffset + RoundUpToBlock(size);
            continue;
        }

        item = CTarItem();
        TarMagic const magic = ReadMagic(block);
        item.type = type;
        item.headerOffset = pending.firstOffset;
        item.name = ReadTarText(block + TarField::kName, TarField::kNameLength);
        if (magic == TarMagic::Posix) {
            std::string const prefix = ReadTarText(block + TarField::kPrefix, TarField::kPrefixLength);
            if (!prefix.empty())
                item.name = prefix + "/" + item.name;
        }
        item.linkName = ReadTarText(block + TarField::kLinkName, TarField::kLinkNameLength);
        item.mode = static_cast<UInt32>(ParseTarNumber(block + TarField::kMode, TarField::kModeLength).value_or(0) & 07777);
        item.uid = ParseTarNumber(block + TarField::kUid, TarField::kUidLength).value_or(0);
        item.gid = ParseTarNumber(block + TarField::kGid, TarField::kGidLength).value_or(0);
        if (magic != TarMagic::None) {
            item.user = ReadTarText(block + TarField::kUserName, TarField::kUserNameLength);
            item.group = ReadTarText(block + TarField::kGroupName, TarField::kGroupNameLength);
        }
        if (auto mtime = ParseTarNumber(block + TarField::kMtime, TarField::kMtimeLength))
            item.writeTime = CUnixTime { *mtime, 0 };
        if (magic == TarMagic::Gnu) {
            auto atime = ParseTarNumber(block + TarField::kGnuAtime, TarField::kGnuTimeLength);
            auto ctime = ParseTarNumber(block + TarField::kGnuCtime, TarField::kGnuTimeLength);
            if (atime && *atime)
                item.accessTime = CUnixTime { *atime, 0 };
            if (ctime && *ctime)
                item.changeTime = CUnixTime { *ctime, 0 };
        }
        item.size = item.packedSize = size;
        UInt64 itemDataOffset = dataOffset;
        std::optional<UInt64> realSize;
        if (type == TarType::kGnuSparse) {
            item.isSparse = true;
            RINOK(ReadGnuSparseMap(stream, block, item, itemDataOffset));
            auto real = ParseTarNumber(block + TarField::kGnuRealSize, TarField::kGnuRealSizeLength);
            if (real && *real >= 0)
                realSize = UInt64(*real);
        }
        if (pending.longName)
            item.name = *pending.longName;
        if (pending.longLink)
            item.linkName = *pending.longLink;
        bool sparseMapInData = false;
        if (!ApplyPax(item, pending, realSize, sparseMapInData)) {
            damaged = true;
            return S_OK;
        }
        item.dataOffset = itemDataOffset;
        // Links, folders and devices store no data whatever their size field says
        // (old writers put the target's size into hard links).
        if (type == TarType::kHardLink || type == TarType::kSymbolicLink || type == TarType::kFolder
            || type == TarType::kCharacterDevice || type == TarType::kBlockDevice || type == TarType::kFifo) {
            item.packedSize = 0;
            item.size = type == TarType::kSymbolicLink ? item.linkName.size() : 0;
        }
        if (sparseMapInData && item.dataOffset + item.packedSize <= length) {
            HRESULT const result = ReadSparseMapFromData(stream, item);
            if (result == kDataErrorResult)
                item.sparseMap = { { UINT64_MAX, 0 } };
            else
                RINOK(result);
        }
        if (item.isSparse && realSize)
            item.size = *realSize;
        pending.ClearLocal();

        // Past the known end, or so large that the next position wraps around:
        // this member is the last one, the archive is damaged.
        if (item.dataOffset > length || item.packedSize > length - item.dataOffset
            || item.packedSize > kMaxMemberSize) {
            damaged = true;
            m_finished = true;
        } else {
            position = item.EndOffset();
        }
        step = TarStep::Item;
        return S_OK;
    }
    if (m_first)
        step = TarStep::NotTar;
    return S_OK;
}

HRESULT ReadTarItems(ISeekReadStream* stream, UInt64 length, IOpenProgress* progress, std::deque<CTarItem>& items,
                     bool& damaged)
{
    items.clear();
    damaged = false;
    CTarReader reader(stream, length);
    for (;;) {
        CTarItem item;
        TarStep step = TarStep::End;
        RINOK(reader.Next(item, step));
        if (step == TarStep::NotTar)
            return S_FALSE;
        if (step == TarStep::End)
            break;
        items.push_back(std::move(item));
        if (progress && items.size() % kProgressStep == 0) {
            UInt64 const count = items.size();
            UInt64 const position = reader.Position();
            RINOK(progress->SetCompleted(&count, &position));
        }
    }
    damaged = reader.Damaged();
    return S_OK;
}
