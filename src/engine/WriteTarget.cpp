// Writing one target archive: the writer, the output file or volumes, the
// method properties, the self-extracting module, and the packed (.tar.gz)
// case where two writers run at once, joined by a pipe.
#include "engine/UpdateArchive.h"

#include "core/PropValue.h"
#include "core/TextError.h"
#include "engine/EngineUpdateCallback.h"
#include "engine/HandlerModule.h"
#include "engine/InFileStream.h"
#include "engine/MultiVolumeOutStream.h"
#include "engine/OutFileStream.h"
#include "engine/StreamPipe.h"
#include "engine/contract/ItemProperty.h"
#include "platform/base/LastError.h"
#include "platform/base/Win32Errors.h"
#include "platform/system/ShellExecute.h"
#include "platform/system/TimeApi.h"

#include <thread>
#include <vector>

namespace {

// How many temporary names are tried (archive.zip.tmp, .tmp1, ... ).
constexpr UInt32 kMaxTemporaryPostfix = 65535;
// Bytes in flight between the archive writer and the compressor of a packed archive.
constexpr UInt32 kPackedPipeCapacity = 4u << 20;
// Copy buffer for the self-extracting module.
constexpr UInt32 kCopyBufferSize = 1u << 20;

// A writer object and the library it came from, released in that order.
struct CLoadedWriter {
    // Declared before m_writer, so the library is the last member destroyed.
    CHandlerModule m_module;
    CComPtr<IArchiveWriter> m_writer;

    // Releases the writer explicitly before the library goes away. The object's code lives in that
    // library, so it must not be released after the library is unloaded.
    ~CLoadedWriter() { m_writer.Release(); }
};

// Loads the library and asks its instantiation entry point for an IArchiveWriter of `classId`. The
// returned reference is attached without adding another. Any failure, a missing entry point
// included, is raised as kUpdateNotSupported.
void CreateWriter(CWideString const& libraryPath, GUID const& classId, CLoadedWriter& loaded)
{
    if (!loaded.m_module.Load(libraryPath))
        throw CTextError(UpdateMessage::kUpdateNotSupported);
    InstanstiateFunction const instantiate = loaded.m_module.Instantiate();
    void* object = nullptr;
    if (instantiate == nullptr || instantiate(&classId, &IArchiveWriter::kInterfaceId, &object) != S_OK
        || object == nullptr)
        throw CTextError(UpdateMessage::kUpdateNotSupported);
    loaded.m_writer.Attach(static_cast<IArchiveWriter*>(object));
}

// An opened archive is written by its own handler: the reader object must also answer
// IArchiveWriter. In this case loaded.m_module is never loaded.
void WriterFromReader(IArchiveReader* reader, CLoadedWriter& loaded)
{
    if (reader == nullptr
        || reader->QueryInterface(IArchiveWriter::kInterfaceId, reinterpret_cast<void**>(loaded.m_writer.Out())) != S_OK
        || !loaded.m_writer)
        throw CTextError(UpdateMessage::kUpdateNotSupported);
}

// Empty text is not treated as a number, so an empty value never becomes 0.
bool AllDigits(CWideString const& text)
{
    if (text.IsEmpty())
        return false;
    for (wchar_t const c : text) {
        if (c < L'0' || c > L'9')
            return false;
    }
    return true;
}

// The compressor's view of a packed archive: one new item, its data read
// from the pipe that the archive writer fills.
class CPackedItemCallback final : public IUpdateCallback, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IUpdateCallback)
public:
    // The current time is taken once, at construction, so every property request reports the same
    // write time.
    CPackedItemCallback(IReadStream* data, CWideString const& name) : m_data(data), m_name(name)
    {
        GetSystemTimeAsFileTime(&m_time);
    }

    HRESULT SetTotal(UInt64) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*) override { return S_OK; }
    // Only index 0 exists. It is always new data with new properties and has no index in an
    // existing archive.
    HRESULT GetUpdateItemInfo(UInt32 index, Int32* newData, Int32* newProperties, UInt32* indexInArchive) override
    {
        if (index != 0)
            return E_INVALIDARG;
        if (newData != nullptr)
            *newData = 1;
        if (newProperties != nullptr)
            *newProperties = 1;
        if (indexInArchive != nullptr)
            *indexInArchive = 0xFFFFFFFFu;
        return S_OK;
    }
    HRESULT GetProperty(UInt32, PROPID id, PROPVARIANT* value) override
    {
        CPropValue property;
        switch (id) {
        case kpidPath: property = m_name; break;
        case kpidIsFolder: property = false; break;
        case kpidSize: property = ~UInt64(0); break; // not known in advance
        case kpidWriteTime: property = m_time; break;
        default: break;
        }
        // Any property not listed is returned with no value.
        return property.MoveTo(value);
    }
    // Hands out the pipe's read end with an added reference; the compressor reads the archive
    // writer's output from it.
    HRESULT GetStream(UInt32 index, IReadStream** stream) override
    {
        if (index != 0)
            return E_INVALIDARG;
        *stream = m_data;
        m_data->AddRef();
        return S_OK;
    }
    HRESULT SetOperationResult(Int32) override { return S_OK; }
    HRESULT GetVolumeSize(UInt32, UInt64*) override { return S_FALSE; }
    HRESULT GetVolumeStream(UInt32, IWriteStream**) override { return E_NOTIMPL; }
    HRESULT Reserved() override { return E_NOTIMPL; }

private:
    CComPtr<IReadStream> m_data;
    CWideString m_name;
    FILETIME m_time {};
};

}

// The archive writer runs on the calling thread and the compressor on a worker thread. The two are
// joined by a pipe holding up to kPackedPipeCapacity bytes, so the whole archive is never held in
// memory at once.
HRESULT WritePacked(IArchiveWriter* archiveWriter, IArchiveWriter* compressor, CWideString const& itemName,
                    IWriteStream* output, UInt32 itemCount, IUpdateCallback* callback)
{
    CComPtr<CPipeWriteEnd> pipeIn;
    CComPtr<CPipeReadEnd> pipeOut;
    CreateStreamPipe(kPackedPipeCapacity, pipeIn, pipeOut);
    CComPtr<CPackedItemCallback> itemCallback(new CPackedItemCallback(pipeOut, itemName));
    HRESULT compressed = S_OK;
    // The lambda captures by reference. The join below keeps `compressed`, the pipe and the
    // callback alive until the worker ends.
    std::thread worker([&] {
        compressed = compressor->UpdateItems(output, 1, itemCallback);
        // Whatever the compressor did not read, the writer must not wait for.
        pipeOut->Abandon(FAILED(compressed) ? compressed : E_FAIL);
    });
    HRESULT const written = archiveWriter->UpdateItems(pipeIn, itemCount, callback);
    // Finishing the write end is what tells the compressor the data has ended. A result that is
    // not S_OK but not a failure, such as S_FALSE, is passed as E_FAIL, so the compressor is never
    // told of a successful end after an unsuccessful write.
    pipeIn->Finish(written == S_OK ? S_OK : (FAILED(written) ? written : E_FAIL));
    // Joined before any return, so the worker never outlives the objects it uses.
    worker.join();
    // The writer's result takes precedence, because the compressor's error may only follow from
    // the pipe being finished with an error.
    if (written != S_OK)
        return written;
    return compressed;
}

namespace {

// Creates the output file: the temporary name (trying postfixes 1, 2, ...
// when it is taken) or the final name, always new.
HRESULT CreateOutputFile(CArchivePathParts& pathParts, COutFileStream& file, CWideString& path,
                         CUpdateErrorInfo& errorInfo)
{
    HRESULT result = S_OK;
    // Postfix 0 keeps whatever postfix pathParts already holds. From 1 on, the number is written
    // into m_temporaryPostfix. A final name is tried only once.
    for (UInt32 postfix = 0; postfix <= kMaxTemporaryPostfix; ++postfix) {
        if (pathParts.m_temporary && postfix > 0) {
            pathParts.m_temporaryPostfix.Empty();
            wchar_t digits[16];
            int length = 0;
            // Digits are collected lowest first and appended in reverse: 12 is collected as
            // '2','1' and becomes "12".
            for (UInt32 n = postfix; n != 0; n /= 10)
                digits[length++] = static_cast<wchar_t>(L'0' + n % 10);
            while (length > 0)
                pathParts.m_temporaryPostfix += digits[--length];
        }
        path = pathParts.m_temporary ? pathParts.TemporaryPath() : pathParts.FinalPath();
        result = file.Create(path, FileCreateMode::CreateNew);
        if (result == S_OK)
            return S_OK;
        // Only "file exists" on a temporary name moves on to the next postfix. Any other failure
        // stops at once.
        if (!pathParts.m_temporary || result != HRESULT_FROM_WIN32(ERROR_FILE_EXISTS))
            break;
    }
    // The last path tried and its error are reported. If all 65536 names are taken, the
    // file-exists error is what gets reported.
    errorInfo.m_systemError = HRESULT_CODE(result);
    errorInfo.m_fileName = path;
    errorInfo.m_message = UpdateMessage::kCanNotOpenFile;
    return E_FAIL;
}

// Copies the module in front of the archive in reads of kCopyBufferSize bytes, until a read
// returns 0 bytes. WriteTarget calls it before the writer starts, so the archive data follows the
// module.
HRESULT CopySfxModule(CWideString const& modulePath, IWriteStream* output, CUpdateErrorInfo& errorInfo)
{
    CComPtr<CInFileStream> module(new CInFileStream);
    // Only an open failure is recorded in errorInfo. Read and write failures are returned as they
    // are.
    if (HRESULT const opened = module->Open(modulePath); opened != S_OK) {
        errorInfo.m_systemError = HRESULT_CODE(opened);
        errorInfo.m_fileName = modulePath;
        errorInfo.m_message = UpdateMessage::kCanNotOpenSfxModule;
        return E_FAIL;
    }
    std::vector<UInt8> buffer(kCopyBufferSize);
    for (;;) {
        UInt32 got = 0;
        RINOK(module->Read(buffer.data(), kCopyBufferSize, &got));
        if (got == 0)
            return S_OK;
        RINOK(WriteStreamFully(output, buffer.data(), got));
    }
}

}

// A writer without IPropertySetter gets no properties and reports no error, so the method options
// are then ignored.
HRESULT SetMethodProperties(IUnknown* writer, CObjectList<CMethodProperty> const& properties)
{
    if (properties.IsEmpty())
        return S_OK;
    CComPtr<IPropertySetter> setter;
    if (writer->QueryInterface(IPropertySetter::kInterfaceId, reinterpret_cast<void**>(setter.Out())) != S_OK
        || !setter)
        return S_OK;
    // `names` holds pointers into the strings of `properties`, which stay alive for the
    // SetProperties call.
    std::vector<const wchar_t*> names;
    std::vector<CPropValue> values(static_cast<std::size_t>(properties.Count()));
    for (int i = 0; i < properties.Count(); ++i) {
        CMethodProperty const& property = properties[i];
        names.push_back(property.m_name.Ptr());
        CPropValue& value = values[static_cast<std::size_t>(i)];
        // Values of up to 20 digits are parsed; longer ones go as text. For example "4294967296"
        // exceeds 32 bits and goes as UI8, while "18446744073709551616" overflows 64 bits and
        // stays text.
        if (AllDigits(property.m_value) && property.m_value.Length() <= 20) {
            UInt64 number = 0;
            bool overflow = false;
            for (wchar_t const c : property.m_value) {
                UInt64 const digit = static_cast<UInt64>(c - L'0');
                // The test runs before the multiply: number*10+digit exceeds the maximum exactly
                // when number is greater than (maximum-digit)/10 in integer division.
                overflow = overflow || number > (~UInt64(0) - digit) / 10;
                number = number * 10 + digit;
            }
            if (overflow)
                value = property.m_value;
            else if (number <= 0xFFFFFFFFu)
                value = static_cast<UInt32>(number);
            else
                value = number;
        } else if (!property.m_value.IsEmpty()) {
            // An empty value leaves the default CPropValue in place.
            value = property.m_value;
        }
    }
    std::vector<PROPVARIANT> raw;
    for (CPropValue const& value : values)
        raw.push_back(value);
    return setter->SetProperties(names.data(), raw.data(), static_cast<UInt32>(raw.size()));
}

// The steps run in this order: choose the writers, read the item writer's time precision, pair and
// plan the items, open the output, set the method properties, write the sfx module, run the writer
// or writers, then close.
HRESULT WriteTarget(CUpdateActionSet const& actionSet, CTargetWriters const& writers,
                    CUpdateJobOptions const& options, CArchivePathParts& pathParts,
                    CObjectList<CArchiveItemInfo> const& archiveItems, CObjectList<CDiskItem> const& diskItems,
                    CWideStringList& temporaryFiles, CUpdateErrorInfo& errorInfo, IUpdateUI* ui)
{
    // The writer of the items (the archive format) and, for a packed
    // archive, the compressor around it.
    CLoadedWriter itemWriter;
    CLoadedWriter compressor;
    // With an existing archive, that archive's handler writes, so the format stays the same.
    // Otherwise the packed inner format or the job's own format is created from its library.
    IArchiveReader* existingReader = writers.m_existing ? writers.m_existing->InnermostReader() : nullptr;
    if (existingReader != nullptr)
        WriterFromReader(existingReader, itemWriter);
    else if (writers.m_packed != nullptr)
        CreateWriter(writers.m_packed->m_inner.m_libraryPath, writers.m_packed->m_inner.m_classId, itemWriter);
    else
        CreateWriter(options.m_handlerLibraryPath, options.m_formatClassId, itemWriter);
    if (writers.m_packed != nullptr)
        CreateWriter(writers.m_packed->m_outer.m_libraryPath, writers.m_packed->m_outer.m_classId, compressor);

    UInt32 precision = 0;
    RINOK(itemWriter.m_writer->GetTimePrecision(&precision));
    // A precision beyond DosTime is not one that CompareTimesAtPrecision knows, so the target
    // fails instead of being paired.
    if (precision > static_cast<UInt32>(TimePrecision::DosTime))
        return E_FAIL;

    CObjectList<CUpdatePair> pairs;
    // Pairing waits until the writer exists, because whether a disk file counts as newer depends
    // on the precision its format stores times with.
    BuildUpdatePairs(diskItems, archiveItems, static_cast<TimePrecision>(precision), pairs);
    CObjectList<CUpdateItem> updateItems;
    ProduceUpdateItems(pairs, actionSet, updateItems);

    CComPtr<IWriteStream> output;
    CComPtr<COutFileStream> outputFile;
    CComPtr<CMultiVolumeOutStream> volumes;
    // Volumes are named from the final path followed by "." and are never written under a
    // temporary name. Standard-output mode cannot have volumes.
    if (!options.m_volumeSizes.IsEmpty()) {
        if (options.m_stdOutMode)
            return E_FAIL;
        volumes = new CMultiVolumeOutStream(pathParts.FinalPath() + L".", options.m_volumeSizes, temporaryFiles);
        output = volumes.Get();
    } else {
        outputFile = new COutFileStream;
        CWideString path;
        RINOK(CreateOutputFile(pathParts, *outputFile, path, errorInfo));
        // The path is recorded at once, so a failure in any later step lets the caller delete the
        // half-written file.
        temporaryFiles.Add(path);
        output = outputFile.Get();
    }

    // For a packed archive the method properties go to the compressor, not to the archive format
    // inside it.
    IArchiveWriter* propertyTarget = writers.m_packed ? compressor.m_writer.Get() : itemWriter.m_writer.Get();
    RINOK(SetMethodProperties(propertyTarget, options.m_methodProperties));
    if (options.m_sfxMode)
        RINOK(CopySfxModule(options.m_sfxModule, output, errorInfo));

    CComPtr<CEngineUpdateCallback> callback(
        new CEngineUpdateCallback(diskItems, archiveItems, updateItems, existingReader, ui));
    callback->SetVolumes(pathParts.FinalPath(), options.m_volumeSizes, &temporaryFiles);
    auto const itemCount = static_cast<UInt32>(updateItems.Count());
    HRESULT const result = writers.m_packed
        ? WritePacked(itemWriter.m_writer, compressor.m_writer, writers.m_packed->m_itemName, output, itemCount, callback)
        : itemWriter.m_writer->UpdateItems(output, itemCount, callback);
    // FinishProgress runs whatever the write returned. Its own failure is returned ahead of the
    // write's result.
    RINOK(ui->FinishProgress());
    RINOK(result);

    // A temporary file becomes the archive by a rename: its bytes must be on
    // the disk before the name points at them.
    if (outputFile) {
        if (pathParts.m_temporary)
            RINOK(outputFile->Flush());
        // Closed here so a close failure is returned to the caller as the job's result.
        RINOK(outputFile->Close());
    }
    if (volumes)
        RINOK(volumes->Close());
    return S_OK;
}

// A nonzero return from ShellSendMail is a Win32 error code, returned as an HRESULT.
HRESULT SendFileByEmail(CWideString const& fullPath)
{
    DWORD const error = ShellSendMail(fullPath.View());
    return error == 0 ? S_OK : HRESULT_FROM_WIN32(error);
}
