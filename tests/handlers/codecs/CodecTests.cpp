// The codec layer: every method behind the coder interface round-trips through
// every way of driving it (whole buffers, the pump, sources and sinks, and
// steps of one byte), reads what independent encoders write and writes what
// independent decoders read, reports cut and damaged streams as data errors,
// and refuses settings and properties it cannot honour.
#include "handlers/codecs/ByteStreams.h"
#include "handlers/codecs/CodecFactory.h"
#include "handlers/codecs/branch/BranchFilterDecoder.h"
#include "handlers/codecs/deflate/CompressibilityProbe.h"
#include "handlers/common/HandlerTestKit.h"
#include "handlers/kit/ItemErrors.h"
#include "tests/support/RawDeflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

using namespace Codec;
using namespace HandlerTest;

namespace {

struct CMethodCase {
    const char* name;
    EMethod method;
    CEncoderSettings settings;
};

CEncoderSettings Settings(UInt32 level, std::optional<UInt32> dictionary = {}, std::optional<UInt32> wordSize = {})
{
    CEncoderSettings settings;
    settings.level = level;
    settings.dictionary = dictionary;
    settings.wordSize = wordSize;
    return settings;
}

CEncoderSettings X86Filtered(CEncoderSettings settings)
{
    settings.x86Filter = true;
    return settings;
}

CEncoderSettings Threaded(CEncoderSettings settings, UInt32 threads)
{
    settings.threads = threads;
    return settings;
}

// Methods whose stream is a whole file: nothing may follow it.
bool IsWholeFile(EMethod method)
{
    return method == EMethod::Xz || method == EMethod::Zstd;
}

std::vector<CMethodCase> const kMethods = {
    { "Copy", EMethod::Copy, Settings(5) },
    { "Deflate", EMethod::Deflate, Settings(5) },
    // A word size other than the level's own takes the tuned zlib path.
    { "DeflateTuned", EMethod::Deflate, Settings(5, {}, 40) },
    { "Deflate64", EMethod::Deflate64, Settings(5) },
    { "BZip2", EMethod::BZip2, Settings(1) },
    { "Lzma", EMethod::Lzma, Settings(3, 1u << 20) },
    { "Lzma2", EMethod::Lzma2, Settings(3, 1u << 20, 64) },
    // The model memory as the dictionary, the model order as the word size.
    { "Ppmd", EMethod::Ppmd, Settings(5, 1u << 20, 6) },
    { "Xz", EMethod::Xz, Settings(1) },
    { "XzThreads", EMethod::Xz, Threaded(Settings(1), 2) },
    { "Zstd", EMethod::Zstd, Settings(3) },
    { "ZstdWorkers", EMethod::Zstd, Threaded(Settings(3), 2) },
};

// Text, noise and long runs: every coder's literal, match and stored paths.
Bytes Mixed(std::size_t size)
{
    Bytes out;
    unsigned seed = 1;
    while (out.size() < size) {
        Bytes const text = MakeText(9000, seed);
        Bytes const noise = MakeNoise(3000, seed);
        out.insert(out.end(), text.begin(), text.end());
        out.insert(out.end(), noise.begin(), noise.end());
        out.insert(out.end(), 5000, static_cast<UInt8>(seed));
        ++seed;
    }
    out.resize(size);
    return out;
}

std::unique_ptr<CCoder> MakeEncoder(CMethodCase const& method)
{
    std::unique_ptr<CCoder> encoder;
    EXPECT_EQ(CreateEncoder(method.method, method.settings, encoder), S_OK) << method.name;
    return encoder;
}

std::unique_ptr<CCoder> MakeDecoder(EMethod method, Bytes const& properties, std::optional<UInt64> outputSize)
{
    CDecoderParams params;
    params.properties = properties;
    params.outputSize = outputSize;
    std::unique_ptr<CCoder> decoder;
    EXPECT_EQ(CreateDecoder(method, params, decoder), S_OK);
    return decoder;
}

class CBytesSink final : public CByteSink {
public:
    HRESULT Write(const UInt8* data, std::size_t size) override
    {
        bytes.insert(bytes.end(), data, data + size);
        return S_OK;
    }
    Bytes bytes;
};

struct CStepResult {
    EStatus status { EStatus::Ok };
    Bytes output;
    std::size_t inputLeft { 0 };
};

// Drives a coder directly with at most `inStep` input and `outStep` output
// bytes per call, as a container reading small pieces does.
CStepResult CodeInSteps(CCoder& coder, Bytes const& input, std::size_t inStep, std::size_t outStep)
{
    CStepResult result;
    std::size_t offset = 0;
    std::vector<UInt8> room(outStep);
    for (int idle = 0; idle < 4;) {
        std::size_t const inSize = std::min(inStep, input.size() - offset);
        bool const last = offset + inSize == input.size();
        CCodeBuffers buffers { input.data() + offset, inSize, room.data(), room.size() };
        result.status = coder.Code(buffers, last ? EInput::End : EInput::More);
        std::size_t const produced = room.size() - buffers.outSize;
        offset += inSize - buffers.inSize;
        result.output.insert(result.output.end(), room.data(), room.data() + produced);
        if (result.status != EStatus::Ok)
            break;
        idle = inSize - buffers.inSize == 0 && produced == 0 ? idle + 1 : 0;
    }
    result.inputLeft = input.size() - offset;
    return result;
}

struct CEncoded {
    Bytes stream;
    Bytes properties;
};

// The stream through an encoding sink, written in uneven pieces.
CEncoded EncodeThroughSink(CMethodCase const& method, Bytes const& data)
{
    auto encoder = MakeEncoder(method);
    CEncoded encoded { {}, encoder->Properties() };
    CBytesSink sink;
    CEncodingSink encoding(sink, std::move(encoder));
    for (std::size_t offset = 0; offset < data.size(); offset += 7777)
        EXPECT_EQ(encoding.Write(data.data() + offset, std::min<std::size_t>(7777, data.size() - offset)), S_OK);
    EXPECT_EQ(encoding.Finish(), S_OK);
    encoded.stream = std::move(sink.bytes);
    return encoded;
}

CEncoded EncodeWhole(CMethodCase const& method, Bytes const& data)
{
    auto encoder = MakeEncoder(method);
    Bytes out(encoder->OutputBound(data.size()));
    std::size_t produced = 0;
    EXPECT_EQ(encoder->CodeWhole(data, out, produced), EStatus::End) << method.name;
    out.resize(produced);
    return { out, encoder->Properties() };
}

CEncoded EncodeInSteps(CMethodCase const& method, Bytes const& data)
{
    auto encoder = MakeEncoder(method);
    CStepResult const result = CodeInSteps(*encoder, data, 13, 1);
    EXPECT_EQ(result.status, EStatus::End) << method.name;
    return { result.output, encoder->Properties() };
}

Bytes DecodeWhole(EMethod method, CEncoded const& encoded, std::size_t size, EStatus expected = EStatus::End)
{
    auto decoder = MakeDecoder(method, encoded.properties, size);
    Bytes out(size + 1);
    std::size_t produced = 0;
    EXPECT_EQ(decoder->CodeWhole(encoded.stream, out, produced), expected);
    out.resize(produced);
    return out;
}

Bytes DecodeThroughSource(EMethod method, CEncoded const& encoded, std::size_t size, HRESULT expected = S_OK)
{
    CMemorySource packed(encoded.stream);
    CDecodingSource decoded(packed, MakeDecoder(method, encoded.properties, size));
    Bytes out;
    UInt8 piece[5000];
    for (;;) {
        std::size_t got = 0;
        HRESULT const result = decoded.Read(piece, sizeof(piece), &got);
        if (result != S_OK) {
            EXPECT_EQ(result, expected);
            return out;
        }
        if (got == 0)
            break;
        out.insert(out.end(), piece, piece + got);
    }
    EXPECT_EQ(expected, S_OK);
    return out;
}

HRESULT DecodeThroughPump(EMethod method, CEncoded const& encoded, std::size_t size, Bytes& out)
{
    CCodePump pump;
    CMemorySource packed(encoded.stream);
    CBytesSink sink;
    HRESULT const result = pump.Decode(*MakeDecoder(method, encoded.properties, size), packed, sink);
    out = std::move(sink.bytes);
    return result;
}

// What `tool ARGUMENTS` writes for `input` on its standard input.
Bytes RunFilter(std::vector<std::string> const& arguments, Bytes const& input)
{
    CTestFolder folder;
    std::string const text(input.begin(), input.end());
    CToolResult const run = RunTool(arguments, folder.Path(), &text, folder / "out");
    EXPECT_EQ(run.exitCode, 0) << arguments[0] << ": " << run.output;
    return ReadFileBytes(folder / "out");
}

Bytes LittleEndian64(UInt64 value)
{
    Bytes out;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<UInt8>(value >> (8 * i)));
    return out;
}

}

TEST(CodecTest, EveryMethodRoundTripsThroughEveryWayOfDrivingIt)
{
    struct CData {
        const char* name;
        Bytes bytes;
    } const inputs[] = {
        { "empty", {} },
        { "one byte", { 'x' } },
        { "mixed", Mixed(300000) },
        // Beyond 64 KiB of noise: stored blocks and LZMA2's uncompressed chunks.
        { "noise", MakeNoise(70000) },
    };
    for (CMethodCase const& method : kMethods) {
        for (CData const& data : inputs) {
            SCOPED_TRACE(std::string(method.name) + ", " + data.name);
            std::vector<CEncoded> streams { EncodeWhole(method, data.bytes), EncodeThroughSink(method, data.bytes) };
            // One byte of output per step walks every state boundary of an
            // encoder; kept to the small inputs to stay quick.
            if (data.bytes.size() < 100000)
                streams.push_back(EncodeInSteps(method, data.bytes));
            for (CEncoded const& encoded : streams) {
                EXPECT_EQ(DecodeWhole(method.method, encoded, data.bytes.size()), data.bytes);
                EXPECT_EQ(DecodeThroughSource(method.method, encoded, data.bytes.size()), data.bytes);
                Bytes pumped;
                EXPECT_EQ(DecodeThroughPump(method.method, encoded, data.bytes.size(), pumped), S_OK);
                EXPECT_EQ(pumped, data.bytes);
                auto decoder = MakeDecoder(method.method, encoded.properties, data.bytes.size());
                CStepResult const stepped = CodeInSteps(*decoder, encoded.stream, 1, 7);
                EXPECT_EQ(stepped.status, EStatus::End);
                EXPECT_EQ(stepped.output, data.bytes);
            }
        }
    }
}

TEST(CodecTest, DecodersAreReusedAfterReset)
{
    Bytes const first = MakeText(50000, 1);
    Bytes const second = MakeText(40000, 2);
    for (CMethodCase const& method : kMethods) {
        SCOPED_TRACE(method.name);
        if (method.method == EMethod::Lzma || method.method == EMethod::Ppmd)
            continue; // their size is part of the decoder's making
        CEncoded const a = EncodeThroughSink(method, first);
        CEncoded const b = EncodeThroughSink(method, second);
        auto decoder = MakeDecoder(method.method, a.properties, {});
        EXPECT_EQ(CodeInSteps(*decoder, a.stream, 4096, 4096).output, first);
        ASSERT_TRUE(decoder->Reset());
        CStepResult const again = CodeInSteps(*decoder, b.stream, 4096, 4096);
        EXPECT_EQ(again.status, EStatus::End);
        EXPECT_EQ(again.output, second);
    }
}

TEST(CodecTest, DecodersReadWhatIndependentEncodersWrite)
{
    Bytes const data = Mixed(200000);
    // zlib's raw deflate at both ends of its scale.
    for (int level : { 1, 9 }) {
        CEncoded const encoded { RawDeflate(data, level), {} };
        EXPECT_EQ(DecodeWhole(EMethod::Deflate, encoded, data.size()), data);
        EXPECT_EQ(DecodeThroughSource(EMethod::Deflate, encoded, data.size()), data);
    }
    // bzip2 writes one stream; the codec decodes one stream.
    CEncoded const bzip2 { RunFilter({ "bzip2", "-c", "-1" }, data), {} };
    EXPECT_EQ(DecodeThroughSource(EMethod::BZip2, bzip2, data.size()), data);
    // xz's raw LZMA2, with the properties byte of its 1 MiB dictionary.
    CEncoded const lzma2 { RunFilter({ "xz", "-c", "--format=raw", "--lzma2=preset=1,dict=1MiB" }, data), { 16 } };
    EXPECT_EQ(DecodeThroughSource(EMethod::Lzma2, lzma2, data.size()), data);
    // The .lzma format: 5 bytes of properties, 8 of size (unknown here), then
    // LZMA with an end marker, which a decoder told the size must accept.
    Bytes const alone = RunFilter({ "xz", "-c", "--format=lzma", "-1" }, data);
    ASSERT_GT(alone.size(), 13u);
    CEncoded const lzma { Bytes(alone.begin() + 13, alone.end()), Bytes(alone.begin(), alone.begin() + 5) };
    EXPECT_EQ(DecodeThroughSource(EMethod::Lzma, lzma, data.size()), data);
    EXPECT_EQ(DecodeWhole(EMethod::Lzma, lzma, data.size()), data);
    CEncoded const xz { RunFilter({ "xz", "-c", "-1" }, data), {} };
    EXPECT_EQ(DecodeThroughSource(EMethod::Xz, xz, data.size()), data);
    CEncoded const zstd { RunFilter({ "zstd", "-c", "-q", "-5" }, data), {} };
    EXPECT_EQ(DecodeThroughSource(EMethod::Zstd, zstd, data.size()), data);
}

TEST(CodecTest, IndependentDecodersReadWhatWeWrite)
{
    Bytes const data = Mixed(200000);
    for (CMethodCase const& method : kMethods) {
        SCOPED_TRACE(method.name);
        CEncoded const encoded = EncodeThroughSink(method, data);
        switch (method.method) {
        case EMethod::Deflate:
            EXPECT_EQ(RawInflate(encoded.stream), data);
            break;
        case EMethod::BZip2:
            EXPECT_EQ(RunFilter({ "bzip2", "-dc" }, encoded.stream), data);
            break;
        case EMethod::Lzma2:
            EXPECT_EQ(encoded.properties, Bytes { 16 }); // 1 MiB
            EXPECT_EQ(RunFilter({ "xz", "-dc", "--format=raw", "--lzma2=dict=1MiB" }, encoded.stream), data);
            break;
        case EMethod::Lzma: {
            // As a .lzma file with the size stated (our streams have no end marker).
            ASSERT_EQ(encoded.properties.size(), 5u);
            EXPECT_EQ(encoded.properties[1] | (encoded.properties[2] << 8) | (encoded.properties[3] << 16), 1 << 20);
            Bytes file = encoded.properties;
            Bytes const size = LittleEndian64(data.size());
            file.insert(file.end(), size.begin(), size.end());
            file.insert(file.end(), encoded.stream.begin(), encoded.stream.end());
            EXPECT_EQ(RunFilter({ "xz", "-dc", "--format=lzma" }, file), data);
            break;
        }
        case EMethod::Xz:
            EXPECT_EQ(RunFilter({ "xz", "-dc" }, encoded.stream), data);
            break;
        case EMethod::Zstd:
            EXPECT_EQ(RunFilter({ "zstd", "-dc", "-q" }, encoded.stream), data);
            break;
        default:
            break; // Copy is itself; Deflate64 is read by unzip in its own tests
        }
    }
}

// LZMA and LZMA2 with the x86 converter in front: the compressed stream holds
// the converted bytes (every call's target made absolute), our branch decoder
// turns them back, and xz reads the pair as the same filter chain.
TEST(CodecTest, X86FilterInFrontOfLzmaConvertsCallsAndRoundTrips)
{
    std::vector<std::size_t> calls;
    Bytes const code = MakeX86Code(300001, &calls);
    ASSERT_GT(calls.size(), 1000u);
    struct CCase {
        const char* name;
        EMethod method;
        const char* xzChain;
    } const cases[] = {
        { "Lzma", EMethod::Lzma, nullptr },
        { "Lzma2", EMethod::Lzma2, "--lzma2=dict=1MiB" },
    };
    for (CCase const& test : cases) {
        SCOPED_TRACE(test.name);
        CMethodCase const filtered { test.name, test.method, X86Filtered(Settings(5, 1u << 20)) };
        CEncoded const encoded = EncodeThroughSink(filtered, code);

        // The compressor's own output: the converted bytes.
        Bytes const converted = DecodeThroughSource(test.method, encoded, code.size());
        ASSERT_EQ(converted.size(), code.size());
        std::size_t checked = 0;
        for (std::size_t p : calls) {
            UInt32 const relative = UInt32(code[p + 1]) | UInt32(code[p + 2]) << 8 | UInt32(code[p + 3]) << 16
                | UInt32(code[p + 4]) << 24;
            UInt32 const absolute = UInt32(converted[p + 1]) | UInt32(converted[p + 2]) << 8
                | UInt32(converted[p + 3]) << 16 | UInt32(converted[p + 4]) << 24;
            ASSERT_EQ(absolute, relative + UInt32(p + 5)) << "call at " << p;
            ++checked;
        }
        EXPECT_EQ(checked, calls.size());

        // Converting back gives the input.
        std::unique_ptr<CCoder> back;
        ASSERT_EQ(CBranchFilterDecoder::Create(EBranchFilter::X86, {}, back), S_OK);
        CMemorySource packed(encoded.stream);
        CDecodingSource decompressed(packed, MakeDecoder(test.method, encoded.properties, code.size()));
        CDecodingSource original(decompressed, std::move(back));
        Bytes restored(code.size() + 1);
        std::size_t got = 0;
        std::size_t total = 0;
        do {
            ASSERT_EQ(original.Read(restored.data() + total, restored.size() - total, &got), S_OK);
            total += got;
        } while (got != 0 && total < restored.size());
        restored.resize(total);
        EXPECT_EQ(restored, code);

        // Repeated calls of one entry now look alike: the pair packs smaller.
        CEncoded const plain = EncodeThroughSink({ test.name, test.method, Settings(5, 1u << 20) }, code);
        EXPECT_LT(encoded.stream.size(), plain.stream.size() * 9 / 10);

        if (test.xzChain) {
            EXPECT_EQ(RunFilter({ "xz", "-dc", "--format=raw", "--x86", test.xzChain }, encoded.stream), code);
        }
    }
}

TEST(CodecTest, CutAndDamagedStreamsAreDataErrors)
{
    Bytes const data = Mixed(100000);
    for (CMethodCase const& method : kMethods) {
        if (method.method == EMethod::Copy)
            continue;
        SCOPED_TRACE(method.name);
        CEncoded cut = EncodeThroughSink(method, data);
        cut.stream.resize(cut.stream.size() / 2);
        DecodeWhole(method.method, cut, data.size(), EStatus::DataError);
        DecodeThroughSource(method.method, cut, data.size(), kDataErrorResult);
        Bytes out;
        EXPECT_EQ(DecodeThroughPump(method.method, cut, data.size(), out), kDataErrorResult);
        // Cut at the last byte: everything but the very end is there.
        CEncoded last = EncodeThroughSink(method, data);
        last.stream.pop_back();
        EXPECT_EQ(DecodeThroughPump(method.method, last, data.size(), out), kDataErrorResult);
    }
    // BZip2 checks a CRC of every block: a changed byte inside one never
    // decodes quietly into different data.
    CEncoded damaged = EncodeThroughSink({ "BZip2", EMethod::BZip2, Settings(1) }, data);
    damaged.stream[damaged.stream.size() / 2] ^= 0x10;
    DecodeWhole(EMethod::BZip2, damaged, data.size(), EStatus::DataError);
}

TEST(CodecTest, DecodersLeaveWhatFollowsTheirStream)
{
    Bytes const data = MakeText(30000);
    Bytes const trailer = ToBytes("TRAILER!");
    for (CMethodCase const& method : kMethods) {
        if (method.method == EMethod::Copy)
            continue; // a copy has no end of its own
        SCOPED_TRACE(method.name);
        CEncoded encoded = EncodeThroughSink(method, data);
        encoded.stream.insert(encoded.stream.end(), trailer.begin(), trailer.end());
        // A gzip reader's view of a member followed by its trailer: all of
        // it at once, or in pieces with little room, where a decoder that
        // reads ahead takes trailer bytes before it sees its end.
        for (std::size_t outStep : { data.size() + 100, std::size_t(7) }) {
            auto decoder = MakeDecoder(method.method, encoded.properties, data.size());
            CStepResult const result = CodeInSteps(*decoder, encoded.stream, 4096, outStep);
            if (IsWholeFile(method.method)) {
                // The file ends with its last stream or frame: bytes after it are damage.
                EXPECT_EQ(result.status, EStatus::DataError);
                continue;
            }
            EXPECT_EQ(result.status, EStatus::End);
            EXPECT_EQ(result.inputLeft + decoder->BytesReadPastEnd(), trailer.size());
            EXPECT_LE(decoder->BytesReadPastEnd(), 8u);
            EXPECT_EQ(result.output, data);
        }
    }
}

TEST(CodecTest, WholeBufferCodingReportsARoomTooSmall)
{
    Bytes const data = MakeText(100000);
    for (CMethodCase const& method : kMethods) {
        SCOPED_TRACE(method.name);
        CEncoded const encoded = EncodeWhole(method, data);
        auto encoder = MakeEncoder(method);
        Bytes tight(encoded.stream.size() / 2);
        std::size_t produced = 0;
        EXPECT_EQ(encoder->CodeWhole(data, tight, produced), EStatus::OutputFull);
        // A decoder given exactly one byte less than the data.
        bool const sized = method.method == EMethod::Lzma || method.method == EMethod::Ppmd;
        auto decoder = MakeDecoder(method.method, encoded.properties,
                                   sized ? std::optional<UInt64>(data.size()) : std::nullopt);
        Bytes short_(data.size() - 1);
        EXPECT_EQ(decoder->CodeWhole(encoded.stream, short_, produced), EStatus::OutputFull);
    }
}

TEST(CodecTest, PropertiesAndSettingsOutsideTheFormatAreRefused)
{
    struct CDecoderCase {
        const char* why;
        EMethod method;
        Bytes properties;
        std::optional<UInt64> outputSize;
        HRESULT expected;
    } const decoders[] = {
        { "LZMA properties are five bytes", EMethod::Lzma, { 0x5D, 0, 0, 1 }, {}, kDataErrorResult },
        { "lc/lp/pb byte above 224", EMethod::Lzma, { 225, 0, 0, 1, 0 }, {}, kDataErrorResult },
        { "lc 8 is in the format but beyond liblzma", EMethod::Lzma, { 8, 0, 0, 1, 0 }, {}, kUnsupportedMethodResult },
        { "a 1 GiB dictionary for data of unknown size", EMethod::Lzma, { 0x5D, 0, 0, 0, 0x40 }, {}, kUnsupportedMethodResult },
        { "the same dictionary for 1000 bytes is only 1000 bytes", EMethod::Lzma, { 0x5D, 0, 0, 0, 0x40 }, 1000, S_OK },
        { "LZMA2 dictionary bytes stop at 40", EMethod::Lzma2, { 41 }, {}, kDataErrorResult },
        { "LZMA2 properties are one byte", EMethod::Lzma2, {}, {}, kDataErrorResult },
        { "LZMA2 4 GiB dictionary", EMethod::Lzma2, { 40 }, {}, kUnsupportedMethodResult },
    };
    for (CDecoderCase const& test : decoders) {
        CDecoderParams params;
        params.properties = test.properties;
        params.outputSize = test.outputSize;
        std::unique_ptr<CCoder> decoder;
        EXPECT_EQ(CreateDecoder(test.method, params, decoder), test.expected) << test.why;
        EXPECT_EQ(decoder != nullptr, test.expected == S_OK) << test.why;
    }
    struct CEncoderCase {
        const char* why;
        EMethod method;
        CEncoderSettings settings;
    } const encoders[] = {
        { "levels stop at 9", EMethod::Deflate, Settings(10) },
        { "Deflate matches are 3 to 258 bytes", EMethod::Deflate, Settings(5, {}, 259) },
        { "Deflate matches are 3 to 258 bytes", EMethod::Deflate, Settings(5, {}, 2) },
        { "Deflate64 matches reach 65538 bytes", EMethod::Deflate64, Settings(5, {}, 65539) },
        { "BZip2 blocks start at 100000 bytes", EMethod::BZip2, Settings(5, 99999) },
        { "BZip2 blocks stop at 900000 bytes", EMethod::BZip2, Settings(5, 1000000) },
        { "LZMA dictionaries start at 4 KiB", EMethod::Lzma, Settings(5, 1000) },
        { "LZMA matches stop at 273 bytes", EMethod::Lzma2, Settings(5, {}, 274) },
        { "the x86 converter runs only in front of LZMA", EMethod::Deflate, X86Filtered(Settings(5)) },
        { "the x86 converter runs only in front of LZMA", EMethod::Ppmd, X86Filtered(Settings(5)) },
        { "an xz preset sets its own dictionary", EMethod::Xz, Settings(5, 1u << 20) },
        { "zstd cannot store", EMethod::Zstd, Settings(0) },
        { "zstd levels stop at 9 of the program's scale", EMethod::Zstd, Settings(10) },
    };
    for (CEncoderCase const& test : encoders) {
        std::unique_ptr<CCoder> encoder;
        EXPECT_EQ(CreateEncoder(test.method, test.settings, encoder), E_INVALIDARG) << test.why;
    }
}

TEST(CodecTest, LibraryStateIsReleasedWhenASinkThrows)
{
    // A sink that gives up by throwing, as a callback may. LeakSanitizer, on in
    // the test build, reports any library state a coder failed to end.
    class CThrowingSink final : public CByteSink {
    public:
        HRESULT Write(const UInt8*, std::size_t) override { throw std::runtime_error("sink gave up"); }
    };
    Bytes const data = Mixed(600000);
    for (CMethodCase const& method : kMethods) {
        SCOPED_TRACE(method.name);
        CEncoded const encoded = EncodeThroughSink(method, data);
        CCodePump pump;
        CMemorySource packed(encoded.stream);
        CThrowingSink sink;
        EXPECT_THROW(pump.Decode(*MakeDecoder(method.method, encoded.properties, data.size()), packed, sink),
                     std::runtime_error);
        CMemorySource plain(data);
        EXPECT_THROW(pump.Encode(*MakeEncoder(method), plain, sink), std::runtime_error);
    }
}

TEST(CodecTest, ProbeTellsIncompressibleDataFromTheRest)
{
    struct CCase {
        const char* what;
        Bytes data;
        bool incompressible;
    } const cases[] = {
        { "noise", MakeNoise(1u << 20), true },
        { "text", MakeText(1u << 20), false },
        { "noise with a compressible middle", [] {
              Bytes bytes = MakeNoise(1u << 20);
              Bytes const text = MakeText(200000);
              std::copy(text.begin(), text.end(), bytes.begin() + 400000);
              return bytes;
          }(),
            false },
        { "small noise is not worth a look", MakeNoise(100000), false },
    };
    CCompressibilityProbe probe;
    for (CCase const& test : cases)
        EXPECT_EQ(probe.LooksIncompressible(test.data), test.incompressible) << test.what;
}
