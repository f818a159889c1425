// What the format handler tests share: loading a handler library from
// bin/Cores the way the program does, callbacks that extract into memory and
// update from memory, temporary folders, and running the peer tools (GNU tar,
// bsdtar, gzip, bzip2, pigz) as oracles without a shell.
#pragma once

#include "engine/contract/HandlerEntry.h"
#include "engine/contract/HandlerInterfaces.h"
#include "platform/base/ComPtr.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<UInt8>;

// A handler library opened with dlopen for the length of a test.
class CHandlerLibrary {
public:
    explicit CHandlerLibrary(std::string const& name);
    ~CHandlerLibrary();
    CHandlerLibrary(CHandlerLibrary const&) = delete;
    CHandlerLibrary& operator=(CHandlerLibrary const&) = delete;

    bool Loaded() const { return m_module != nullptr; }
    GUID ClassId() const;
    // A handler property as text (BSTR answers), or raw bytes for the signature.
    std::optional<std::wstring> TextProperty(PROPID id) const;
    Bytes BytesProperty(PROPID id) const;
    CComPtr<IArchiveReader> CreateReader() const;
    CComPtr<IArchiveWriter> CreateWriter() const;

private:
    void* m_module { nullptr };
    GetHandlerInfoFunction m_getInfo { nullptr };
    InstanstiateFunction m_instantiate { nullptr };
};

// Opens bytes (or a stream) with a new reader of the library.
HRESULT OpenBytes(CHandlerLibrary const& library, Bytes bytes, CComPtr<IArchiveReader>& reader,
                  IOpenProgress* callback = nullptr);
HRESULT OpenStream(CHandlerLibrary const& library, ISeekReadStream* stream, CComPtr<IArchiveReader>& reader,
                   IOpenProgress* callback = nullptr);

struct CListedItem {
    std::wstring path;
    bool pathEmpty { false };
    bool isFolder { false };
    std::optional<UInt64> size;
    std::optional<UInt64> packedSize;
    std::optional<UInt32> attributes;
    std::optional<FILETIME> writeTime;
    std::optional<FILETIME> accessTime;
    std::optional<std::wstring> user;
    std::optional<std::wstring> group;
    std::optional<std::wstring> method;
    bool encrypted { false };
};

std::vector<CListedItem> ListItems(IArchiveReader* reader);
// The path of the first item whose path equals `path`, or -1.
int FindItem(std::vector<CListedItem> const& items, std::wstring const& path);

struct CExtractedItem {
    Bytes data;
    bool hadStream { false };
    std::optional<Int32> result;
    std::optional<Int32> askMode;
};

struct CExtractRun {
    HRESULT result { E_FAIL };
    std::map<UInt32, CExtractedItem> items;
    std::optional<UInt64> total;
    // Calls out of order (result before prepare, two results, ...).
    int protocolErrors { 0 };
};

// Extracts (or tests) the given items, or all with an empty list, into memory.
CExtractRun ExtractToMemory(IArchiveReader* reader, std::vector<UInt32> const& indices = {}, bool test = false);

// One item given to a writer.
struct CUpdateEntry {
    std::wstring path;
    bool isFolder { false };
    Bytes data;
    std::optional<FILETIME> writeTime;
    std::optional<UInt32> attributes;
    // Taken from the old archive: its index there, and whether data and
    // properties are new.
    std::optional<UInt32> archiveIndex;
    bool newData { true };
    bool newProperties { true };
    bool sizeUnknown { false }; // report no size (as for standard input)
    bool unreadable { false };  // the stream cannot be opened (S_FALSE)
};

CUpdateEntry NewFileEntry(std::wstring path, Bytes data, std::optional<FILETIME> writeTime = std::nullopt,
                          std::optional<UInt32> attributes = std::nullopt);

struct CUpdateRun {
    HRESULT result { E_FAIL };
    Bytes archive;
    std::vector<Int32> results;
};

// Runs UpdateItems into memory; `oldReader` answers properties of kept items.
CUpdateRun UpdateToMemory(IArchiveWriter* writer, std::vector<CUpdateEntry> const& entries,
                          IArchiveReader* oldReader = nullptr);
// Sets method properties on a writer; a value of digits becomes a number.
HRESULT SetWriterProperties(IUnknown* writer, std::vector<std::pair<std::wstring, std::wstring>> const& properties);

// A fresh folder under the system temporary folder, removed with its content.
class CTestFolder {
public:
    CTestFolder();
    ~CTestFolder();
    std::filesystem::path const& Path() const { return m_path; }
    std::filesystem::path operator/(std::string const& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

Bytes ReadFileBytes(std::filesystem::path const& path);
void WriteFileBytes(std::filesystem::path const& path, Bytes const& bytes);
Bytes TextBytes(std::string const& text);
// Bytes of a pseudo-random pattern that compresses a little.
Bytes PatternBytes(std::size_t size, UInt32 seed = 1);

struct CToolResult {
    int exitCode { -1 };
    std::string output; // standard output
    std::string errors; // standard error
};

// Runs a program with arguments (no shell) in a folder, optionally feeding stdin.
CToolResult RunTool(std::vector<std::string> const& arguments, std::filesystem::path const& folder,
                    Bytes const* input = nullptr);
bool ToolExists(std::string const& name);

FILETIME FileTimeFromUnixSeconds(Int64 seconds);
