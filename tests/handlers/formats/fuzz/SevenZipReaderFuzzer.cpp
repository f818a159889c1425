// Fuzzes the 7z reader: open, list, test; headers, every decoder, and AES
// with a fixed password ("fuzz", the password of the encrypted seeds).
#include "handlers/formats/fuzz/ReaderFuzzing.h"

#include "core/RefCountedObject.h"
#include "handlers/kit/PropertyValues.h"
#include "platform/base/ComPtr.h"

namespace {

class COpenPassword final : public IOpenProgress, public IPasswordSource, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IOpenProgress, IPasswordSource)
public:
    HRESULT SetTotal(const UInt64*, const UInt64*) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*, const UInt64*) override { return S_OK; }
    HRESULT GetPassword(BSTR* password) override
    {
        *password = SysAllocString(L"fuzz");
        return S_OK;
    }
};

// Dictionaries and PPMd models a header may state are held to 64 MiB, so that
// inputs stay quick and within the fuzzer's memory limit.
void LimitDecoderMemory(IArchiveReader* reader)
{
    CComPtr<IPropertySetter> setter;
    if (reader->QueryInterface(IPropertySetter::kInterfaceId, reinterpret_cast<void**>(setter.Out())) != S_OK)
        return;
    const wchar_t* const name = L"memuse";
    PROPVARIANT value;
    PropVariantInit(&value);
    PropSetUInt64(&value, 64u << 20);
    setter->SetProperties(&name, &value, 1);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CComPtr<COpenPassword> callback = new COpenPassword;
    FuzzHandlerReader(data, size, callback, L"fuzz", LimitDecoderMemory);
    return 0;
}
