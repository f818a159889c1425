// The decoded output of one 7z folder: the folder's coders made through the
// codec layer and joined as its bind pairs say, reading the folder's packed
// streams from the archive. Reading gives exactly the folder's unpack size; a
// coder that ends early, or packed data that ends early, is a data error.
#pragma once

#include "engine/contract/Streams.h"
#include "handlers/codecs/ByteStreams.h"
#include "handlers/codecs/aes/SevenZipAesKey.h"
#include "handlers/formats/7z/SevenZipDatabase.h"
#include "platform/base/ComPtr.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SevenZip {

struct CDecodeSettings {
    // Largest LZMA dictionary or PPMd model a folder may ask for.
    UInt64 maxDictionary { 0 };
    // Asked for the password when a folder is encrypted; E_ABORT and other
    // failures end the decoding.
    std::function<HRESULT(std::wstring& password)> getPassword;
    Codec::CAesKeyCache* keys { nullptr };
};

// Where a folder's packed streams are: their offsets and sizes in the archive.
struct CFolderPlace {
    CFolder const* folder { nullptr };
    std::vector<UInt64> packOffsets;
    std::vector<UInt64> packSizes;
};

// The place of folder `index` of a streams description indexed by `database`.
CFolderPlace PlaceOfFolder(CDatabase const& database, std::size_t index);
CFolderPlace PlaceOfFolder(CStreamsInfo const& streams, std::size_t index);

class CFolderReader final : public Codec::CByteSource {
public:
    // S_OK; kUnsupportedMethodResult for a coder this build cannot decode (or
    // a dictionary above the limit); kDataErrorResult for coder properties
    // that do not parse; the password callback's failure; E_OUTOFMEMORY.
    static HRESULT Create(ISeekReadStream* archive, CFolderPlace const& place, CDecodeSettings const& settings,
                          std::unique_ptr<CFolderReader>& reader);

    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override;

private:
    CFolderReader() = default;

    std::vector<std::unique_ptr<Codec::CByteSource>> m_sources; // every part, inputs before what reads them
    Codec::CByteSource* m_output { nullptr };
};

}
