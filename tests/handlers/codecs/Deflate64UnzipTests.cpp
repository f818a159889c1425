// Info-ZIP unzip, which reads zip method 9, as the oracle for the encoder:
// our streams go into a minimal zip file (local headers, central directory,
// end record; CRC-32 from zlib) and unzip must give back the original bytes.
#include "Deflate64TestSupport.h"

#include "handlers/codecs/deflate64/Deflate64Encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

// PKWARE application note section 4.3: local file headers with the data, the
// central directory, the end of central directory record.
Bytes BuildZip(std::vector<SZipEntry> const& entries)
{
    constexpr std::uint32_t kVersionNeeded = 21; // 2.1: Deflate64
    constexpr std::uint32_t kMethodDeflate64 = 9;
    constexpr std::uint32_t kDosDate = ((2024 - 1980) << 9) | (6 << 5) | 1;
    Bytes zip, directory;
    for (SZipEntry const& entry : entries) {
        auto const crc = static_cast<std::uint32_t>(crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size())));
        auto const offset = static_cast<std::uint32_t>(zip.size());
        auto const nameLength = static_cast<std::uint32_t>(entry.name.size());
        Put32(zip, 0x04034b50);                  // local file header signature
        Put16(zip, kVersionNeeded);
        Put16(zip, 0);                           // general purpose flags
        Put16(zip, kMethodDeflate64);
        Put16(zip, 0);                           // modification time
        Put16(zip, kDosDate);
        Put32(zip, crc);
        Put32(zip, static_cast<std::uint32_t>(entry.compressed.size()));
        Put32(zip, static_cast<std::uint32_t>(entry.data.size()));
        Put16(zip, nameLength);
        Put16(zip, 0);                           // extra field length
        zip.insert(zip.end(), entry.name.begin(), entry.name.end());
        zip.insert(zip.end(), entry.compressed.begin(), entry.compressed.end());

        Put32(directory, 0x02014b50);            // central directory header signature
        Put16(directory, (3 << 8) | kVersionNeeded); // made by: Unix
        Put16(directory, kVersionNeeded);
        Put16(directory, 0);
        Put16(directory, kMethodDeflate64);
        Put16(directory, 0);
        Put16(directory, kDosDate);
        Put32(directory, crc);
        Put32(directory, static_cast<std::uint32_t>(entry.compressed.size()));
        Put32(directory, static_cast<std::uint32_t>(entry.data.size()));
        Put16(directory, nameLength);
        Put16(directory, 0);                     // extra field length
        Put16(directory, 0);                     // comment length
        Put16(directory, 0);                     // disk number
        Put16(directory, 0);                     // internal attributes
        Put32(directory, 0100644u << 16);        // external attributes: Unix mode
        Put32(directory, offset);
        directory.insert(directory.end(), entry.name.begin(), entry.name.end());
    }
    auto const directoryOffset = static_cast<std::uint32_t>(zip.size());
    zip.insert(zip.end(), directory.begin(), directory.end());
    Put32(zip, 0x06054b50);                      // end of central directory signature
    Put16(zip, 0);                               // this disk
    Put16(zip, 0);                               // disk with the directory
    Put16(zip, static_cast<std::uint32_t>(entries.size()));
    Put16(zip, static_cast<std::uint32_t>(entries.size()));
    Put32(zip, static_cast<std::uint32_t>(directory.size()));
    Put32(zip, directoryOffset);
    Put16(zip, 0);                               // comment length
    return zip;
}

struct SRunResult {
    int exitCode;
    Bytes output;
};

// Runs a program found on PATH with stdout captured and stderr sent to a file.
SRunResult RunProgram(std::vector<std::string> const& arguments, std::filesystem::path const& errorFile)
{
    SRunResult result { -1, {} };
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (std::string const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int const spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        ADD_FAILURE() << "cannot start " << arguments[0] << " (error " << spawned << "); is it installed?";
        return result;
    }
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t const count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count > 0)
            result.output.insert(result.output.end(), buffer, buffer + count);
        else if (count == 0 || errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string ReadText(std::filesystem::path const& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Deflate64Unzip : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "deflate64-unzip-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::filesystem::path m_folder;
};

TEST_F(Deflate64Unzip, UnzipReadsOurStreams)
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
    std::filesystem::path const archive = m_folder / "deflate64.zip";
    {
        Bytes const zip = BuildZip(entries);
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<char const*>(zip.data()), static_cast<std::streamsize>(zip.size()));
        ASSERT_TRUE(out.good());
    }
    std::filesystem::path const errors = m_folder / "errors.txt";

    // -t checks every entry's CRC-32 and sizes.
    SRunResult const test = RunProgram({ "unzip", "-t", "-qq", archive.string() }, errors);
    EXPECT_EQ(test.exitCode, 0) << ReadText(errors);

    for (SZipEntry const& entry : entries) {
        SRunResult const extracted = RunProgram({ "unzip", "-p", archive.string(), entry.name }, errors);
        EXPECT_EQ(extracted.exitCode, 0) << entry.name << ": " << ReadText(errors);
        EXPECT_TRUE(extracted.output == entry.data) << entry.name << ": unzip gave " << extracted.output.size()
                                                    << " bytes, expected " << entry.data.size();
    }
}

}
