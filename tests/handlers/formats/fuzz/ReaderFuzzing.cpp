// The shared fuzzing body.
#include "handlers/formats/fuzz/ReaderFuzzing.h"

#include "core/RefCountedObject.h"
#include "engine/contract/HandlerEntry.h"
#include "engine/contract/ItemProperty.h"
#include "handlers/kit/MemoryStreams.h"
#include "platform/base/ComPtr.h"

#include <cstring>
#include <vector>

// Entry points of the handler library the fuzzer is linked with; Instanstiate is called under this
// exact name.
extern "C" HRESULT GetHandlerInfo(PROPID id, PROPVARIANT* value);
extern "C" HRESULT Instanstiate(const GUID* classId, const GUID* interfaceId, void** object);

namespace {

// Most bytes read from an item stream per input, so that one input stays quick.
constexpr UInt64 kMaxStreamBytes = 64u << 20;

// Test mode: no streams, results only; a password when one is given.
class CNullExtractCallback final : public IExtractCallback, public IPasswordSource, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IExtractCallback, IPasswordSource)
public:
    explicit CNullExtractCallback(const wchar_t* password) : m_password(password) {}
    HRESULT GetPassword(BSTR* password) override
    {
        // With no password given, the request is aborted rather than answered with an empty
        // password.
        if (!m_password)
            return E_ABORT;
        *password = SysAllocString(m_password);
        return S_OK;
    }
    HRESULT SetTotal(UInt64) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*) override { return S_OK; }
    HRESULT GetStream(UInt32, IWriteStream** stream, Int32) override
    {
        *stream = nullptr;
        return S_OK;
    }
    HRESULT PrepareOperation(Int32) override { return S_OK; }
    HRESULT SetOperationResult(Int32 result) override
    {
        // A result outside the four codes is a reader fault.
        if (result < 0 || result > 3)
            __builtin_trap();
        return S_OK;
    }

private:
    const wchar_t* m_password;
};

// Picks every item of a one-pass extraction, reading its path first as the
// program does.
class CSelectEverything final : public IItemSelection, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IItemSelection)
public:
    explicit CSelectEverything(IArchiveReader* reader) : m_reader(reader) {}
    HRESULT SelectItem(UInt32 index, Int32* selected) override
    {
        PROPVARIANT value;
        PropVariantInit(&value);
        HRESULT const result = m_reader->GetItemProperty(index, kpidPath, &value);
        // The path value is cleared at once; only whether the reader could produce it matters.
        VariantClear(&value);
        // The item offered must be known to the reader.
        if (result != S_OK)
            __builtin_trap();
        *selected = 1;
        return S_OK;
    }

private:
    // Held without a reference; in FuzzHandlerReader the reader stays owned by its CComPtr for as
    // long as this selection is in use.
    IArchiveReader* m_reader;
};

GUID ClassId()
{
    PROPVARIANT value;
    PropVariantInit(&value);
    GUID id {};
    // The handler reports its class id as a BSTR of raw bytes; the first 16 bytes are copied only
    // when the BSTR holds at least that many, and otherwise id stays value-initialised.
    if (GetHandlerInfo(kHandlerClassId, &value) == S_OK && value.vt == VT_BSTR && SysStringByteLen(value.bstrVal) >= sizeof(id))
        std::memcpy(&id, value.bstrVal, sizeof(id));
    VariantClear(&value);
    return id;
}

}

// Drives one input through a fixed order: instantiate, let prepare adjust the reader, open, read
// the properties of every item, test all items, read item 0's stream, close, and for one-pass
// readers reopen and test again. Return codes are ignored except where they gate a later step, so
// only crashes and the traps in the callbacks count as failures.
void FuzzHandlerReader(const std::uint8_t* data, std::size_t size, IOpenProgress* callback, const wchar_t* password,
                       void (*prepare)(IArchiveReader* reader))
{
    GUID const classId = ClassId();
    CComPtr<IArchiveReader> reader;
    if (Instanstiate(&classId, &IArchiveReader::kInterfaceId, reinterpret_cast<void**>(reader.Out())) != S_OK)
        return;
    if (prepare)
        prepare(reader);
    // The input is copied into a memory stream, which both the normal open and the one-pass open
    // below read.
    CComPtr<ISeekReadStream> stream = new CBufferReadStream(std::vector<UInt8>(data, data + size));
    // Open takes the limit through a pointer, so it is held in a local.
    UInt64 const maxStart = kMaxStartOffset;
    if (reader->Open(stream, &maxStart, callback) != S_OK)
        return;
    UInt32 count = 0;
    // count starts at 0, so a failing call that leaves it untouched skips the loops below.
    reader->GetItemCount(&count);
    for (UInt32 i = 0; i < count; ++i) {
        // Every property id from 0 to 30 is asked of every item, whether or not the handler
        // supports it; the results are discarded.
        for (PROPID id = 0; id <= 30; ++id) {
            PROPVARIANT value;
            PropVariantInit(&value);
            reader->GetItemProperty(i, id, &value);
            VariantClear(&value);
        }
    }
    CComPtr<IExtractCallback> extract = new CNullExtractCallback(password);
    // All items are decoded through the null callback, which traps on any result outside 0 to 3.
    reader->Extract(nullptr, kExtractAllItems, 1, extract);

    CComPtr<IItemStreamSource> source;
    if (count && reader->QueryInterface(IItemStreamSource::kInterfaceId, reinterpret_cast<void**>(source.Out())) == S_OK) {
        CComPtr<IReadStream> item;
        if (source->GetItemStream(0, item.Out()) == S_OK && item) {
            std::vector<UInt8> buffer(1 << 16);
            UInt64 total = 0;
            UInt32 got = 0;
            // Reads item 0 in 64 KiB pieces until an error, a zero-byte read, or a total of at
            // least 64 MiB (67,108,864 bytes); the limit is checked before each read, so the total
            // can pass it by less than one buffer.
            while (total < kMaxStreamBytes && item->Read(buffer.data(), static_cast<UInt32>(buffer.size()), &got) == S_OK && got)
                total += got;
        }
    }
    // The reader is closed before the one-pass attempt, which reuses the same stream and the same
    // extract callback.
    reader->Close();

    // Readers that extract in one pass: open again that way and test every item.
    CComPtr<IOnePassReader> onePass;
    if (reader->QueryInterface(IOnePassReader::kInterfaceId, reinterpret_cast<void**>(onePass.Out())) == S_OK && onePass
        && onePass->OpenForOnePass(stream, callback) == S_OK) {
        CComPtr<IItemSelection> everything = new CSelectEverything(reader);
        onePass->ExtractOnePass(everything, 1, extract);
        reader->Close();
    }
}
