// Folder encoding.
#include "handlers/formats/7z/SevenZipFolderWriter.h"

#include "handlers/codecs/aes/SevenZipAesCoder.h"

#include <cerrno>
#include <sys/random.h>

namespace SevenZip {

namespace {

constexpr UInt32 kMinFittedDictionary = 4u << 10;
// The dictionary of the fastest LZMA level; levels and settings choose
// larger ones, which a folder of this size or more may use.
constexpr UInt32 kSmallestPresetDictionary = 256u << 10;

// PPMd defaults by level when the settings name none (the compress dialog's).
Codec::CPpmdProperties PpmdDefaults(UInt32 level)
{
    Codec::CPpmdProperties p;
    p.memory = level >= 9 ? 192u << 20 : level >= 7 ? 64u << 20 : level >= 5 ? 16u << 20 : 4u << 20;
    p.order = level >= 9 ? 32 : level >= 7 ? 16 : level >= 5 ? 6 : 4;
    return p;
}

UInt64 MethodNumber(C7zMethod method)
{
    switch (method) {
    case C7zMethod::Copy:
        return kMethodCopy;
    case C7zMethod::Lzma:
        return kMethodLzma;
    case C7zMethod::Lzma2:
        return kMethodLzma2;
    case C7zMethod::Ppmd:
        return kMethodPpmd;
    case C7zMethod::Bzip2:
        return kMethodBzip2;
    case C7zMethod::Deflate:
        return kMethodDeflate;
    case C7zMethod::Deflate64:
        return kMethodDeflate64;
    }
    return kMethodCopy;
}

Codec::EMethod CodecMethod(C7zMethod method)
{
    switch (method) {
    case C7zMethod::Lzma:
        return Codec::EMethod::Lzma;
    case C7zMethod::Lzma2:
        return Codec::EMethod::Lzma2;
    case C7zMethod::Bzip2:
        return Codec::EMethod::BZip2;
    case C7zMethod::Deflate:
        return Codec::EMethod::Deflate;
    case C7zMethod::Deflate64:
        return Codec::EMethod::Deflate64;
    case C7zMethod::Ppmd:
        return Codec::EMethod::Ppmd;
    default:
        return Codec::EMethod::Copy;
    }
}

HRESULT MakeEncoder(CMethodPlan const& plan, std::unique_ptr<Codec::CCoder>& encoder)
{
    Codec::CEncoderSettings settings = plan.codec;
    if (plan.method == C7zMethod::Ppmd) {
        settings.dictionary = plan.ppmd.memory;
        settings.wordSize = plan.ppmd.order;
    }
    settings.x86Filter = plan.x86;
    return Codec::CreateEncoder(CodecMethod(plan.method), settings, encoder);
}

}

HRESULT PlanMethod(C7zSettings const& settings, CMethodPlan& plan)
{
    plan = {};
    plan.method = settings.EffectiveMethod();
    UInt32 const level = settings.EffectiveLevel();
    plan.codec.level = level;
    switch (plan.method) {
    case C7zMethod::Copy:
        break;
    case C7zMethod::Ppmd:
        plan.ppmd = PpmdDefaults(level);
        if (settings.ppmdMemory)
            plan.ppmd.memory = *settings.ppmdMemory;
        if (settings.ppmdOrder)
            plan.ppmd.order = *settings.ppmdOrder;
        // The compress dialog sends PPMd's memory as the dictionary when it
        // names no model memory of its own.
        if (!settings.ppmdMemory && settings.dictionarySize)
            plan.ppmd.memory = *settings.dictionarySize;
        break;
    case C7zMethod::Bzip2:
        plan.codec.dictionary = settings.dictionarySize;
        break;
    default:
        plan.codec.dictionary = settings.dictionarySize;
        plan.codec.wordSize = settings.wordSize;
        break;
    }
    // Make one encoder now, so that settings it refuses are refused at once.
    std::unique_ptr<Codec::CCoder> probe;
    HRESULT const made = MakeEncoder(plan, probe);
    return made == S_OK ? S_OK : (made == E_OUTOFMEMORY ? E_OUTOFMEMORY : E_INVALIDARG);
}

CMethodPlan FitToSize(CMethodPlan plan, UInt64 size)
{
    if (plan.method != C7zMethod::Lzma && plan.method != C7zMethod::Lzma2)
        return plan;
    UInt32 fitted = kMinFittedDictionary;
    while (fitted < size && fitted < kSmallestPresetDictionary)
        fitted <<= 1;
    if (fitted < size)
        return plan; // as large as the smallest preset's: the settings decide
    if (!plan.codec.dictionary || fitted < *plan.codec.dictionary)
        plan.codec.dictionary = fitted;
    return plan;
}

CMethodPlan ForExecutables(CMethodPlan plan)
{
    plan.x86 = plan.method == C7zMethod::Lzma || plan.method == C7zMethod::Lzma2;
    return plan;
}

HRESULT RandomBytes(UInt8* bytes, std::size_t size)
{
    while (size > 0) {
        ssize_t const got = ::getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return E_FAIL;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return S_OK;
}

HRESULT CFolderWriter::Begin(CMethodPlan const& plan, CEncryptionPlan const* encryption, Codec::CByteSink& output)
{
    m_unpacked = 0;
    m_encrypted = encryption != nullptr;
    m_packed = std::make_unique<CCountingSink>(output);
    Codec::CByteSink* methodTarget = m_packed.get();
    if (encryption) {
        Codec::CAesProperties aes;
        aes.cyclesPower = encryption->cyclesPower;
        aes.salt = encryption->salt;
        aes.ivSize = aes.iv.size();
        RINOK(RandomBytes(aes.iv.data(), aes.iv.size()));
        auto coder = Codec::CSevenZipAesCoder::Create(Codec::CSevenZipAesCoder::EDirection::Encrypt, encryption->key, aes.iv);
        if (!coder)
            return E_OUTOFMEMORY;
        m_aesCoder = { kMethodAes, aes.Serialize(), 1, 1 };
        m_aes = std::make_unique<Codec::CEncodingSink>(*m_packed, std::move(coder));
        m_methodOutput = std::make_unique<CCountingSink>(*m_aes);
        methodTarget = m_methodOutput.get();
    }
    std::unique_ptr<Codec::CCoder> encoder;
    RINOK(MakeEncoder(plan, encoder));
    m_methodCoder = { MethodNumber(plan.method), encoder->Properties(), 1, 1 };
    m_x86 = plan.x86;
    m_method = std::make_unique<Codec::CEncodingSink>(*methodTarget, std::move(encoder));
    return S_OK;
}

HRESULT CFolderWriter::Write(const UInt8* data, std::size_t size)
{
    RINOK(m_method->Write(data, size));
    m_unpacked += size;
    return S_OK;
}

HRESULT CFolderWriter::Finish(CFolder& folder, UInt64& packedSize)
{
    RINOK(m_method->Finish());
    folder = {};
    // Coders in the order they decode, as other writers put them: AES reads
    // the packed stream, the method reads AES's output, the x86 converter
    // reads the method's output (of the same size as the folder's output).
    // Each coder's one in stream is bound to the out stream of the one before.
    if (m_encrypted) {
        RINOK(m_aes->Finish());
        folder.coders.push_back(m_aesCoder);
        folder.unpackSizes.push_back(m_methodOutput->Count());
    }
    folder.coders.push_back(m_methodCoder);
    folder.unpackSizes.push_back(m_unpacked);
    if (m_x86) {
        folder.coders.push_back({ kMethodX86, {}, 1, 1 });
        folder.unpackSizes.push_back(m_unpacked);
    }
    for (UInt32 k = 1; k < folder.coders.size(); ++k)
        folder.bindPairs.push_back({ k, k - 1 });
    folder.packedStreams.push_back(0);
    packedSize = m_packed->Count();
    m_method.reset();
    m_methodOutput.reset();
    m_aes.reset();
    m_packed.reset();
    return S_OK;
}

}
