// Format test conveniences over the shared handler test kit.
#include "handlers/formats/FormatTestSupport.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/kit/MemoryStreams.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/UnixTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using HandlerTest::CMemoryExtractCallback;
using HandlerTest::CMemoryUpdateCallback;
using HandlerTest::CUpdateItem;
using HandlerTest::GetBool;
using HandlerTest::GetNumber;
using HandlerTest::GetString;
using HandlerTest::GetTime;
using HandlerTest::MemoryStream;

// Asks the library's info entry point for one handler property. The result is empty when the
// library failed to load (GetInfo is null) or when the call does not return S_OK. PropVariantInit
// sets VT_EMPTY, so VariantClear has nothing to free when nothing was filled in, and it frees the
// BSTR otherwise.
std::optional<std::wstring> CFormatLibrary::TextProperty(PROPID id) const
{
    PROPVARIANT value;
    PropVariantInit(&value);
    std::optional<std::wstring> text;
    if (m_library.GetInfo() && m_library.GetInfo()(id, &value) == S_OK)
        text = PropGetString(value);
    VariantClear(&value);
    return text;
}

// Binary properties such as the start signature come back as a BSTR used as a raw byte buffer. The
// length is therefore taken with SysStringByteLen, not as a character count: the three-byte BZh
// signature yields exactly three bytes. Any variant type other than VT_BSTR gives an empty result.
Bytes CFormatLibrary::BytesProperty(PROPID id) const
{
    PROPVARIANT value;
    PropVariantInit(&value);
    Bytes bytes;
    if (m_library.GetInfo() && m_library.GetInfo()(id, &value) == S_OK && value.vt == VT_BSTR) {
        auto const* raw = reinterpret_cast<const UInt8*>(value.bstrVal);
        bytes.assign(raw, raw + SysStringByteLen(value.bstrVal));
    }
    VariantClear(&value);
    return bytes;
}

// The library's HRESULT is dropped; callers see a null pointer when no reader could be made.
CComPtr<IArchiveReader> CFormatLibrary::CreateReader() const
{
    CComPtr<IArchiveReader> reader;
    m_library.CreateReader(reader);
    return reader;
}

CComPtr<IArchiveWriter> CFormatLibrary::CreateWriter() const
{
    CComPtr<IArchiveWriter> writer;
    m_library.CreateWriter(writer);
    return writer;
}

// Creates a new reader and opens it, passing kMaxStartOffset as the limit on how far into the
// stream the format may start. Any result other than S_OK, including S_FALSE for an unrecognised
// stream, releases the reader, so the caller never keeps a half-opened one. E_FAIL means no reader
// could be created at all.
HRESULT OpenStream(CFormatLibrary const& library, ISeekReadStream* stream, CComPtr<IArchiveReader>& reader,
                   IOpenProgress* callback)
{
    reader = library.CreateReader();
    if (!reader)
        return E_FAIL;
    UInt64 const maxStart = kMaxStartOffset;
    HRESULT const result = reader->Open(stream, &maxStart, callback);
    if (result != S_OK)
        reader.Release();
    return result;
}

// The bytes are moved into an in-memory seekable stream, so callers can pass a temporary archive.
HRESULT OpenBytes(CFormatLibrary const& library, Bytes bytes, CComPtr<IArchiveReader>& reader, IOpenProgress* callback)
{
    return OpenStream(library, MemoryStream(std::move(bytes)), reader, callback);
}

// Reads a fixed set of properties for each item, and returns an empty list if the count cannot be
// read. An absent property leaves its optional field empty, while isFolder and encrypted default
// to false.
std::vector<CListedItem> ListItems(IArchiveReader* reader)
{
    std::vector<CListedItem> items;
    UInt32 count = 0;
    if (reader->GetItemCount(&count) != S_OK)
        return items;
    for (UInt32 i = 0; i < count; ++i) {
        CListedItem item;
        auto path = GetString(reader, i, kpidPath);
        // pathEmpty records that no path property was given at all; path itself falls back to
        // empty text.
        item.pathEmpty = !path;
        item.path = path.value_or(L"");
        item.isFolder = GetBool(reader, i, kpidIsFolder).value_or(false);
        item.size = GetNumber(reader, i, kpidSize);
        item.packedSize = GetNumber(reader, i, kpidPackedSize);
        if (auto attributes = GetNumber(reader, i, kpidAttributes))
            item.attributes = static_cast<UInt32>(*attributes);
        item.writeTime = GetTime(reader, i, kpidWriteTime);
        item.accessTime = GetTime(reader, i, kpidAccessTime);
        item.user = GetString(reader, i, kpidUser);
        item.group = GetString(reader, i, kpidGroup);
        item.method = GetString(reader, i, kpidMethod);
        item.encrypted = GetBool(reader, i, kpidEncrypted).value_or(false);
        items.push_back(std::move(item));
    }
    return items;
}

// Returns the index of the first item with exactly this path, or -1 when none matches.
int FindItem(std::vector<CListedItem> const& items, std::wstring const& path)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].path == path)
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

// The run's items and its count of calls out of order.
void CollectRun(CMemoryExtractCallback const* callback, CExtractRun& run)
{
    // total is copied only when the callback received a total or saw any call, so a run that never
    // reached the callback keeps CExtractRun's default.
    run.items = callback->items;
    if (callback->total || callback->calls.size())
        run.total = callback->total;
    // Each item: GetStream, then one Prepare, then one Result.
    enum class Step { Idle, Streamed, Prepared } step = Step::Idle;
    // Each call out of place adds one error, and an item still unfinished after the last call adds
    // one more. For example, GetStream, Prepare, Result, GetStream, Result counts one error,
    // because the second Result arrives in the Streamed state. Entries starting with other words
    // are ignored.
    for (auto const& call : callback->calls) {
        if (call.rfind("GetStream", 0) == 0) {
            run.protocolErrors += step != Step::Idle;
            step = Step::Streamed;
        } else if (call.rfind("Prepare", 0) == 0) {
            run.protocolErrors += step != Step::Streamed;
            step = Step::Prepared;
        } else if (call.rfind("Result", 0) == 0) {
            run.protocolErrors += step != Step::Prepared;
            step = Step::Idle;
        }
    }
    run.protocolErrors += step != Step::Idle;
}

// Picks the items of a one-pass extraction by their paths.
class CPathSelection final : public IItemSelection, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IItemSelection)
public:
    CPathSelection(IArchiveReader* reader, std::function<bool(std::wstring const&)> select, CExtractRun& run)
        : m_reader(reader)
        , m_select(std::move(select))
        , m_run(run)
    {
    }

    // The item count is read on every call, so it may grow between calls. The index must equal the
    // number of items already offered, so items must come as 0, 1, 2 and so on with no gap or
    // repeat, and must lie below that count; otherwise E_UNEXPECTED is returned. An item with no
    // path is offered as empty text.
    HRESULT SelectItem(UInt32 index, Int32* selected) override
    {
        UInt32 count = 0;
        RINOK(m_reader->GetItemCount(&count));
        // Every item in archive order, each known to the reader when offered.
        if (index != m_run.offered.size() || index >= count)
            return E_UNEXPECTED;
        std::optional<std::wstring> path = GetString(m_reader, index, kpidPath);
        m_run.offered.push_back(path.value_or(L""));
        *selected = m_select(m_run.offered.back()) ? 1 : 0;
        return S_OK;
    }

private:
    IArchiveReader* m_reader;
    std::function<bool(std::wstring const&)> m_select;
    // The run is held by reference and must outlive every SelectItem call.
    CExtractRun& m_run;
};

}

// An empty index list means every item, passed as kExtractAllItems with a null index array; test
// mode is passed as 1 and extraction as 0.
CExtractRun ExtractToMemory(IArchiveReader* reader, std::vector<UInt32> const& indices, bool test)
{
    CExtractRun run;
    CComPtr<CMemoryExtractCallback> callback = new CMemoryExtractCallback;
    if (indices.empty())
        run.result = reader->Extract(nullptr, kExtractAllItems, test ? 1 : 0, callback);
    else
        run.result = reader->Extract(indices.data(), static_cast<UInt32>(indices.size()), test ? 1 : 0, callback);
    CollectRun(callback, run);
    return run;
}

CReadCountingStream::CReadCountingStream(Bytes bytes) : m_inner(MemoryStream(std::move(bytes))) {}

// bytesRead counts every byte, including those from a read that fails after a partial transfer.
// rereadBytes counts only bytes below the furthest position reached. Example: read 100 bytes from
// 0, seek to 40, read 100 more. That gives bytesRead 200, rereadBytes min(100, 100 - 40) = 60, and
// a new furthest mark of 140.
HRESULT CReadCountingStream::Read(void* data, UInt32 size, UInt32* processed)
{
    UInt32 got = 0;
    HRESULT const result = m_inner->Read(data, size, &got);
    bytesRead += got;
    if (m_position < m_furthest)
        rereadBytes += std::min<UInt64>(got, m_furthest - m_position);
    m_position += got;
    m_furthest = std::max(m_furthest, m_position);
    if (processed)
        *processed = got;
    return result;
}

HRESULT CReadCountingStream::Seek(Int64 offset, UInt32 origin, UInt64* position)
{
    // The inner stream writes the new position straight into m_position, which Read uses to tell a
    // reread from new data; a seek alone changes neither the counts nor the furthest mark.
    RINOK(m_inner->Seek(offset, origin, &m_position));
    if (position)
        *position = m_position;
    return S_OK;
}

// Returns E_NOINTERFACE both when no reader can be made and when the reader lacks IOnePassReader,
// and passes no progress callback. A failed open releases the reader, as OpenStream does.
HRESULT OpenStreamForOnePass(CFormatLibrary const& library, ISeekReadStream* stream, CComPtr<IArchiveReader>& reader)
{
    reader = library.CreateReader();
    CComPtr<IOnePassReader> onePass;
    if (!reader || reader.QueryInterface(onePass) != S_OK || !onePass)
        return E_NOINTERFACE;
    HRESULT const result = onePass->OpenForOnePass(stream, nullptr);
    if (result != S_OK)
        reader.Release();
    return result;
}

// A reader without IOnePassReader gets back a default run and nothing is called. Otherwise the
// selection writes the offered paths into run while ExtractOnePass runs, and CollectRun then adds
// the callback's record to the same run.
CExtractRun ExtractOnePassToMemory(IArchiveReader* reader, std::function<bool(std::wstring const& path)> select,
                                   bool test)
{
    CExtractRun run;
    CComPtr<IOnePassReader> onePass;
    if (reader->QueryInterface(IOnePassReader::kInterfaceId, reinterpret_cast<void**>(onePass.Out())) != S_OK)
        return run;
    CComPtr<CMemoryExtractCallback> callback = new CMemoryExtractCallback;
    CComPtr<CPathSelection> selection = new CPathSelection(reader, std::move(select), run);
    run.result = onePass->ExtractOnePass(selection, test ? 1 : 0, callback);
    CollectRun(callback, run);
    return run;
}

CUpdateEntry NewFileEntry(std::wstring path, Bytes data, std::optional<FILETIME> writeTime, std::optional<UInt32> attributes)
{
    CUpdateEntry entry;
    entry.path = std::move(path);
    entry.data = std::move(data);
    entry.writeTime = writeTime;
    entry.attributes = attributes;
    return entry;
}

// Converts each entry into the update callback's item form. An absent archiveIndex becomes
// 0xFFFFFFFF, and unreadable becomes skip, so GetStream answers S_FALSE for that item. oldReader
// supplies the properties of kept items, and the writer is told the entry count.
CUpdateRun UpdateToMemory(IArchiveWriter* writer, std::vector<CUpdateEntry> const& entries, IArchiveReader* oldReader)
{
    CUpdateRun run;
    CComPtr<CMemoryUpdateCallback> callback = new CMemoryUpdateCallback;
    callback->reader = oldReader;
    for (auto const& entry : entries) {
        CUpdateItem item;
        item.newData = entry.newData;
        item.newProperties = entry.newProperties;
        item.archiveIndex = entry.archiveIndex.value_or(0xFFFFFFFFu);
        item.path = entry.path;
        item.isFolder = entry.isFolder;
        item.data = entry.data;
        item.sizeUnknown = entry.sizeUnknown;
        item.skip = entry.unreadable;
        item.attributes = entry.attributes;
        item.writeTime = entry.writeTime;
        callback->items.push_back(std::move(item));
    }
    // Seekable, as the program's output files are (tar patches sizes it learns late).
    CComPtr<CBufferWriteStream> output = new CBufferWriteStream;
    run.result = writer->UpdateItems(output, static_cast<UInt32>(entries.size()), callback);
    // The archive bytes and per-item results are copied out even when UpdateItems fails, so tests
    // can inspect partial output.
    run.archive = output->Data();
    run.results = callback->results;
    return run;
}

// Turns text settings into variants. Text made only of digits becomes a UInt32 (x=5 gives 5).
// Other non-empty text becomes a string (d=300k stays text). Empty text leaves the value VT_EMPTY.
// The names point into properties, which outlive the call, and every value is cleared afterwards,
// whatever SetProperties returned.
HRESULT SetWriterProperties(IUnknown* writer, std::vector<std::pair<std::wstring, std::wstring>> const& properties)
{
    CComPtr<IPropertySetter> setter;
    if (writer->QueryInterface(IPropertySetter::kInterfaceId, reinterpret_cast<void**>(setter.Out())) != S_OK)
        return E_NOINTERFACE;
    std::vector<const wchar_t*> names;
    std::vector<PROPVARIANT> values(properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i) {
        names.push_back(properties[i].first.c_str());
        PropVariantInit(&values[i]);
        std::wstring const& text = properties[i].second;
        bool const digits = !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
        if (digits)
            PropSetUInt32(&values[i], static_cast<UInt32>(std::stoul(text)));
        else if (!text.empty())
            PropSetString(&values[i], text);
    }
    HRESULT const result = setter->SetProperties(names.data(), values.data(), static_cast<UInt32>(values.size()));
    for (auto& value : values)
        VariantClear(&value);
    return result;
}

CToolResult RunTool(std::vector<std::string> const& arguments, std::filesystem::path const& folder)
{
    // Inherited by the tool; the test process's own locale is not changed.
    setenv("LC_ALL", "C.UTF-8", 1);
    // Standard output goes to a file in a scratch folder and is read back as output. What the kit
    // collects, here standard error only, becomes the third field.
    CTestFolder scratch;
    auto const outputFile = scratch / "stdout";
    HandlerTest::CToolResult const ran = HandlerTest::RunTool(arguments, folder, nullptr, outputFile);
    Bytes const output = ReadFileBytes(outputFile);
    return CToolResult { ran.exitCode, std::string(output.begin(), output.end()), ran.output };
}

FILETIME FileTimeFromUnixSeconds(Int64 seconds)
{
    // Gives a zeroed FILETIME when the seconds cannot be converted.
    return FileTimeFromUnix(seconds).value_or(FILETIME {});
}

Bytes Concatenate(std::vector<Bytes> const& parts)
{
    Bytes out;
    for (auto const& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

CComPtr<ISeekReadStream> SeekableItemStream(IArchiveReader* reader, UInt32 index)
{
    CComPtr<IItemStreamSource> source;
    CComPtr<IReadStream> stream;
    CComPtr<ISeekReadStream> seekable;
    // Succeeds only if the reader offers IItemStreamSource, returns a non-null stream for the
    // item, and that stream also supports ISeekReadStream; any failing step gives a null pointer.
    if (reader->QueryInterface(IItemStreamSource::kInterfaceId, reinterpret_cast<void**>(source.Out())) != S_OK
        || source->GetItemStream(index, stream.Out()) != S_OK || !stream
        || stream->QueryInterface(ISeekReadStream::kInterfaceId, reinterpret_cast<void**>(seekable.Out())) != S_OK)
        return {};
    return seekable;
}

// Opens the outer archive, opens a Tar reader on the stream of its first item, and checks each
// expected file's bytes by path. It then takes IArchiveWriter from the outer reader and rewrites
// the archive, keeping item 0 with neither new data nor new properties; the result must equal the
// input byte for byte. A failing ASSERT ends only this helper, not the calling test.
void ExpectPackedTarRoundTrip(CFormatLibrary const& outer, Bytes const& archive,
                              std::map<std::wstring, Bytes> const& files)
{
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(OpenBytes(outer, archive, reader), S_OK);
    CComPtr<ISeekReadStream> seekable = SeekableItemStream(reader, 0);
    ASSERT_TRUE(seekable);
    CFormatLibrary const tar("Tar");
    CComPtr<IArchiveReader> inner;
    ASSERT_EQ(OpenStream(tar, seekable, inner), S_OK);
    auto const items = ListItems(inner);
    // Matching the count first means the tar holds no entries beyond the named files.
    ASSERT_EQ(items.size(), files.size());
    CExtractRun const run = ExtractToMemory(inner);
    ASSERT_EQ(run.result, S_OK);
    for (auto const& [path, bytes] : files) {
        int const index = FindItem(items, path);
        // A path missing from the listing stops the helper here, before -1 could be used as an
        // index.
        ASSERT_GE(index, 0);
        EXPECT_TRUE(run.items.at(static_cast<UInt32>(index)).data == bytes);
    }

    CComPtr<IArchiveWriter> writer;
    ASSERT_EQ(reader->QueryInterface(IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(writer.Out())), S_OK);
    CUpdateEntry keep;
    keep.newData = keep.newProperties = false;
    keep.archiveIndex = 0;
    CUpdateRun const kept = UpdateToMemory(writer, { keep }, reader);
    ASSERT_EQ(kept.result, S_OK);
    EXPECT_TRUE(kept.archive == archive);
}
