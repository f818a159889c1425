// Reusable pieces for tests that drive a handler library through its entry
// points and interfaces, without the engine: loading a Cores/*.so, running
// peer tools (posix_spawn, never a shell), file-backed and
// non-seekable streams, an extract callback that collects items in memory and
// an update callback that feeds items from memory or files.
#pragma once

#include "core/RefCountedObject.h"
#include "engine/contract/HandlerEntry.h"
#include "engine/contract/HandlerInterfaces.h"
#include "platform/base/ComPtr.h"
#include "tests/support/TestFolder.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace HandlerTest {

using Bytes = std::vector<UInt8>;

// A handler library from the build's Cores folder, e.g. CHandlerLibrary("Zip").
class CHandlerLibrary {
public:
    explicit CHandlerLibrary(std::string const& name);
    ~CHandlerLibrary();
    CHandlerLibrary(CHandlerLibrary const&) = delete;
    CHandlerLibrary& operator=(CHandlerLibrary const&) = delete;

    bool IsLoaded() const { return m_module != nullptr; }
    std::string const& Error() const { return m_error; }
    GetHandlerInfoFunction GetInfo() const { return m_getInfo; }
    GUID ClassId() const;
    HRESULT CreateReader(CComPtr<IArchiveReader>& reader) const;
    HRESULT CreateWriter(CComPtr<IArchiveWriter>& writer) const;

    // The libraries the handler library names as needed at load time (its
    // DT_NEEDED entries), read from the file; empty when it cannot be read.
    static std::vector<std::string> NeededLibraries(std::string const& name);

private:
    void* m_module { nullptr };
    GetHandlerInfoFunction m_getInfo { nullptr };
    InstanstiateFunction m_instantiate { nullptr };
    std::string m_error;
};

Bytes ReadFileBytes(std::filesystem::path const& path);
void WriteFileBytes(std::filesystem::path const& path, Bytes const& data);
Bytes ToBytes(std::string const& text);
// Deterministic test data: text-like (compressible) or random-like.
Bytes MakeText(std::size_t size, unsigned seed = 1);
Bytes MakeNoise(std::size_t size, unsigned seed = 1);
// Machine-code-like data for the x86 branch converter: filler instructions
// without E8/E9 bytes and, every 16 bytes, a call (E8) whose 32-bit relative
// target is one of a few function entries in the data; such a call at offset
// p to entry t holds t - (p + 5). `calls` gets the offsets of the calls.
Bytes MakeX86Code(std::size_t size, std::vector<std::size_t>* calls = nullptr, unsigned seed = 1);

struct CToolResult {
    int exitCode { -1 };
    std::string output; // stdout and stderr together
};
// One member of a cpio "newc" archive (header, name, data, each padded to four
// bytes; time 1600000000), and a whole archive with its trailer: hostile
// archives are built with them byte by byte.
Bytes CpioNewcMember(std::string const& name, UInt32 mode, UInt32 inode, UInt32 links, std::string const& data,
                     UInt32 rdevMajor = 0, UInt32 rdevMinor = 0);
Bytes CpioNewcArchive(std::vector<Bytes> const& members);

// Runs a program found on PATH with these arguments. `input` goes to its
// standard input when given; its standard output goes to `outputFile` when
// given (then only standard error is collected).
CToolResult RunTool(std::vector<std::string> const& arguments, std::filesystem::path const& workingFolder = {},
                    std::string const* input = nullptr, std::filesystem::path const& outputFile = {});
bool HaveTool(std::string const& name);

// Streams over files: a seekable reader and a seekable writer.
CComPtr<ISeekReadStream> OpenFileStream(std::filesystem::path const& path);
CComPtr<IWriteStream> CreateFileStream(std::filesystem::path const& path);
CComPtr<ISeekReadStream> MemoryStream(Bytes data);

// A write stream that cannot seek, collecting what is written (a pipe's view).
class CSequentialWriteStream final : public IWriteStream, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IWriteStream)
public:
    HRESULT Write(const void* data, UInt32 size, UInt32* processed) override;
    Bytes const& Data() const { return m_data; }
    // Writes fail with this error once `limit` bytes are reached (a full disk).
    void FailAfter(std::size_t limit, HRESULT error) { m_limit = limit, m_error = error; }

private:
    Bytes m_data;
    std::size_t m_limit { SIZE_MAX };
    HRESULT m_error { S_OK };
};

// Property values read back from a reader.
std::optional<std::wstring> GetString(IArchiveReader* reader, UInt32 index, PROPID id);
std::optional<UInt64> GetNumber(IArchiveReader* reader, UInt32 index, PROPID id);
std::optional<bool> GetBool(IArchiveReader* reader, UInt32 index, PROPID id);
std::optional<FILETIME> GetTime(IArchiveReader* reader, UInt32 index, PROPID id);

// Opens a reader of `library` on a stream; S_OK or the open result.
HRESULT OpenReader(CHandlerLibrary const& library, ISeekReadStream* stream, CComPtr<IArchiveReader>& reader);

// The outcome of one item during an extraction.
struct CExtractedItem {
    Int32 askMode { -1 };
    Int32 result { -1 };
    bool hadStream { false };
    Bytes data;
};

// IExtractCallback collecting item data in memory. A password, when set, is
// given through IPasswordSource; indices listed in `refuse` get no stream.
class CMemoryExtractCallback final : public IExtractCallback, public IPasswordSource, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IExtractCallback, IPasswordSource)
public:
    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT GetStream(UInt32 index, IWriteStream** stream, Int32 askMode) override;
    HRESULT PrepareOperation(Int32 askMode) override;
    HRESULT SetOperationResult(Int32 result) override;
    HRESULT GetPassword(BSTR* password) override;

    std::optional<std::wstring> password;
    std::vector<UInt32> refuse;
    // Every call in order, as text ("GetStream 3", "Prepare 0", "Result 0", ...).
    std::vector<std::string> calls;
    std::map<UInt32, CExtractedItem> items;
    UInt64 total { 0 };
    UInt64 completed { 0 };
    int passwordRequests { 0 };

private:
    std::optional<UInt32> m_current;
    CComPtr<IWriteStream> m_stream;
};

// Extracts (or tests) every item; `callback` keeps what happened.
HRESULT ExtractAll(IArchiveReader* reader, bool test, CMemoryExtractCallback& callback);

// One entry of an update list.
struct CUpdateItem {
    bool newData { true };
    bool newProperties { true };
    UInt32 archiveIndex { 0xFFFFFFFF };
    std::wstring path;
    bool isFolder { false };
    bool anti { false };
    Bytes data;
    std::filesystem::path file; // read from this file instead of `data` when set
    bool sizeUnknown { false };  // size property all bits set
    bool skip { false };          // GetStream answers S_FALSE
    std::optional<UInt32> attributes;
    std::optional<FILETIME> writeTime;
    std::optional<FILETIME> creationTime;
    std::optional<FILETIME> accessTime;

    static CUpdateItem File(std::wstring path, Bytes data);
    static CUpdateItem Folder(std::wstring path);
    static CUpdateItem Keep(UInt32 archiveIndex);
    static CUpdateItem Rename(UInt32 archiveIndex, std::wstring path);
};

// IUpdateCallback feeding CUpdateItems; properties of kept or renamed items
// come from `reader` (as the engine forwards them). IPasswordSource2 answers
// `password` as defined when set.
class CMemoryUpdateCallback final : public IUpdateCallback, public IPasswordSource2, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IUpdateCallback, IPasswordSource2)
public:
    HRESULT SetTotal(UInt64 total) override;
    HRESULT SetCompleted(const UInt64* completed) override;
    HRESULT GetUpdateItemInfo(UInt32 index, Int32* newData, Int32* newProperties, UInt32* indexInArchive) override;
    HRESULT GetProperty(UInt32 index, PROPID id, PROPVARIANT* value) override;
    HRESULT GetStream(UInt32 index, IReadStream** stream) override;
    HRESULT SetOperationResult(Int32 result) override;
    HRESULT GetVolumeSize(UInt32 index, UInt64* size) override;
    HRESULT GetVolumeStream(UInt32 index, IWriteStream** stream) override;
    HRESULT Reserved() override;
    HRESULT GetPassword2(Int32* defined, BSTR* password) override;

    std::vector<CUpdateItem> items;
    CComPtr<IArchiveReader> reader;
    std::optional<std::wstring> password;
    std::vector<Int32> results;
    std::vector<UInt32> streamsGiven;
    UInt64 total { 0 };
    UInt64 completed { 0 };
    int passwordRequests { 0 };
};

// Writes `items` with a handler from `library` (or `writer` when given) into
// `output`; `properties` are passed through IPropertySetter first.
HRESULT WriteArchive(CHandlerLibrary const& library, IWriteStream* output, CMemoryUpdateCallback& callback,
                     std::vector<std::pair<std::wstring, PROPVARIANT>> const& properties = {},
                     IArchiveWriter* writer = nullptr);

PROPVARIANT PropNumber(UInt32 value);
// The returned value owns a BSTR: free it with VariantClear (WriteArchive's
// caller may leave that to ClearProperties).
PROPVARIANT PropText(std::wstring const& text);
void ClearProperties(std::vector<std::pair<std::wstring, PROPVARIANT>>& properties);

}
