// Info-ZIP unzip, which reads zip method 9, as the oracle for the encoder:
// our streams go into a minimal zip file (local headers, central directory,
// end record; CRC-32 from zlib) and unzip must give back the original bytes.
#include "Deflate64TestSupport.h"

#include "handlers/codecs/deflate64/Deflate64Encoder.h"
#include "handlers/common/HandlerTestKit.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

using namespace Deflate64Test;

namespace {

struct SZipEntry {
    std::string name;
    Bytes data;
    Bytes compressed;
};

void Put16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

constexpr std::uint32_t kVersionNeeded = 21; // 2.1: Deflate64
constexpr std::uint32_t kMethodDeflate64 = 9;
constexpr std::uint32_t kDosDate = ((2024 - 1980) << 9) | (6 << 5) | 1;

// The fields local and central headers share, from "version needed to
// extract" to "extra field length" (PKWARE application note 4.3.7, 4.3.12).
void PutSharedFields(Bytes& out, SZipEntry const& entry, std::uint32_t crc)
{
    Put16(out, kVersionNeeded);
    Put16(out, 0);                                   // general purpose flags
    Put16(out, kMethodDeflate64);
    Put16(out, 0);                                   // modification time
    Put16(out, kDosDate);
    Put32(out, crc);
    Put32(out, static_cast<std::uint32_t>(entry.compressed.size()));
    Put32(out, static_cast<std::uint32_t>(entry.data.size()));
    Put16(out, static_cast<std::uint32_t>(entry.name.size()));
    Put16(out, 0);                                   // extra field length
}

// Local file headers with the data, the central directory, the end of
// central directory record (PKWARE application note section 4.3).
Bytes BuildZip(std::vector<SZipEntry> const& entries)
{
    Bytes zip, directory;
    for (SZipEntry const& entry : entries) {
        auto const crc = static_cast<std::uint32_t>(crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size())));
        auto const offset = static_cast<std::uint32_t>(zip.size());
        Put32(zip, 0x04034b50);                      // local file header signature
        PutSharedFields(zip, entry, crc);
        zip.insert(zip.end(), entry.name.begin(), entry.name.end());
        zip.insert(zip.end(), entry.compressed.begin(), entry.compressed.end());

        Put32(directory, 0x02014b50);                // central directory header signature
        Put16(directory, (3 << 8) | kVersionNeeded); // made by: Unix
        PutSharedFields(directory, entry, crc);
        Put16(directory, 0);                         // comment length
        Put16(directory, 0);                         // disk number
        Put16(directory, 0);                         // internal attributes
        Put32(directory, 0100644u << 16);            // external attributes: Unix mode
        Put32(directory, offset);
        directory.insert(directory.end(), entry.name.begin(), entry.name.end());
    }
    auto const directoryOffset = static_cast<std::uint32_t>(zip.size());
    zip.insert(zip.end(), directory.begin(), directory.end());
    Put32(zip, 0x06054b50);                          // end of central directory signature
    Put16(zip, 0);                                   // this disk
    Put16(zip, 0);                                   // disk with the directory
    Put16(zip, static_cast<std::uint32_t>(entries.size()));
    Put16(zip, static_cast<std::uint32_t>(entries.size()));
    Put32(zip, static_cast<std::uint32_t>(directory.size()));
    Put32(zip, directoryOffset);
    Put16(zip, 0);                                   // comment length
    return zip;
}

TEST(Deflate64Unzip, UnzipReadsOurStreams)
{
    Bytes runs(200000, 0);  // three length-285 matches, the longest 65538
    runs.insert(runs.end(), 1000, 'a');
    Bytes far = RepeatAtDistance(65536, 3000, 1);  // distance symbol 31 at its far end
    Bytes const far2 = RepeatAtDistance(40000, 9000, 2); // distance symbol 30
    far.insert(far.end(), far2.begin(), far2.end());
    struct SInput {
        char const* name;
        Bytes data;
    } const inputs[] = {
        { "empty", {} },
        { "runs.bin", runs },
        { "far.bin", far },
        { "text.txt", Text(200000, 3) },
        { "random.bin", RandomBytes(70000, 4) },
        { "mixed.bin", Mixed(600000, 5) },
    };
    std::vector<SZipEntry> entries;
    for (int level : { 1, 6, 9 }) {
        for (SInput const& input : inputs) {
            SZipEntry entry { "level" + std::to_string(level) + "/" + input.name, input.data, {} };
            ASSERT_TRUE(CDeflate64Encoder::EncodeAll(entry.data, entry.compressed, level));
            entries.push_back(std::move(entry));
        }
    }
    CTestFolder folder;
    std::filesystem::path const archive = folder / "deflate64.zip";
    HandlerTest::WriteFileBytes(archive, BuildZip(entries));

    // -t checks every entry's CRC-32 and sizes.
    HandlerTest::CToolResult const test = HandlerTest::RunTool({ "unzip", "-t", "-qq", archive.string() });
    EXPECT_EQ(test.exitCode, 0) << test.output;

    std::filesystem::path const extracted = folder / "extracted";
    for (SZipEntry const& entry : entries) {
        HandlerTest::CToolResult const result = HandlerTest::RunTool({ "unzip", "-p", archive.string(), entry.name }, {},
                                                                     nullptr, extracted);
        EXPECT_EQ(result.exitCode, 0) << entry.name << ": " << result.output;
        Bytes const bytes = HandlerTest::ReadFileBytes(extracted);
        EXPECT_TRUE(bytes == entry.data) << entry.name << ": unzip gave " << bytes.size() << " bytes, expected "
                                         << entry.data.size();
    }
}

}
