// What the zip tests share: the Zip.so library, a small corpus of files
// written to disk for peer tools, and the check that an archive holds exactly
// that corpus, byte for byte.
#pragma once

#include "handlers/common/HandlerTestKit.h"

#include <map>
#include <string>

namespace ZipTest {

using namespace HandlerTest;

CHandlerLibrary& ZipLibrary();

// Relative paths ('/' separators, UTF-8) and their contents.
struct CCorpus {
    std::map<std::string, Bytes> files;
};

// A few kinds of data: text, incompressible bytes, an empty file, a file that
// crosses the 64 KiB mark, nested folders; with `unicode`, Chinese names.
CCorpus WriteCorpus(std::filesystem::path const& root, bool unicode);

// The program's form of a corpus path: '\' separators, wide text.
std::wstring ProgramPath(std::string const& path);

// Opens the archive file with Zip.so, extracts every item to memory and checks
// that every corpus file is there with its bytes and an Ok result.
void ExpectHoldsCorpus(std::filesystem::path const& archive, CCorpus const& corpus, std::optional<std::wstring> password = {});

// Finds the index of an item by its program path.
std::optional<UInt32> FindItem(IArchiveReader* reader, std::wstring const& path);

// Writes items to an archive file with Zip.so.
HRESULT WriteZip(std::filesystem::path const& archive, CMemoryUpdateCallback& callback,
                 std::vector<std::pair<std::wstring, PROPVARIANT>> properties = {});

}
