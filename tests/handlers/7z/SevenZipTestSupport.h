// What the 7z handler tests share: a sample tree of files (folders, Chinese
// and other names, empty files and folders, POSIX modes) written to disk and
// given to writers, checks that a reader or a peer's extraction holds that
// tree, writing archives with passwords, and the peers bsdtar and Debian's
// python3-py7zr run as black boxes.
#pragma once

#include "handlers/common/HandlerTestKit.h"
#include "handlers/formats/FormatTestSupport.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/Utf8Text.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace SevenZipTest {

namespace fs = std::filesystem;

constexpr Int64 kFixedTime = 1650000000;

struct CTreeEntry {
    std::string path; // UTF-8, '/' separators
    bool isFolder { false };
    Bytes data;
    UInt32 mode { 0644 };
};

// Folders, nested files, a Chinese name, an empty file and an empty folder,
// a shell script, a private file and data that compresses and data that does not,
// and an x86-64 program.
std::vector<CTreeEntry> SampleTree();
// An ELF program of `size` bytes for `machine` (62: x86-64, 40: ARM) whose
// body is x86 machine code with many calls.
Bytes X86Program(std::size_t size, UInt16 machine = 62);
void WriteTree(fs::path const& root, std::vector<CTreeEntry> const& tree);
// The tree as update items, with POSIX modes in the attributes' high half.
std::vector<HandlerTest::CUpdateItem> UpdateItems(std::vector<CTreeEntry> const& tree);

// Lists and extracts (and tests) everything and compares with the tree:
// names, kinds, data, modes and the write time.
void ExpectReaderHoldsTree(IArchiveReader* reader, std::vector<CTreeEntry> const& tree, std::string const& label,
                           std::optional<std::wstring> const& password = std::nullopt);
// Compares what a peer extracted into `root` with the tree.
void ExpectFolderHoldsTree(fs::path const& root, std::vector<CTreeEntry> const& tree, std::string const& label,
                           bool checkModes = true);

struct CWritten {
    HRESULT result { E_FAIL };
    Bytes archive;
    UInt64 encodedBytes { 0 }; // what the writer says its encoders saw
};

// Writes items with the 7z library, the given method properties and password.
CWritten Write7z(HandlerTest::CHandlerLibrary const& library, std::vector<HandlerTest::CUpdateItem> const& items,
                 std::vector<std::pair<std::wstring, std::wstring>> const& properties,
                 std::optional<std::wstring> const& password = std::nullopt, IArchiveWriter* writer = nullptr);

HRESULT Open7z(HandlerTest::CHandlerLibrary const& library, Bytes archive, CComPtr<IArchiveReader>& reader,
               std::optional<std::wstring> const& password = std::nullopt);

// Archives built byte by byte: little-endian numbers, the format's
// variable-length number (values below 2^14), the signature and start header
// (with both CRCs) around packed streams and a header, and joined parts.
void PutLittle(Bytes& out, UInt64 value, int bytes);
void PutNumber(Bytes& out, UInt64 value);
Bytes SevenZipAround(Bytes const& packed, Bytes const& header);
Bytes Join(std::initializer_list<Bytes> parts);

// Python with py7zr (Debian's, under /usr/bin), run on a script.
bool HavePy7zr();
HandlerTest::CToolResult RunPython(std::string const& script, std::vector<std::string> const& arguments,
                                   fs::path const& folder);
// py7zr writes the files of `source` into `archive` with filters given as a
// Python list literal ("[{'id': py7zr.FILTER_LZMA2}]").
HandlerTest::CToolResult Py7zrWrite(fs::path const& archive, fs::path const& source, std::string const& filters,
                                    std::string const& password = {}, bool encryptHeader = false);
HandlerTest::CToolResult Py7zrExtract(fs::path const& archive, fs::path const& target, std::string const& password = {});

}
