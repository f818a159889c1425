// Bench driver: creates, extracts or tests a zip archive of a folder through
// Zip.so's interfaces, the way the engine will, so that the handler can be
// timed against Info-ZIP before the command-line front end exists.
//
//   ZipBench create ARCHIVE FOLDER [LEVEL [METHOD]]
//   ZipBench extract ARCHIVE FOLDER
//   ZipBench test ARCHIVE
#include "folders/ItemProperty.h"
#include "handlers/common/HandlerTestKit.h"
#include "platform/base/CodePages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace HandlerTest;

namespace {

// Converts in two passes: the first call with no output buffer returns the byte count, and the
// second fills the string. Empty input or a failed conversion gives an empty string, since needed
// is then 0 or less.
std::string ToUtf8(std::wstring const& text)
{
    int const length = static_cast<int>(text.size());
    int const needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(needed, 0)), '\0');
    if (needed > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), needed, nullptr, nullptr);
    return bytes;
}

// The reverse of ToUtf8, using the same two-pass conversion.
std::wstring FromUtf8(std::string const& bytes)
{
    int const length = static_cast<int>(bytes.size());
    int const needed = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(std::max(needed, 0)), L'\0');
    if (needed > 0)
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, text.data(), needed);
    return text;
}

// Writes each extracted item to a file below the output folder.
class CDiskExtractCallback final : public IExtractCallback, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IExtractCallback)
public:
    // Stores the reader without taking a reference, so the caller must keep it alive through
    // Extract.
    CDiskExtractCallback(IArchiveReader* reader, std::filesystem::path root) : m_reader(reader), m_root(std::move(root)) {}

    HRESULT SetTotal(UInt64) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*) override { return S_OK; }
    // For any ask mode other than Extract, such as testing, this returns S_OK with no stream, so
    // nothing is written to disk.
    HRESULT GetStream(UInt32 index, IWriteStream** stream, Int32 askMode) override
    {
        *stream = nullptr;
        if (askMode != static_cast<Int32>(AskMode::Extract))
            return S_OK;
        auto const path = GetString(m_reader, index, kpidPath);
        if (!path)
            return E_FAIL;
        // Archive paths use backslashes; here they become slashes, so "a\\b.txt" lands at
        // root/a/b.txt.
        std::wstring relative = *path;
        for (wchar_t& c : relative) {
            if (c == L'\\')
                c = L'/';
        }
        std::filesystem::path const target = m_root / ToUtf8(relative);
        // An item with no folder property counts as a file. A folder is created along with its
        // parents; for a file, only its parent folders are created before it is opened.
        if (GetBool(m_reader, index, kpidIsFolder).value_or(false)) {
            std::filesystem::create_directories(target);
            return S_OK;
        }
        std::filesystem::create_directories(target.parent_path());
        auto file = CreateFileStream(target);
        if (!file)
            return E_FAIL;
        *stream = file.Detach();
        return S_OK;
    }
    HRESULT PrepareOperation(Int32) override { return S_OK; }
    HRESULT SetOperationResult(Int32 result) override
    {
        // Counts every item whose result is not Ok; ExtractOrTest fails if the count is nonzero.
        if (result != static_cast<Int32>(ItemResult::Ok))
            ++failures;
        return S_OK;
    }

    int failures { 0 };

private:
    IArchiveReader* m_reader;
    std::filesystem::path m_root;
};

// Collects every entry below the folder and sorts the paths, so the archive's item order does not
// depend on directory iteration order. Relative names are converted to backslash form; folders go
// in as folder items, and files go in with their source path.
int Create(char** argv, int argc)
{
    CHandlerLibrary library("Zip");
    CComPtr<CMemoryUpdateCallback> callback(new CMemoryUpdateCallback);
    std::filesystem::path const root = argv[3];
    std::vector<std::filesystem::path> paths;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(root))
        paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (auto const& path : paths) {
        std::string const relative = std::filesystem::relative(path, root).string();
        std::wstring name = FromUtf8(relative);
        for (wchar_t& c : name) {
            if (c == L'/')
                c = L'\\';
        }
        if (std::filesystem::is_directory(path)) {
            callback->items.push_back(CUpdateItem::Folder(name));
        } else {
            CUpdateItem item;
            item.path = name;
            item.file = path;
            callback->items.push_back(std::move(item));
        }
    }
    std::vector<std::pair<std::wstring, PROPVARIANT>> properties;
    // The fourth argument becomes property "x" as a number. The fifth becomes "m", with each byte
    // widened to one wide character.
    if (argc > 4)
        properties.emplace_back(L"x", PropNumber(static_cast<UInt32>(std::atoi(argv[4]))));
    if (argc > 5) {
        std::string const method = argv[5];
        properties.emplace_back(L"m", PropText(std::wstring(method.begin(), method.end())));
    }
    auto output = CreateFileStream(argv[2]);
    HRESULT const result = WriteArchive(library, output, *callback, properties);
    // Frees the PROPVARIANT values once WriteArchive is done with them.
    ClearProperties(properties);
    if (result != S_OK) {
        std::fprintf(stderr, "create failed: %08x\n", static_cast<unsigned>(result));
        return 1;
    }
    return 0;
}

int ExtractOrTest(char** argv, bool test)
{
    CHandlerLibrary library("Zip");
    CComPtr<IArchiveReader> reader;
    if (OpenReader(library, OpenFileStream(argv[2]), reader) != S_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    // When testing, the root is an empty path, since GetStream never uses it in that mode.
    CComPtr<CDiskExtractCallback> callback(new CDiskExtractCallback(reader, test ? std::filesystem::path() : argv[3]));
    // Passing nullptr with kExtractAllItems selects every item; the third argument is 1 for a test
    // and 0 for extraction.
    HRESULT const result = reader->Extract(nullptr, kExtractAllItems, test ? 1 : 0, callback);
    if (result != S_OK || callback->failures) {
        std::fprintf(stderr, "%s failed: %08x, %d items\n", test ? "test" : "extract", static_cast<unsigned>(result), callback->failures);
        return 1;
    }
    return 0;
}

}

int main(int argc, char** argv)
{
    // create and extract need both ARCHIVE and FOLDER, so four arguments; test needs only ARCHIVE.
    if (argc >= 4 && std::strcmp(argv[1], "create") == 0)
        return Create(argv, argc);
    if (argc >= 4 && std::strcmp(argv[1], "extract") == 0)
        return ExtractOrTest(argv, false);
    if (argc >= 3 && std::strcmp(argv[1], "test") == 0)
        return ExtractOrTest(argv, true);
    std::fprintf(stderr, "usage: ZipBench create ARCHIVE FOLDER [LEVEL [METHOD]] | extract ARCHIVE FOLDER | test ARCHIVE\n");
    return 2;
}
