// 7z test helpers.
#include "handlers/7z/SevenZipTestSupport.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/formats/7z/SevenZipFormat.h"
#include "handlers/kit/Crc32.h"
#include "handlers/kit/MemoryStreams.h"
#include "handlers/kit/PosixAttributes.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/Utf8Text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace SevenZipTest {

using HandlerTest::CUpdateItem;

namespace {

// Archive paths use backslashes, so "docs/deep/notes.txt" becomes L"docs\\deep\\notes.txt" both
// when writing items and when looking them up in a listing.
std::wstring WidePath(std::string const& path)
{
    std::wstring wide = Utf8ToWide(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

// A binary blob with runs and noise, like an executable's.
Bytes Binary(std::size_t size)
{
    // A run of 64 zero bytes every 512 bytes over noise. The loop stops before a run would reach
    // the end, so a 150000-byte blob ends in noise.
    Bytes out = HandlerTest::MakeNoise(size, 3);
    for (std::size_t i = 0; i + 64 < out.size(); i += 512)
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(i + 64), 0);
    return out;
}

}

// The 20 header bytes overwrite the start of the generated code, so size must be at least 20.
// machine is stored little-endian in the last two of them.
Bytes X86Program(std::size_t size, UInt16 machine)
{
    Bytes out = HandlerTest::MakeX86Code(size);
    // The ELF identification of a 64-bit little-endian executable for `machine`.
    Bytes const header { 0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0,
                         static_cast<UInt8>(machine), static_cast<UInt8>(machine >> 8) };
    std::copy(header.begin(), header.end(), out.begin());
    return out;
}

std::vector<CTreeEntry> SampleTree()
{
    // The tree holds empty and nested folders, an empty file, non-ASCII names, and modes from 0444
    // to 0755, so every check covers names, empty items and POSIX modes together.
    return {
        { "docs", true, {}, 0755 },
        { "docs/readme.txt", false, HandlerTest::ToBytes("hello 7z\n"), 0644 },
        { "docs/empty", true, {}, 0700 },
        { "docs/deep", true, {}, 0755 },
        { "docs/deep/notes.txt", false, HandlerTest::MakeText(70000, 2), 0600 },
        { "data.bin", false, Binary(150000), 0644 },
        { "run.sh", false, HandlerTest::ToBytes("#!/bin/sh\necho hi\n"), 0755 },
        { "zero.txt", false, {}, 0644 },
        { "中文.txt", false, HandlerTest::ToBytes("汉字 and ascii"), 0644 },
        { "Ünïcödé name.txt", false, HandlerTest::MakeText(3000, 4), 0444 },
        { "tool", false, X86Program(90001), 0755 },
    };
}

void WriteTree(fs::path const& root, std::vector<CTreeEntry> const& tree)
{
    for (auto const& entry : tree) {
        // Folders come before their children in every tree here, but create_directories would also
        // make any missing parents.
        if (entry.isFolder)
            fs::create_directories(root / entry.path);
        else
            HandlerTest::WriteFileBytes(root / entry.path, entry.data);
    }
    // Modes and times after the content, children before their folders.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        fs::path const path = root / it->path;
        // kFixedTime is taken as Unix seconds and moved onto the filesystem clock, so each entry
        // on disk gets the same time that UpdateItems gives the written items.
        auto const time = fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(kFixedTime)));
        fs::last_write_time(path, time);
        ::chmod(path.c_str(), it->mode);
    }
}

std::vector<CUpdateItem> UpdateItems(std::vector<CTreeEntry> const& tree)
{
    std::vector<CUpdateItem> items;
    for (auto const& entry : tree) {
        CUpdateItem item = entry.isFolder ? CUpdateItem::Folder(WidePath(entry.path))
                                          : CUpdateItem::File(WidePath(entry.path), entry.data);
        // The file-type bits are added to the permission bits so that AttributesFromPosixMode sees
        // a full st_mode, for example a folder type OR-ed with 0755.
        UInt32 const type = entry.isFolder ? kPosixTypeFolder : kPosixTypeFile;
        item.attributes = AttributesFromPosixMode(type | entry.mode, entry.isFolder);
        // A fixed write time lets ExpectReaderHoldsTree compare times exactly, without depending
        // on the clock.
        item.writeTime = FileTimeFromUnixSeconds(kFixedTime);
        items.push_back(std::move(item));
    }
    return items;
}

void ExpectReaderHoldsTree(IArchiveReader* reader, std::vector<CTreeEntry> const& tree, std::string const& label,
                           std::optional<std::wstring> const& password)
{
    auto const items = ListItems(reader);
    EXPECT_EQ(items.size(), tree.size()) << label;
    // The first pass extracts into memory and checks the content; the second, in test mode, checks
    // only that each item's result is 0.
    for (bool test : { false, true }) {
        CComPtr<HandlerTest::CMemoryExtractCallback> callback = new HandlerTest::CMemoryExtractCallback;
        callback->password = password;
        ASSERT_EQ(HandlerTest::ExtractAll(reader, test, *callback), S_OK) << label;
        for (auto const& entry : tree) {
            // Items are found by name, not by position, since peers may order them differently.
            // The same index then selects the callback's result for that item.
            int const index = FindItem(items, WidePath(entry.path));
            ASSERT_GE(index, 0) << label << ": " << entry.path;
            auto const& listed = items[static_cast<std::size_t>(index)];
            EXPECT_EQ(listed.isFolder, entry.isFolder) << label << ": " << entry.path;
            auto const& extracted = callback->items[static_cast<UInt32>(index)];
            EXPECT_EQ(extracted.result, 0) << label << ": " << entry.path;
            if (entry.isFolder || test)
                continue;
            EXPECT_EQ(listed.size, entry.data.size()) << label << ": " << entry.path;
            EXPECT_TRUE(extracted.data == entry.data) << label << ": " << entry.path;
            ASSERT_TRUE(listed.attributes) << label;
            // The POSIX mode sits in the upper 16 bits of the attributes. Shifting and masking
            // with 07777 gives back, for example, 0444 for "Ünïcödé name.txt".
            EXPECT_EQ((*listed.attributes >> 16) & 07777, entry.mode) << label << ": " << entry.path;
            ASSERT_TRUE(listed.writeTime) << label;
            EXPECT_EQ(FileTimeToUInt64(*listed.writeTime), FileTimeToUInt64(FileTimeFromUnixSeconds(kFixedTime)))
                << label << ": " << entry.path;
        }
    }
}

void ExpectFolderHoldsTree(fs::path const& root, std::vector<CTreeEntry> const& tree, std::string const& label,
                           bool checkModes)
{
    for (auto const& entry : tree) {
        fs::path const path = root / entry.path;
        ASSERT_TRUE(fs::exists(path)) << label << ": " << entry.path;
        EXPECT_EQ(fs::is_directory(path), entry.isFolder) << label << ": " << entry.path;
        if (entry.isFolder)
            continue;
        EXPECT_TRUE(HandlerTest::ReadFileBytes(path) == entry.data) << label << ": " << entry.path;
        // Callers pass false when the extractor does not restore full modes, such as py7zr.
        if (checkModes) {
            struct stat info {};
            ASSERT_EQ(::stat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, entry.mode) << label << ": " << entry.path;
        }
    }
}

CWritten Write7z(HandlerTest::CHandlerLibrary const& library, std::vector<CUpdateItem> const& items,
                 std::vector<std::pair<std::wstring, std::wstring>> const& properties,
                 std::optional<std::wstring> const& password, IArchiveWriter* writer)
{
    CWritten written;
    CComPtr<IArchiveWriter> own;
    // A writer passed in by the caller is used as it is; otherwise one is made from the library
    // and held by own for the length of the call.
    if (!writer) {
        library.CreateWriter(own);
        writer = own;
    }
    // When no writer is made, the default CWritten comes back untouched.
    if (!writer)
        return written;
    // Properties are set before UpdateItems, and a refusal returns at once with that error and no
    // archive.
    written.result = SetWriterProperties(writer, properties);
    if (written.result != S_OK)
        return written;
    CComPtr<HandlerTest::CMemoryUpdateCallback> callback = new HandlerTest::CMemoryUpdateCallback;
    callback->items = items;
    callback->password = password;
    CComPtr<CBufferWriteStream> output = new CBufferWriteStream;
    written.result = writer->UpdateItems(output, static_cast<UInt32>(items.size()), callback);
    // The bytes are kept even when UpdateItems fails, so a caller can inspect a partial archive.
    written.archive = output->Data();
    CComPtr<IArchiveReader> reader;
    // The writer object may also be a reader. When it is, the number of bytes encoded by this
    // update is read from it, and a missing or non-numeric value gives 0.
    if (writer->QueryInterface(IArchiveReader::kInterfaceId, reinterpret_cast<void**>(reader.Out())) == S_OK && reader) {
        PROPVARIANT value;
        PropVariantInit(&value);
        if (reader->GetArchiveProperty(SevenZip::kpidEncodedByLastUpdate, &value) == S_OK)
            written.encodedBytes = PropGetNumber(value).value_or(0);
        VariantClear(&value);
    }
    return written;
}

namespace {

// An open callback that answers IPasswordSource.
class COpenPassword final : public IOpenProgress, public IPasswordSource, public CRefCountedObject {
    // Only the two interfaces named here are answered through the unknown implementation.
    KELBRA_UNKNOWN_IMPL(IOpenProgress, IPasswordSource)
public:
    explicit COpenPassword(std::wstring password) : m_password(std::move(password)) {}
    // Progress reports are accepted and ignored.
    HRESULT SetTotal(const UInt64*, const UInt64*) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*, const UInt64*) override { return S_OK; }
    HRESULT GetPassword(BSTR* password) override
    {
        *password = SysAllocStringLen(m_password.data(), static_cast<UINT>(m_password.size()));
        return S_OK;
    }

private:
    std::wstring m_password;
};

}

HRESULT Open7z(HandlerTest::CHandlerLibrary const& library, Bytes archive, CComPtr<IArchiveReader>& reader,
               std::optional<std::wstring> const& password)
{
    // With no password the callback stays null, so Open gets no callback at all.
    CComPtr<COpenPassword> callback;
    if (password)
        callback = new COpenPassword(*password);
    // Any reader from an earlier call is dropped first, so a failed CreateReader cannot leave a
    // stale one behind.
    reader.Release();
    RINOK(library.CreateReader(reader));
    UInt64 const maxStart = kMaxStartOffset;
    HRESULT const result = reader->Open(HandlerTest::MemoryStream(std::move(archive)), &maxStart, callback);
    // On any failure reader is null afterwards, so callers cannot use a half-opened reader.
    if (result != S_OK)
        reader.Release();
    return result;
}

bool HavePy7zr()
{
    // The probe runs once per process; later calls return the cached answer.
    static bool const have = HandlerTest::RunTool({ "/usr/bin/python3", "-c", "import py7zr" }).exitCode == 0;
    return have;
}

void PutLittle(Bytes& out, UInt64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<UInt8>(value >> (8 * i)));
}

void PutNumber(Bytes& out, UInt64 value)
{
    // Values below 0x80 take one byte. Larger ones take two, the first marked with 0x80 and
    // carrying the high bits: 300 becomes 0x81 0x2C.
    if (value < 0x80) {
        out.push_back(static_cast<UInt8>(value));
    } else {
        out.push_back(static_cast<UInt8>(0x80 | (value >> 8)));
        out.push_back(static_cast<UInt8>(value));
    }
}

Bytes SevenZipAround(Bytes const& packed, Bytes const& header)
{
    Bytes start;
    // The next header comes right after the packed data, so its offset from the end of the start
    // header is the packed size. Its size and CRC follow, 20 bytes in all.
    PutLittle(start, packed.size(), 8);
    PutLittle(start, header.size(), 8);
    PutLittle(start, UpdateCrc32(0, header.data(), header.size()), 4);
    Bytes archive = { '7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0x00, 0x04 };
    // The start header's own CRC covers those 20 bytes and comes before them, after the fixed
    // leading bytes.
    PutLittle(archive, UpdateCrc32(0, start.data(), start.size()), 4);
    archive.insert(archive.end(), start.begin(), start.end());
    archive.insert(archive.end(), packed.begin(), packed.end());
    archive.insert(archive.end(), header.begin(), header.end());
    return archive;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (auto const& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

HandlerTest::CToolResult RunPython(std::string const& script, std::vector<std::string> const& arguments,
                                   fs::path const& folder)
{
    std::vector<std::string> command { "/usr/bin/python3", "-c", script };
    // Arguments after the -c script become sys.argv[1] onward, which is how the scripts read their
    // paths and password.
    command.insert(command.end(), arguments.begin(), arguments.end());
    return HandlerTest::RunTool(command, folder);
}

HandlerTest::CToolResult Py7zrWrite(fs::path const& archive, fs::path const& source, std::string const& filters,
                                    std::string const& password, bool encryptHeader)
{
    // filters is pasted into the Python source as a literal, not passed as an argument. The
    // password and the header switch come in through argv, where an empty password becomes None
    // and "1" turns on header encryption.
    std::string const script = "import sys, os, py7zr\n"
                                "archive, source, password, he = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == '1'\n"
                                "os.chdir(source)\n"
                                "with py7zr.SevenZipFile(archive, 'w', filters=" + filters + ",\n"
                                "        password=password or None, header_encryption=he) as z:\n"
                                "    for name in sorted(os.listdir('.')):\n"
                                "        z.writeall(name, name)\n";
    return RunPython(script, { archive.string(), source.string(), password, encryptHeader ? "1" : "0" }, source);
}

HandlerTest::CToolResult Py7zrExtract(fs::path const& archive, fs::path const& target, std::string const& password)
{
    std::string const script = "import sys, py7zr\n"
                               "with py7zr.SevenZipFile(sys.argv[1], 'r', password=sys.argv[3] or None) as z:\n"
                               "    z.extractall(sys.argv[2])\n";
    // The target is created first because RunPython runs the script from inside it.
    fs::create_directories(target);
    return RunPython(script, { archive.string(), target.string(), password }, target);
}

}
