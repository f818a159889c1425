// Test support for the format handlers.
#include "handlers/formats/FormatTestSupport.h"

#include "core/RefCountedObject.h"
#include "folders/ItemProperty.h"
#include "handlers/kit/MemoryStreams.h"
#include "handlers/kit/PropertyValues.h"
#include "handlers/kit/UnixTime.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

class CValue {
public:
    CValue() { PropVariantInit(&m_value); }
    ~CValue() { VariantClear(&m_value); }
    PROPVARIANT* Out()
    {
        VariantClear(&m_value);
        return &m_value;
    }
    PROPVARIANT const& Get() const { return m_value; }

private:
    PROPVARIANT m_value;
};

}

CHandlerLibrary::CHandlerLibrary(std::string const& name)
{
    std::string const path = std::string(KELBRA_BIN_DIR) + "/Cores/" + name + ".so";
    m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module)
        return;
    m_getInfo = reinterpret_cast<GetHandlerInfoFunction>(dlsym(m_module, kGetHandlerInfoName));
    m_instantiate = reinterpret_cast<InstanstiateFunction>(dlsym(m_module, kInstanstiateName));
}

CHandlerLibrary::~CHandlerLibrary()
{
    if (m_module)
        dlclose(m_module);
}

GUID CHandlerLibrary::ClassId() const
{
    Bytes const bytes = BytesProperty(kHandlerClassId);
    GUID id {};
    if (bytes.size() >= sizeof(id))
        std::memcpy(&id, bytes.data(), sizeof(id));
    return id;
}

std::optional<std::wstring> CHandlerLibrary::TextProperty(PROPID id) const
{
    CValue value;
    if (!m_getInfo || m_getInfo(id, value.Out()) != S_OK)
        return std::nullopt;
    return PropGetString(value.Get());
}

Bytes CHandlerLibrary::BytesProperty(PROPID id) const
{
    CValue value;
    if (!m_getInfo || m_getInfo(id, value.Out()) != S_OK || value.Get().vt != VT_BSTR)
        return {};
    auto const* bytes = reinterpret_cast<const UInt8*>(value.Get().bstrVal);
    return Bytes(bytes, bytes + SysStringByteLen(value.Get().bstrVal));
}

CComPtr<IArchiveReader> CHandlerLibrary::CreateReader() const
{
    CComPtr<IArchiveReader> reader;
    GUID const id = ClassId();
    if (m_instantiate)
        m_instantiate(&id, &IArchiveReader::kInterfaceId, reinterpret_cast<void**>(reader.Out()));
    return reader;
}

CComPtr<IArchiveWriter> CHandlerLibrary::CreateWriter() const
{
    CComPtr<IArchiveWriter> writer;
    GUID const id = ClassId();
    if (m_instantiate)
        m_instantiate(&id, &IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(writer.Out()));
    return writer;
}

HRESULT OpenStream(CHandlerLibrary const& library, ISeekReadStream* stream, CComPtr<IArchiveReader>& reader,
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

HRESULT OpenBytes(CHandlerLibrary const& library, Bytes bytes, CComPtr<IArchiveReader>& reader, IOpenProgress* callback)
{
    CComPtr<ISeekReadStream> stream = new CBufferReadStream(std::move(bytes));
    return OpenStream(library, stream, reader, callback);
}

std::vector<CListedItem> ListItems(IArchiveReader* reader)
{
    std::vector<CListedItem> items;
    UInt32 count = 0;
    if (reader->GetItemCount(&count) != S_OK)
        return items;
    for (UInt32 i = 0; i < count; ++i) {
        CListedItem item;
        CValue value;
        reader->GetItemProperty(i, kpidPath, value.Out());
        item.pathEmpty = value.Get().vt == VT_EMPTY;
        item.path = PropGetString(value.Get()).value_or(L"");
        reader->GetItemProperty(i, kpidIsFolder, value.Out());
        item.isFolder = value.Get().vt == VT_BOOL && value.Get().boolVal != VARIANT_FALSE;
        reader->GetItemProperty(i, kpidSize, value.Out());
        item.size = PropGetNumber(value.Get());
        reader->GetItemProperty(i, kpidPackedSize, value.Out());
        item.packedSize = PropGetNumber(value.Get());
        reader->GetItemProperty(i, kpidAttributes, value.Out());
        if (auto number = PropGetNumber(value.Get()))
            item.attributes = static_cast<UInt32>(*number);
        reader->GetItemProperty(i, kpidWriteTime, value.Out());
        if (value.Get().vt == VT_FILETIME)
            item.writeTime = value.Get().filetime;
        reader->GetItemProperty(i, kpidAccessTime, value.Out());
        if (value.Get().vt == VT_FILETIME)
            item.accessTime = value.Get().filetime;
        reader->GetItemProperty(i, kpidUser, value.Out());
        item.user = PropGetString(value.Get());
        reader->GetItemProperty(i, kpidGroup, value.Out());
        item.group = PropGetString(value.Get());
        reader->GetItemProperty(i, kpidMethod, value.Out());
        item.method = PropGetString(value.Get());
        reader->GetItemProperty(i, kpidEncrypted, value.Out());
        item.encrypted = value.Get().vt == VT_BOOL && value.Get().boolVal != VARIANT_FALSE;
        items.push_back(std::move(item));
    }
    return items;
}

int FindItem(std::vector<CListedItem> const& items, std::wstring const& path)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].path == path)
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

// Collects each item's bytes in memory and checks the order of the calls.
class CMemoryExtractCallback final : public IExtractCallback, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IExtractCallback)
public:
    explicit CMemoryExtractCallback(CExtractRun& run) : m_run(run) {}

    HRESULT SetTotal(UInt64 total) override
    {
        m_run.total = total;
        return S_OK;
    }
    HRESULT SetCompleted(const UInt64*) override { return S_OK; }
    HRESULT GetStream(UInt32 index, IWriteStream** stream, Int32 askMode) override
    {
        if (m_current)
            ++m_run.protocolErrors; // the previous item never got its result
        m_current = index;
        m_prepared = false;
        CExtractedItem& item = m_run.items[index];
        item.askMode = askMode;
        *stream = nullptr;
        if (askMode == static_cast<Int32>(AskMode::Extract)) {
            m_buffer = new CBufferWriteStream;
            item.hadStream = true;
            *stream = m_buffer.Get();
            m_buffer->AddRef();
        }
        return S_OK;
    }
    HRESULT PrepareOperation(Int32) override
    {
        if (!m_current || m_prepared)
            ++m_run.protocolErrors;
        m_prepared = true;
        return S_OK;
    }
    HRESULT SetOperationResult(Int32 result) override
    {
        if (!m_current || !m_prepared) {
            ++m_run.protocolErrors;
            return S_OK;
        }
        CExtractedItem& item = m_run.items[*m_current];
        if (item.result)
            ++m_run.protocolErrors;
        item.result = result;
        if (m_buffer)
            item.data = m_buffer->Data();
        m_buffer.Release();
        m_current.reset();
        return S_OK;
    }

private:
    CExtractRun& m_run;
    CComPtr<CBufferWriteStream> m_buffer;
    std::optional<UInt32> m_current;
    bool m_prepared { false };
};

// Serves items from memory; kept items forward their properties to the old reader.
class CMemoryUpdateCallback final : public IUpdateCallback, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IUpdateCallback)
public:
    CMemoryUpdateCallback(std::vector<CUpdateEntry> const& entries, IArchiveReader* old, CUpdateRun& run)
        : m_entries(entries)
        , m_old(old)
        , m_run(run)
    {
    }
    HRESULT SetTotal(UInt64) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*) override { return S_OK; }
    HRESULT GetUpdateItemInfo(UInt32 index, Int32* newData, Int32* newProperties, UInt32* indexInArchive) override
    {
        if (index >= m_entries.size())
            return E_INVALIDARG;
        auto const& entry = m_entries[index];
        if (newData)
            *newData = entry.newData ? 1 : 0;
        if (newProperties)
            *newProperties = entry.newProperties ? 1 : 0;
        if (indexInArchive)
            *indexInArchive = entry.archiveIndex.value_or(0xFFFFFFFFu);
        return S_OK;
    }
    HRESULT GetProperty(UInt32 index, PROPID id, PROPVARIANT* value) override
    {
        if (index >= m_entries.size())
            return E_INVALIDARG;
        auto const& entry = m_entries[index];
        bool const fromDisk = entry.newData;
        if (id == kpidIsAnti)
            return PropSetBool(value, false);
        if (id == kpidPath && (fromDisk || entry.newProperties) && !entry.path.empty())
            return PropSetString(value, entry.path);
        if (fromDisk) {
            switch (id) {
            case kpidPath:
                return PropSetString(value, entry.path);
            case kpidIsFolder:
                return PropSetBool(value, entry.isFolder);
            case kpidSize:
                return entry.sizeUnknown ? PropSetUInt64(value, UINT64_MAX) : PropSetUInt64(value, entry.data.size());
            case kpidAttributes:
                return entry.attributes ? PropSetUInt32(value, *entry.attributes) : PropClear(value);
            case kpidWriteTime:
                return entry.writeTime ? PropSetFileTime(value, *entry.writeTime) : PropClear(value);
            default:
                return PropClear(value);
            }
        }
        if (m_old && entry.archiveIndex)
            return m_old->GetItemProperty(*entry.archiveIndex, id, value);
        return PropClear(value);
    }
    HRESULT GetStream(UInt32 index, IReadStream** stream) override
    {
        *stream = nullptr;
        if (index >= m_entries.size() || !m_entries[index].newData)
            return E_FAIL;
        auto const& entry = m_entries[index];
        if (entry.unreadable)
            return S_FALSE;
        if (entry.isFolder)
            return S_OK;
        CComPtr<ISeekReadStream> data = new CBufferReadStream(entry.data);
        *stream = data.Detach();
        return S_OK;
    }
    HRESULT SetOperationResult(Int32 result) override
    {
        m_run.results.push_back(result);
        return S_OK;
    }
    HRESULT GetVolumeSize(UInt32, UInt64*) override { return S_FALSE; }
    HRESULT GetVolumeStream(UInt32, IWriteStream**) override { return E_NOTIMPL; }
    HRESULT Reserved() override { return E_NOTIMPL; }

private:
    std::vector<CUpdateEntry> const& m_entries;
    IArchiveReader* m_old;
    CUpdateRun& m_run;
};

}

CExtractRun ExtractToMemory(IArchiveReader* reader, std::vector<UInt32> const& indices, bool test)
{
    CExtractRun run;
    CComPtr<IExtractCallback> callback = new CMemoryExtractCallback(run);
    if (indices.empty())
        run.result = reader->Extract(nullptr, kExtractAllItems, test ? 1 : 0, callback);
    else
        run.result = reader->Extract(indices.data(), static_cast<UInt32>(indices.size()), test ? 1 : 0, callback);
    return run;
}

CUpdateEntry NewFileEntry(std::wstring path, Bytes data, std::optional<FILETIME> writeTime,
                          std::optional<UInt32> attributes)
{
    CUpdateEntry entry;
    entry.path = std::move(path);
    entry.data = std::move(data);
    entry.writeTime = writeTime;
    entry.attributes = attributes;
    return entry;
}

CUpdateRun UpdateToMemory(IArchiveWriter* writer, std::vector<CUpdateEntry> const& entries, IArchiveReader* oldReader)
{
    CUpdateRun run;
    CComPtr<CBufferWriteStream> output = new CBufferWriteStream;
    CComPtr<IUpdateCallback> callback = new CMemoryUpdateCallback(entries, oldReader, run);
    run.result = writer->UpdateItems(output, static_cast<UInt32>(entries.size()), callback);
    run.archive = output->Data();
    return run;
}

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

CTestFolder::CTestFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelbra-formats-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

CTestFolder::~CTestFolder()
{
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

Bytes ReadFileBytes(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(std::filesystem::path const& path, Bytes const& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes TextBytes(std::string const& text)
{
    return Bytes(text.begin(), text.end());
}

Bytes PatternBytes(std::size_t size, UInt32 seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<UInt8>((random() % 16) + 'a');
    return bytes;
}

CToolResult RunTool(std::vector<std::string> const& arguments, std::filesystem::path const& folder, Bytes const* input)
{
    CToolResult result;
    CTestFolder scratch;
    auto const outPath = scratch / "stdout";
    auto const errPath = scratch / "stderr";
    auto const inPath = scratch / "stdin";
    WriteFileBytes(inPath, input ? *input : Bytes());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (auto const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The tools read and write UTF-8 names, whatever locale the test runs in.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "LC_ALL=", 7) != 0)
            environment.emplace_back(*variable);
    }
    environment.emplace_back("LC_ALL=C.UTF-8");
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int const spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    Bytes const out = ReadFileBytes(outPath);
    Bytes const err = ReadFileBytes(errPath);
    result.output.assign(out.begin(), out.end());
    result.errors.assign(err.begin(), err.end());
    return result;
}

bool ToolExists(std::string const& name)
{
    const char* path = std::getenv("PATH");
    std::string const folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t const end = std::min(folders.find(':', start), folders.size());
        std::string const candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

FILETIME FileTimeFromUnixSeconds(Int64 seconds)
{
    return FileTimeFromUnix(seconds).value_or(FILETIME {});
}
