// Extra field reading and writing.
#include "handlers/formats/zip/ZipExtraField.h"

#include "handlers/kit/Crc32.h"
#include "handlers/kit/UnixTime.h"

#include <algorithm>

namespace Zip {

void ForEachExtraField(std::span<const UInt8> extra, std::function<void(UInt16, std::span<const UInt8>)> const& visit)
{
    std::size_t position = 0;
    while (position + 4 <= extra.size()) {
        UInt16 const id = GetUInt16(extra.data() + position);
        UInt16 const size = GetUInt16(extra.data() + position + 2);
        position += 4;
        // Because the loop needs four header bytes, position never passes the end here, so the
        // subtraction cannot wrap. A field that runs past the end stops the walk, and the fields
        // before it are still visited. For example, in 10 bytes, a field that claims 8 leaves only
        // 6 after its header, so nothing of it is visited.
        if (size > extra.size() - position)
            return;
        visit(id, extra.subspan(position, size));
        position += size;
    }
}

std::optional<std::span<const UInt8>> FindExtraField(std::span<const UInt8> extra, UInt16 id)
{
    std::optional<std::span<const UInt8>> found;
    ForEachExtraField(extra, [&](UInt16 fieldId, std::span<const UInt8> data) {
        // Only the first field with the id counts; later duplicates are ignored.
        if (fieldId == id && !found)
            found = data;
    });
    return found;
}

bool ApplyZip64(std::span<const UInt8> extra, UInt32 rawUnpack, UInt32 rawPack, UInt32 rawOffset, CZipItem& item)
{
    bool const needUnpack = rawUnpack == kZip64Marker32;
    bool const needPack = rawPack == kZip64Marker32;
    bool const needOffset = rawOffset == kZip64Marker32;
    // When no raw value is the marker, the Zip64 field is not consulted at all, even if it is
    // there or damaged.
    if (!needUnpack && !needPack && !needOffset)
        return true;
    auto const field = FindExtraField(extra, kExtraZip64);
    if (!field)
        return false;
    // Values are taken only for the deferred fields, in fixed order. With just the pack size and
    // offset deferred, the pack size is bytes 0 to 7 and the offset is bytes 8 to 15.
    std::size_t position = 0;
    auto next = [&](UInt64& target) {
        if (position + 8 > field->size())
            return false;
        target = GetUInt64(field->data() + position);
        position += 8;
        return true;
    };
    // On a later failure, the values already read stay written into `item`.
    if (needUnpack && !next(item.unpackSize))
        return false;
    if (needPack && !next(item.packSize))
        return false;
    if (needOffset && !next(item.localOffset))
        return false;
    return true;
}

std::optional<CZipAesInfo> ReadAesField(std::span<const UInt8> extra)
{
    auto const field = FindExtraField(extra, kExtraAes);
    // The layout is the vendor version at 0, the "AE" tag at 2, the strength at 4 and the method
    // at 5, so 7 bytes is the least that holds them.
    if (!field || field->size() < 7 || (*field)[2] != 'A' || (*field)[3] != 'E')
        return std::nullopt;
    CZipAesInfo info;
    info.vendorVersion = GetUInt16(field->data());
    info.strength = (*field)[4];
    info.method = GetUInt16(field->data() + 5);
    return info;
}

CItemTimes ReadNtfsTimes(std::span<const UInt8> extra)
{
    CItemTimes times;
    auto const field = FindExtraField(extra, kExtraNtfs);
    if (!field || field->size() < 4)
        return times;
    // 4 reserved bytes, then tagged attributes; tag 1 holds write, access and
    // creation time, 8 bytes each.
    auto const data = field->subspan(4);
    // The attributes use the same tag and size layout as extra fields, so the same walker reads
    // them. Tags other than 1 are skipped.
    ForEachExtraField(data, [&](UInt16 tag, std::span<const UInt8> value) {
        if (tag != 1 || value.size() < 24)
            return;
        UInt64 const write = GetUInt64(value.data());
        UInt64 const access = GetUInt64(value.data() + 8);
        UInt64 const creation = GetUInt64(value.data() + 16);
        // The field stores write, access and creation time, but the slots are creation 0, access 1
        // and write 2. A zero value leaves its slot empty.
        if (creation)
            times[0] = UInt64ToFileTime(creation);
        if (access)
            times[1] = UInt64ToFileTime(access);
        if (write)
            times[2] = UInt64ToFileTime(write);
    });
    return times;
}

CItemTimes ReadUnixTimes(std::span<const UInt8> extra)
{
    CItemTimes times;
    auto const field = FindExtraField(extra, kExtraUnixTime);
    if (!field || field->empty())
        return times;
    UInt8 const present = (*field)[0];
    std::size_t position = 1;
    // Flag bits: 1 write, 2 access, 4 creation; the values follow in that order,
    // as far as the field holds them (a central header keeps only the first).
    constexpr int kSlots[] = { 2, 1, 0 };
    // Position advances only past flagged values. With flags 5 and a 9-byte field, the write time
    // is read at byte 1 and the creation time at byte 5.
    for (int bit = 0; bit < 3; ++bit) {
        if (!(present & (1 << bit)))
            continue;
        if (position + 4 > field->size())
            break;
        // The signed cast lets times before 1970 come out negative.
        times[kSlots[bit]] = FileTimeFromUnix(static_cast<Int32>(GetUInt32(field->data() + position)));
        position += 4;
    }
    return times;
}

std::optional<std::string> ReadUnicodePath(std::span<const UInt8> extra, std::string const& headerName)
{
    auto const field = FindExtraField(extra, kExtraUnicodePath);
    // The version byte must be 1, and the name's CRC follows it in bytes 1 to 4.
    if (!field || field->size() < 5 || (*field)[0] != 1)
        return std::nullopt;
    // The CRC of the header name guards against a header renamed by a tool that
    // did not know the field: then the field is stale and ignored.
    if (GetUInt32(field->data() + 1) != UpdateCrc32(0, headerName.data(), headerName.size()))
        return std::nullopt;
    // The name is the rest of the field, so a 5-byte field gives an empty name.
    return std::string(reinterpret_cast<const char*>(field->data() + 5), field->size() - 5);
}

std::vector<UInt8> WithoutFields(std::span<const UInt8> extra, std::initializer_list<UInt16> ids)
{
    std::vector<UInt8> out;
    CRecordBuilder builder(out);
    // Kept fields retain their order, and a damaged tail is dropped because the walk stops there.
    ForEachExtraField(extra, [&](UInt16 id, std::span<const UInt8> data) {
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            return;
        builder.U16(id);
        builder.U16(static_cast<UInt16>(data.size()));
        builder.Bytes(data.data(), data.size());
    });
    return out;
}

void AppendZip64(std::vector<UInt8>& out, std::optional<UInt64> unpack, std::optional<UInt64> pack, std::optional<UInt64> offset)
{
    // Each present value takes 8 bytes, in the order unpack, pack, offset, which is the order
    // ApplyZip64 reads them. With no values, nothing is appended.
    UInt16 const size = static_cast<UInt16>(8 * (unpack.has_value() + pack.has_value() + offset.has_value()));
    if (size == 0)
        return;
    CRecordBuilder builder(out);
    builder.U16(kExtraZip64);
    builder.U16(size);
    for (auto const& value : { unpack, pack, offset }) {
        if (value)
            builder.U64(*value);
    }
}

void AppendNtfsTimes(std::vector<UInt8>& out, CItemTimes const& times)
{
    CRecordBuilder builder(out);
    builder.U16(kExtraNtfs);
    // 32 is the 4 reserved bytes, the tag and its size (2 bytes each), and three 8-byte times.
    builder.U16(32);
    builder.U32(0);
    builder.U16(1);
    builder.U16(24);
    for (int slot : { 2, 1, 0 })
        builder.U64(times[slot] ? FileTimeToUInt64(*times[slot]) : 0);
}

void AppendUnixWriteTime(std::vector<UInt8>& out, FILETIME writeTime)
{
    Int64 const seconds = UnixFromFileTime(writeTime).seconds;
    // The field holds a signed 32-bit count: times outside it are left to the
    // NTFS field and the MS-DOS time.
    if (seconds < INT32_MIN || seconds > INT32_MAX)
        return;
    CRecordBuilder builder(out);
    builder.U16(kExtraUnixTime);
    // 5 is the flag byte plus one 4-byte time. Flag 1 marks it as the write time.
    builder.U16(5);
    builder.U8(1);
    builder.U32(static_cast<UInt32>(static_cast<Int32>(seconds)));
}

void AppendAes(std::vector<UInt8>& out, CZipAesInfo const& aes)
{
    CRecordBuilder builder(out);
    builder.U16(kExtraAes);
    // 7 bytes is the minimum that ReadAesField accepts.
    builder.U16(7);
    builder.U16(aes.vendorVersion);
    builder.U8('A');
    builder.U8('E');
    builder.U8(aes.strength);
    builder.U16(aes.method);
}

}
