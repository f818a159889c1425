// Conveniences the format handler tests add on top of the shared handler test
// kit (tests/handlers/common): a library object that makes readers and writers
// directly, whole-archive listing, extraction into memory with a check of the
// call order, update runs from plain item lists, method properties from text,
// and peer tools run with their standard output kept apart and a UTF-8 locale.
#pragma once

#include "handlers/common/HandlerTestKit.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using Bytes = HandlerTest::Bytes;
using HandlerTest::ReadFileBytes;
using HandlerTest::WriteFileBytes;

inline Bytes TextBytes(std::string const& text) { return HandlerTest::ToBytes(text); }
// Compressible, deterministic data.
inline Bytes PatternBytes(std::size_t size, unsigned seed = 1) { return HandlerTest::MakeText(size, seed); }
inline bool ToolExists(std::string const& name) { return HandlerTest::HaveTool(name); }

// A handler library from bin/Cores, with its properties and objects at hand.
class CFormatLibrary {
public:
    explicit CFormatLibrary(std::string const& name) : m_library(name) {}

    bool Loaded() const { return m_library.IsLoaded(); }
    GUID ClassId() const { return m_library.ClassId(); }
    HandlerTest::CHandlerLibrary const& Library() const { return m_library; }
    std::optional<std::wstring> TextProperty(PROPID id) const;
    Bytes BytesProperty(PROPID id) const;
    CComPtr<IArchiveReader> CreateReader() const;
    CComPtr<IArchiveWriter> CreateWriter() const;

private:
    HandlerTest::CHandlerLibrary m_library;
};

HRESULT OpenBytes(CFormatLibrary const& library, Bytes bytes, CComPtr<IArchiveReader>& reader,
                  IOpenProgress* callback = nullptr);
HRESULT OpenStream(CFormatLibrary const& library, ISeekReadStream* stream, CComPtr<IArchiveReader>& reader,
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
// The index of the first item whose path equals `path`, or -1.
int FindItem(std::vector<CListedItem> const& items, std::wstring const& path);

struct CExtractRun {
    HRESULT result { E_FAIL };
    std::map<UInt32, HandlerTest::CExtractedItem> items;
    std::optional<UInt64> total;
    // Calls out of order: a result without a prepared item, a second
    // prepare, an item left without a result.
    int protocolErrors { 0 };
    // A one-pass extraction: the path of every item offered, in order.
    std::vector<std::wstring> offered;
};

// Extracts (or tests) the given items, or all with an empty list, into memory.
CExtractRun ExtractToMemory(IArchiveReader* reader, std::vector<UInt32> const& indices = {}, bool test = false);

// Bytes behind a stream that does not tell its size (as a decompressing
// stream does not), counting what is read: all of it, and what is read again
// from before the furthest point already read. A reading in one pass reads
// nothing again.
class CReadCountingStream final : public ISeekReadStream, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(ISeekReadStream, IReadStream)
public:
    explicit CReadCountingStream(Bytes bytes);
    HRESULT Read(void* data, UInt32 size, UInt32* processed) override;
    HRESULT Seek(Int64 offset, UInt32 origin, UInt64* position) override;

    UInt64 bytesRead { 0 };
    UInt64 rereadBytes { 0 };

private:
    CComPtr<ISeekReadStream> m_inner;
    UInt64 m_position { 0 };
    UInt64 m_furthest { 0 };
};

// Opens through IOnePassReader (E_NOINTERFACE when the reader lacks it).
HRESULT OpenStreamForOnePass(CFormatLibrary const& library, ISeekReadStream* stream, CComPtr<IArchiveReader>& reader);
// Extracts (or tests) in one pass the items whose paths `select` picks; the
// offered paths are checked to come in archive order, each item known to the
// reader when offered (else the run fails with E_UNEXPECTED).
CExtractRun ExtractOnePassToMemory(IArchiveReader* reader, std::function<bool(std::wstring const& path)> select,
                                   bool test = false);

// One item given to a writer (see HandlerTest::CUpdateItem for the fields).
struct CUpdateEntry {
    std::wstring path;
    bool isFolder { false };
    Bytes data;
    std::optional<FILETIME> writeTime;
    std::optional<UInt32> attributes;
    std::optional<UInt32> archiveIndex;
    bool newData { true };
    bool newProperties { true };
    bool sizeUnknown { false };
    bool unreadable { false };
};

CUpdateEntry NewFileEntry(std::wstring path, Bytes data, std::optional<FILETIME> writeTime = std::nullopt,
                          std::optional<UInt32> attributes = std::nullopt);

struct CUpdateRun {
    HRESULT result { E_FAIL };
    Bytes archive;
    std::vector<Int32> results;
};

// Runs UpdateItems into a seekable memory stream; `oldReader` answers the
// properties of kept items.
CUpdateRun UpdateToMemory(IArchiveWriter* writer, std::vector<CUpdateEntry> const& entries,
                          IArchiveReader* oldReader = nullptr);
// Sets method properties; a value of digits becomes a number, as the engine passes it.
HRESULT SetWriterProperties(IUnknown* writer, std::vector<std::pair<std::wstring, std::wstring>> const& properties);

struct CToolResult {
    int exitCode { -1 };
    std::string output; // standard output
    std::string errors; // standard error
};

// Runs a peer tool in a folder (no shell) with LC_ALL=C.UTF-8, so that it reads
// and writes UTF-8 names whatever locale the tests run in.
CToolResult RunTool(std::vector<std::string> const& arguments, std::filesystem::path const& folder);

FILETIME FileTimeFromUnixSeconds(Int64 seconds);

Bytes Concatenate(std::vector<Bytes> const& parts);
// The stream of item `index` from the reader's IItemStreamSource, as the seekable
// stream the program opens an inner archive from; null when any step fails.
CComPtr<ISeekReadStream> SeekableItemStream(IArchiveReader* reader, UInt32 index);

// A packed tar read by the `outer` format: the tar inside opens through the
// item stream and holds exactly `files` (path, bytes), and an update that
// keeps the item writes the archive back byte for byte.
void ExpectPackedTarRoundTrip(CFormatLibrary const& outer, Bytes const& archive,
                              std::map<std::wstring, Bytes> const& files);
