// Building a folder's decoding chain.
#include "handlers/formats/7z/SevenZipFolderReader.h"

#include "handlers/codecs/CodecFactory.h"
#include "handlers/codecs/aes/SevenZipAesCoder.h"
#include "handlers/codecs/bcj2/Bcj2Decoder.h"
#include "handlers/codecs/branch/BranchFilterDecoder.h"
#include "handlers/kit/ItemErrors.h"
#include "handlers/kit/StreamUtils.h"

#include <algorithm>
#include <optional>

namespace SevenZip {

namespace {

// A packed stream: a range of the archive, read from its own position.
class CPackedSource final : public Codec::CByteSource {
public:
    CPackedSource(ISeekReadStream* archive, UInt64 offset, UInt64 size)
        : m_archive(archive)
        , m_position(offset)
        , m_left(size)
    {
    }
    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override
    {
        *processed = 0;
        // Never asks for more than is left; once m_left is 0 it returns S_OK with nothing
        // processed, which marks the end.
        std::size_t const want = static_cast<std::size_t>(std::min<UInt64>(size, m_left));
        if (want == 0)
            return S_OK;
        // Seeks before every read because several packed sources of one folder share the same
        // archive stream and are read in turns, such as the four inputs of a BCJ2 coder.
        RINOK(SeekTo(m_archive, m_position));
        std::size_t got = 0;
        RINOK(ReadFully(m_archive, data, want, &got));
        // A short read is accepted and the rest comes on later calls; only a read of nothing
        // before m_left is used up counts as damage.
        if (got == 0)
            return kDataErrorResult; // the archive ends inside the packed stream
        m_position += got;
        m_left -= got;
        *processed = got;
        return S_OK;
    }

private:
    CComPtr<ISeekReadStream> m_archive;
    UInt64 m_position;
    UInt64 m_left;
};

// Exactly `size` bytes of another source: more is cut off (an AES coder's
// padding), less is a data error.
class CSizedSource final : public Codec::CByteSource {
public:
    CSizedSource(Codec::CByteSource& input, UInt64 size) : m_input(input), m_left(size) {}
    HRESULT Read(UInt8* data, std::size_t size, std::size_t* processed) override
    {
        *processed = 0;
        // Once m_left reaches 0 it reports the end even if `m_input` has more, which is how
        // trailing padding is dropped.
        std::size_t const want = static_cast<std::size_t>(std::min<UInt64>(size, m_left));
        if (want == 0)
            return S_OK;
        RINOK(m_input.Read(data, want, processed));
        // The input ending before `size` bytes have come counts as damage rather than a short
        // output.
        if (*processed == 0)
            return kDataErrorResult;
        m_left -= *processed;
        return S_OK;
    }

private:
    Codec::CByteSource& m_input;
    UInt64 m_left;
};

// Methods the codec factory builds. Any other id gives nullopt, and MakeDecoder then tries the
// branch filters and AES in turn.
std::optional<Codec::EMethod> CodecMethod(UInt64 method)
{
    switch (method) {
    case kMethodCopy:
        return Codec::EMethod::Copy;
    case kMethodLzma:
        return Codec::EMethod::Lzma;
    case kMethodLzma2:
        return Codec::EMethod::Lzma2;
    case kMethodBzip2:
        return Codec::EMethod::BZip2;
    case kMethodDeflate:
        return Codec::EMethod::Deflate;
    case kMethodDeflate64:
        return Codec::EMethod::Deflate64;
    case kMethodPpmd:
        return Codec::EMethod::Ppmd;
    default:
        return std::nullopt;
    }
}

std::optional<Codec::EBranchFilter> BranchFilter(UInt64 method)
{
    switch (method) {
    case kMethodX86:
        return Codec::EBranchFilter::X86;
    case kMethodPowerPc:
        return Codec::EBranchFilter::PowerPc;
    case kMethodIa64:
        return Codec::EBranchFilter::Ia64;
    case kMethodArm:
        return Codec::EBranchFilter::Arm;
    case kMethodArmThumb:
        return Codec::EBranchFilter::ArmThumb;
    case kMethodSparc:
        return Codec::EBranchFilter::Sparc;
    case kMethodArm64:
        return Codec::EBranchFilter::Arm64;
    case kMethodDelta:
        return Codec::EBranchFilter::Delta;
    default:
        return std::nullopt;
    }
}

// A decoder for a coder with one input and one output.
HRESULT MakeDecoder(CCoderInfo const& coder, UInt64 outputSize, CDecodeSettings const& settings,
                    std::unique_ptr<Codec::CCoder>& decoder)
{
    Codec::CDecoderParams params;
    params.properties = coder.properties;
    params.outputSize = outputSize;
    params.maxDictionary = settings.maxDictionary;
    if (auto const method = CodecMethod(coder.method))
        return Codec::CreateDecoder(*method, params, decoder);
    if (auto const filter = BranchFilter(coder.method))
        return Codec::CBranchFilterDecoder::Create(*filter, coder.properties, decoder);
    // The properties are parsed before the password is asked for, so malformed properties fail
    // without prompting. With no callback the method counts as unsupported, and a failing
    // callback's result is returned as is.
    if (coder.method == kMethodAes) {
        Codec::CAesProperties aes;
        RINOK(aes.Parse(coder.properties));
        std::wstring password;
        if (!settings.getPassword)
            return kUnsupportedMethodResult;
        RINOK(settings.getPassword(password));
        std::vector<UInt8> const bytes = Codec::PasswordBytes(password);
        // Uses the key cache in `settings` when one is given, and derives the key from password,
        // salt and cycle power otherwise.
        Codec::CAesKey const key = settings.keys ? settings.keys->Get(bytes, aes.salt, aes.cyclesPower)
                                                 : Codec::DeriveAesKey(bytes, aes.salt, aes.cyclesPower);
        auto made = Codec::CSevenZipAesCoder::Create(Codec::CSevenZipAesCoder::EDirection::Decrypt, key, aes.iv);
        if (!made)
            return E_OUTOFMEMORY;
        decoder = std::move(made);
        return S_OK;
    }
    return kUnsupportedMethodResult;
}

}

// Relies on the tables CDatabase::Index() builds; at() throws if Index() was not run or `index` is
// out of range.
CFolderPlace PlaceOfFolder(CDatabase const& database, std::size_t index)
{
    CFolderPlace place;
    place.folder = &database.streams.folders.at(index);
    std::size_t const first = database.folderFirstPackStream.at(index);
    for (std::size_t k = 0; k < place.folder->packedStreams.size(); ++k) {
        place.packOffsets.push_back(database.packStreamOffsets.at(first + k));
        place.packSizes.push_back(database.streams.packSizes.at(first + k));
    }
    return place;
}

// Works without Index() by summing sizes. For example, with folders of 1 and 2 packed streams and
// packSizes {10,20,30}, folder 1 has first = 1, and its streams sit at kStartHeaderSize +
// packPosition + 10 and + 30. Nothing is checked against the archive size here.
CFolderPlace PlaceOfFolder(CStreamsInfo const& streams, std::size_t index)
{
    CFolderPlace place;
    place.folder = &streams.folders.at(index);
    std::size_t first = 0;
    for (std::size_t i = 0; i < index; ++i)
        first += streams.folders[i].packedStreams.size();
    UInt64 offset = kStartHeaderSize + streams.packPosition;
    // Stops at the end of packSizes; a short list then makes the at() below throw.
    for (std::size_t k = 0; k < first && k < streams.packSizes.size(); ++k)
        offset += streams.packSizes[k];
    for (std::size_t k = 0; k < place.folder->packedStreams.size(); ++k) {
        UInt64 const size = streams.packSizes.at(first + k);
        place.packOffsets.push_back(offset);
        place.packSizes.push_back(size);
        offset += size;
    }
    return place;
}

HRESULT CFolderReader::Create(ISeekReadStream* archive, CFolderPlace const& place, CDecodeSettings const& settings,
                              std::unique_ptr<CFolderReader>& reader)
{
    CFolder const& folder = *place.folder;
    std::unique_ptr<CFolderReader> made(new CFolderReader);
    std::size_t const coderCount = folder.coders.size();
    UInt32 const inCount = folder.InStreamCount();

    // The source of each in stream: a packed stream, or the out stream of the
    // coder a bind pair names (filled once that coder is built).
    std::vector<Codec::CByteSource*> inSource(inCount, nullptr);
    // Each packed stream gets a source of its own. Fewer placed streams than the folder names is a
    // data error, and at() throws for an in-stream index outside the folder.
    for (std::size_t k = 0; k < folder.packedStreams.size(); ++k) {
        if (k >= place.packOffsets.size())
            return kDataErrorResult;
        // m_sources owns every stage. Its elements are unique_ptrs, so raw pointers to earlier
        // stages stay valid as the vector grows.
        made->m_sources.push_back(std::make_unique<CPackedSource>(archive, place.packOffsets[k], place.packSizes[k]));
        inSource.at(folder.packedStreams[k]) = made->m_sources.back().get();
    }
    std::vector<Codec::CByteSource*> outSource(folder.OutStreamCount(), nullptr);
    std::vector<bool> built(coderCount, false);

    // Build coders whose inputs are ready until all are; the header reader
    // made sure the bindings form a tree, so each pass builds one at least.
    for (std::size_t pass = 0; pass < coderCount; ++pass) {
        for (std::size_t c = 0; c < coderCount; ++c) {
            if (built[c])
                continue;
            CCoderInfo const& coder = folder.coders[c];
            UInt32 const firstIn = folder.CoderFirstInStream(c);
            UInt32 const firstOut = folder.CoderFirstOutStream(c);
            // In streams bound to out streams of coders built already.
            bool ready = true;
            // Resolves each unfed input through the bind pairs. An input with neither a packed
            // stream nor a built producer leaves the coder for a later pass.
            for (UInt32 in = firstIn; in < firstIn + coder.inStreams; ++in) {
                if (inSource[in])
                    continue;
                for (auto const& pair : folder.bindPairs) {
                    if (pair.inIndex == in && outSource[pair.outIndex])
                        inSource[in] = outSource[pair.outIndex];
                }
                ready = ready && inSource[in] != nullptr;
            }
            if (!ready)
                continue;
            // Only coders with a single output can be chained here.
            if (coder.outStreams != 1)
                return kUnsupportedMethodResult;
            // A coder's output size is the unpack size of its only out stream.
            UInt64 const outSize = folder.unpackSizes.at(firstOut);
            if (coder.method == kMethodBcj2) {
                // BCJ2 takes exactly four inputs, passed in in-stream order, and no properties.
                if (coder.inStreams != 4 || !coder.properties.empty())
                    return kUnsupportedMethodResult;
                made->m_sources.push_back(std::make_unique<Codec::CBcj2Decoder>(
                    *inSource[firstIn], *inSource[firstIn + 1], *inSource[firstIn + 2], *inSource[firstIn + 3], outSize));
            } else {
                if (coder.inStreams != 1)
                    return kUnsupportedMethodResult;
                std::unique_ptr<Codec::CCoder> decoder;
                RINOK(MakeDecoder(coder, outSize, settings, decoder));
                made->m_sources.push_back(std::make_unique<Codec::CDecodingSource>(*inSource[firstIn], std::move(decoder)));
            }
            Codec::CByteSource& decoded = *made->m_sources.back();
            // Every coder's output is wrapped so that whoever reads it sees exactly unpackSizes
            // bytes: AES padding is cut off and a short output becomes a data error.
            made->m_sources.push_back(std::make_unique<CSizedSource>(decoded, outSize));
            outSource[firstOut] = made->m_sources.back().get();
            built[c] = true;
        }
    }
    // A coder never built, because of a binding cycle or an input nothing feeds, makes the folder
    // unreadable.
    if (std::find(built.begin(), built.end(), false) != built.end())
        return kDataErrorResult;
    // The folder's output is the sized source of the one unbound out stream; reading it pulls data
    // through the chain on demand.
    made->m_output = outSource.at(folder.MainOutStream());
    reader = std::move(made);
    return S_OK;
}

HRESULT CFolderReader::Read(UInt8* data, std::size_t size, std::size_t* processed)
{
    return m_output->Read(data, size, processed);
}

}
