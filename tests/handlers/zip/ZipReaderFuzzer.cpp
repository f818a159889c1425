// Fuzz target for the zip reader: open any bytes as an archive, read every
// property of every item, and test-extract everything with a password at hand.
#include "engine/contract/ItemProperty.h"
#include "handlers/common/HandlerTestKit.h"
#include "handlers/formats/zip/ZipHandler.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace HandlerTest;
    CComPtr<CZipHandler> handler(new CZipHandler);
    // One thread: the same input always takes the same path.
    const wchar_t* names[] = { L"mt" };
    PROPVARIANT values[1] {};
    values[0].vt = VT_UI4;
    values[0].ulVal = 1;
    handler->SetProperties(names, values, 1);
    auto stream = MemoryStream(Bytes(data, data + size));
    UInt64 const maxStart = kMaxStartOffset;
    if (handler->Open(stream, &maxStart, nullptr) != S_OK)
        return 0;
    UInt32 count = 0;
    handler->GetItemCount(&count);
    for (UInt32 index = 0; index < count; ++index) {
        for (PROPID id : { kpidPath, kpidIsFolder, kpidSize, kpidPackedSize, kpidAttributes, kpidCreationTime,
                 kpidAccessTime, kpidWriteTime, kpidEncrypted, kpidCrc, kpidMethod, kpidHostOS, kpidComment }) {
            PROPVARIANT value {};
            handler->GetItemProperty(index, id, &value);
            VariantClear(&value);
        }
    }
    PROPVARIANT comment {};
    handler->GetArchiveProperty(kpidComment, &comment);
    VariantClear(&comment);
    CComPtr<CMemoryExtractCallback> callback(new CMemoryExtractCallback);
    callback->password = L"x";
    handler->Extract(nullptr, kExtractAllItems, 1, callback);
    return 0;
}
