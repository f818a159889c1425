// Fuzzes the Split reader: the input's first byte says into how many pieces
// (1 to 4) the rest is cut; the open callback serves them as data.001, .002, ...
// with one piece possibly missing (a gap).
#include "handlers/formats/fuzz/ReaderFuzzing.h"

#include "core/RefCountedObject.h"
#include "engine/contract/ItemProperty.h"
#include "handlers/kit/MemoryStreams.h"
#include "handlers/kit/PropertyValues.h"
#include "platform/base/ComPtr.h"

#include <string>
#include <vector>

namespace {

// Serves pieces 2 to count as volumes of one split set; piece 0 is never served here, as it is
// handed to the reader directly as the opened input.
class CPiecesCallback final : public IOpenProgress, public IOpenVolumes, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IOpenProgress, IOpenVolumes)
public:
    explicit CPiecesCallback(std::vector<std::vector<UInt8>> pieces) : m_pieces(std::move(pieces)) {}
    HRESULT SetTotal(const UInt64*, const UInt64*) override { return S_OK; }
    HRESULT SetCompleted(const UInt64*, const UInt64*) override { return S_OK; }
    // The opened input is named data.001; every other property id is answered with a cleared
    // value.
    HRESULT GetVolumeProperty(PROPID id, PROPVARIANT* value) override
    {
        return id == kpidName ? PropSetString(value, L"data.001") : PropClear(value);
    }
    HRESULT GetVolumeStream(const wchar_t* name, ISeekReadStream** stream) override
    {
        *stream = nullptr;
        std::wstring const text(name);
        // The search starts at piece 1, so piece i is served as data.00(i+1): with four pieces,
        // data.002 to data.004. An empty piece, or any other name, answers S_FALSE with a null
        // stream, which makes the gap.
        for (std::size_t i = 1; i < m_pieces.size(); ++i) {
            std::wstring expected = L"data.00" + std::to_wstring(i + 1);
            if (text == expected && !m_pieces[i].empty()) {
                CComPtr<ISeekReadStream> piece = new CBufferReadStream(m_pieces[i]);
                *stream = piece.Detach();
                return S_OK;
            }
        }
        return S_FALSE;
    }

private:
    std::vector<std::vector<UInt8>> m_pieces;
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The piece count is the first byte modulo 4, plus one; a first byte of 7 gives 4 pieces.
    std::size_t const count = 1 + data[0] % 4;
    std::size_t const rest = size - 1;
    std::vector<std::vector<UInt8>> pieces;
    for (std::size_t i = 0; i < count; ++i) {
        // Cuts fall at rest*i/count past the count byte. For size 11 (rest 10) and 3 pieces they
        // give [1,4), [4,7) and [7,11). When rest is smaller than count some pieces are empty,
        // e.g. rest 2 and count 4 leave pieces 0 and 2 empty.
        std::size_t const begin = 1 + rest * i / count;
        std::size_t const end = 1 + rest * (i + 1) / count;
        pieces.emplace_back(data + begin, data + end);
    }
    // Piece 0 is copied before the vector is moved into the callback, which leaves `pieces`
    // unusable.
    std::vector<UInt8> const first = pieces[0];
    CComPtr<IOpenProgress> callback = static_cast<IOpenProgress*>(new CPiecesCallback(std::move(pieces)));
    FuzzHandlerReader(first.data(), first.size(), callback);
    return 0;
}
