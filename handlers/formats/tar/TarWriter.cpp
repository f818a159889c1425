// Member headers for writing.
#include "handlers/formats/tar/TarWriter.h"

#include "handlers/formats/tar/TarHeader.h"

#include <cstring>
#include <string_view>

namespace {

// Empty text counts as ASCII; any byte of 0x80 or more sends the value to a pax record.
bool IsAsciiText(std::string_view text)
{
    for (char c : text) {
        if (static_cast<UInt8>(c) >= 0x80)
            return false;
    }
    return true;
}

// Splits an ASCII name into ustar prefix and name fields; false when impossible.
bool SplitUstarName(std::string const& name, std::string& prefix, std::string& rest)
{
    // A name that fits the name field goes there whole, with an empty prefix.
    if (name.size() <= TarField::kNameLength) {
        prefix.clear();
        rest = name;
        return true;
    }
    // The split slash goes into neither field; a folder's trailing slash stays in the name.
    std::size_t const searchEnd = name.size() > 1 ? name.size() - 2 : 0;
    // Slashes are tried from right to left, never index 0, so the prefix is never empty. The first
    // slash whose prefix fits leaves the shortest name part, so if that part is still too long, no
    // split exists.
    for (std::size_t slash = name.rfind('/', searchEnd); slash != std::string::npos && slash > 0;
         slash = name.rfind('/', slash - 1)) {
        if (slash > TarField::kPrefixLength)
            continue;
        if (name.size() - slash - 1 > TarField::kNameLength)
            return false;
        prefix = name.substr(0, slash);
        rest = name.substr(slash + 1);
        return true;
    }
    return false;
}

// One pax record: its length counts the whole record, length digits included.
void AddPaxRecord(std::string& out, std::string_view key, std::string_view value)
{
    // The length counts its own digits, so a guess grows until it matches. Key "path" and value
    // "abc" give a body of 10: 11 fails and 12 holds ("12 path=abc\n"). A body of 98 climbs past
    // 99 and 100 to 101.
    std::size_t const body = key.size() + value.size() + 3; // space, '=', newline
    std::size_t length = body + 1;
    while (std::to_string(length).size() + body != length)
        ++length;
    out += std::to_string(length);
    out += ' ';
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

// A name for the pax header member: its own name is informative only.
std::string PaxHeaderName(std::string const& name)
{
    // "dir/sub/" becomes "PaxHeader/sub", cut to the name field so it never needs a prefix.
    std::string base = name;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    std::size_t const slash = base.rfind('/');
    if (slash != std::string::npos)
        base = base.substr(slash + 1);
    for (char& c : base) {
        if (static_cast<UInt8>(c) >= 0x80)
            c = '_';
    }
    std::string result = "PaxHeader/" + base;
    if (result.size() > TarField::kNameLength)
        result.resize(TarField::kNameLength);
    return result;
}

// Fills the common ustar fields.
void FillUstarBlock(UInt8* block, std::string_view name, std::string_view prefix, char type, CTarEntry const& entry)
{
    // Unset fields, checksum included, stay zero for the caller. The mode keeps only its
    // permission, setuid, setgid and sticky bits; negative ids become 0.
    std::memset(block, 0, kTarBlockSize);
    WriteTarText(block + TarField::kName, TarField::kNameLength, name);
    WriteTarOctal(block + TarField::kMode, TarField::kModeLength, entry.mode & 07777);
    WriteTarOctal(block + TarField::kUid, TarField::kUidLength, entry.uid >= 0 ? UInt64(entry.uid) : 0);
    WriteTarOctal(block + TarField::kGid, TarField::kGidLength, entry.gid >= 0 ? UInt64(entry.gid) : 0);
    block[TarField::kType] = static_cast<UInt8>(type);
    // The magic and version fields hold no terminating zero of their own.
    std::memcpy(block + TarField::kMagic, "ustar\0" "00", 8); // NOLINT(bugprone-not-null-terminated-result)
    WriteTarOctal(block + TarField::kDevMajor, TarField::kDevLength, 0);
    WriteTarOctal(block + TarField::kDevMinor, TarField::kDevLength, 0);
    WriteTarText(block + TarField::kPrefix, TarField::kPrefixLength, prefix);
}

// The field's last byte stays free, so it holds fieldLength - 1 octal digits of 3 bits each: a
// 12-byte field takes values below 2^33. Negative values never fit.
bool FitsOctal(Int64 value, std::size_t fieldLength)
{
    return value >= 0 && (UInt64(value) >> (3 * (fieldLength - 1))) == 0;
}

}

std::vector<UInt8> BuildTarHeaders(CTarEntry const& entry)
{
    std::string pax;
    std::string prefix;
    std::string name;
    // Such a name is carried whole by a "path" record, and the ustar name becomes only a fallback.
    if (!IsAsciiText(entry.name) || !SplitUstarName(entry.name, prefix, name)) {
        AddPaxRecord(pax, "path", entry.name);
        prefix.clear();
        // The ustar field keeps as much of the name as fits, for readers without pax.
        name = entry.name.substr(0, TarField::kNameLength);
        // Drops a UTF-8 character the cut split: the trailing continuation bytes go first, then
        // their lead byte. A cut ending in C3 A9 loses both bytes.
        while (!name.empty() && (static_cast<UInt8>(name.back()) & 0xC0) == 0x80)
            name.pop_back();
        if (!name.empty() && static_cast<UInt8>(name.back()) >= 0xC0)
            name.pop_back();
    }
    std::string link = entry.linkName;
    if (!IsAsciiText(link) || link.size() > TarField::kLinkNameLength) {
        AddPaxRecord(pax, "linkpath", link);
        link.clear();
    }
    // The mask keeps the signed cast non-negative, and the second test catches what the mask
    // hides: 2^63 masks to 0, which fits, but it fails the comparison.
    bool const sizeFits = FitsOctal(static_cast<Int64>(entry.size & INT64_MAX), TarField::kSizeLength)
        && entry.size <= UInt64(INT64_MAX);
    if (!sizeFits)
        AddPaxRecord(pax, "size", std::to_string(entry.size));
    bool const timeFits = FitsOctal(entry.writeTime, TarField::kMtimeLength);
    if (!timeFits)
        AddPaxRecord(pax, "mtime", std::to_string(entry.writeTime));
    if (!FitsOctal(entry.uid, TarField::kUidLength))
        AddPaxRecord(pax, "uid", std::to_string(entry.uid));
    if (!FitsOctal(entry.gid, TarField::kGidLength))
        AddPaxRecord(pax, "gid", std::to_string(entry.gid));
    // Names must leave room for a terminating zero; a name that does not fit stays out of the
    // ustar block.
    bool const userFits = IsAsciiText(entry.user) && entry.user.size() < TarField::kUserNameLength;
    bool const groupFits = IsAsciiText(entry.group) && entry.group.size() < TarField::kGroupNameLength;
    if (!userFits)
        AddPaxRecord(pax, "uname", entry.user);
    if (!groupFits)
        AddPaxRecord(pax, "gname", entry.group);

    std::vector<UInt8> out;
    // The pax member's own block, of type kPaxLocal, takes the record text as its data,
    // zero-padded to whole blocks by the resize. Its checksum is stored after the size and time.
    if (!pax.empty()) {
        out.resize(kTarBlockSize + RoundUpToBlock(pax.size()));
        FillUstarBlock(out.data(), PaxHeaderName(entry.name), {}, TarType::kPaxLocal, entry);
        WriteTarOctal(out.data() + TarField::kSize, TarField::kSizeLength, pax.size());
        WriteTarOctal(out.data() + TarField::kMtime, TarField::kMtimeLength, timeFits ? UInt64(entry.writeTime) : 0);
        StoreTarChecksum(out.data());
        std::memcpy(out.data() + kTarBlockSize, pax.data(), pax.size());
    }
    // The member's ustar header always takes the final kTarBlockSize bytes, after any pax member.
    std::size_t const headerAt = out.size();
    out.resize(headerAt + kTarBlockSize);
    UInt8* block = out.data() + headerAt;
    FillUstarBlock(block, name, prefix, entry.type, entry);
    WriteTarText(block + TarField::kLinkName, TarField::kLinkNameLength, link);
    if (userFits)
        WriteTarText(block + TarField::kUserName, TarField::kUserNameLength, entry.user);
    if (groupFits)
        WriteTarText(block + TarField::kGroupName, TarField::kGroupNameLength, entry.group);
    WriteTarOctal(block + TarField::kSize, TarField::kSizeLength, sizeFits ? entry.size : 0);
    WriteTarOctal(block + TarField::kMtime, TarField::kMtimeLength, timeFits ? UInt64(entry.writeTime) : 0);
    StoreTarChecksum(block);
    return out;
}

// Past the octal field's range the size is written in base 256. The checksum is recomputed either
// way, since the size bytes changed.
void PatchTarHeaderSize(UInt8* header, UInt64 size)
{
    if (!WriteTarOctal(header + TarField::kSize, TarField::kSizeLength, size))
        WriteTarBase256(header + TarField::kSize, TarField::kSizeLength, size);
    StoreTarChecksum(header);
}
