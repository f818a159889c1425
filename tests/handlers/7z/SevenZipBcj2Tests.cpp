// BCJ2 folders: x86-like code split by a small BCJ2 encoder of the test's own
// into its four streams, put into a 7z folder with LZMA coders for the main,
// call and jump streams, and read back. (No peer here writes BCJ2, and
// bsdtar refuses every hand-made BCJ2 folder layout tried, so the encoder of
// this test is the reference: it follows the published stream layout.)
#include "handlers/7z/SevenZipTestSupport.h"

#include "engine/contract/ItemProperty.h"
#include "handlers/codecs/CodecFactory.h"
#include "handlers/formats/7z/SevenZipHeaderWriter.h"
#include "handlers/kit/Crc32.h"

#include <gtest/gtest.h>

using namespace SevenZipTest;
using namespace SevenZip;

namespace {

// The four streams of BCJ2: code without converted targets, call targets,
// jump targets (absolute, big-endian) and the range-coded decisions.
struct CBcj2Streams {
    Bytes main;
    Bytes calls;
    Bytes jumps;
    Bytes bits;
};

// LZMA's binary range encoder with 11-bit probabilities moved by 1/32.
class CBitEncoder {
public:
    explicit CBitEncoder(Bytes& out) : m_out(out) {}
    void Encode(UInt16& probability, unsigned bit)
    {
        UInt32 const bound = (m_range >> 11) * probability;
        if (bit == 0) {
            m_range = bound;
            probability = static_cast<UInt16>(probability + ((2048 - probability) >> 5));
        } else {
            m_low += bound;
            m_range -= bound;
            probability = static_cast<UInt16>(probability - (probability >> 5));
        }
        while (m_range < (1u << 24)) {
            m_range <<= 8;
            ShiftLow();
        }
    }
    void Flush()
    {
        for (int i = 0; i < 5; ++i)
            ShiftLow();
    }

private:
    void ShiftLow()
    {
        if (static_cast<UInt32>(m_low) < 0xFF000000u || (m_low >> 32) != 0) {
            UInt8 byte = m_cache;
            do {
                m_out.push_back(static_cast<UInt8>(byte + (m_low >> 32)));
                byte = 0xFF;
            } while (--m_pending != 0);
            m_cache = static_cast<UInt8>(m_low >> 24);
        }
        ++m_pending;
        m_low = static_cast<UInt32>(m_low) << 8;
    }

    Bytes& m_out;
    UInt64 m_low { 0 };
    UInt32 m_range { 0xFFFFFFFFu };
    UInt8 m_cache { 0 };
    UInt64 m_pending { 1 };
};

// Converts every call and every other jump whose target fits before the end.
CBcj2Streams EncodeBcj2(Bytes const& data)
{
    CBcj2Streams s;
    CBitEncoder bits(s.bits);
    std::vector<UInt16> probabilities(258, 1024);
    UInt8 previous = 0;
    std::size_t jumps = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        UInt8 const byte = data[i];
        s.main.push_back(byte);
        bool const branch = (byte & 0xFE) == 0xE8 || (previous == 0x0F && (byte & 0xF0) == 0x80);
        if (!branch || i + 1 == data.size()) {
            previous = byte;
            continue;
        }
        bool const convert = i + 5 <= data.size() && (byte == 0xE8 || jumps++ % 2 == 0);
        bits.Encode(probabilities[byte == 0xE8 ? previous : (byte == 0xE9 ? 256 : 257)], convert ? 1 : 0);
        if (!convert) {
            previous = byte;
            continue;
        }
        UInt32 const relative = UInt32(data[i + 1]) | (UInt32(data[i + 2]) << 8) | (UInt32(data[i + 3]) << 16)
            | (UInt32(data[i + 4]) << 24);
        UInt32 const target = relative + static_cast<UInt32>(i + 5);
        Bytes& out = byte == 0xE8 ? s.calls : s.jumps;
        for (int k = 3; k >= 0; --k)
            out.push_back(static_cast<UInt8>(target >> (8 * k)));
        previous = data[i + 4];
        i += 4;
    }
    bits.Flush();
    return s;
}

// Code-like bytes: calls, jumps and conditional jumps among noise, and a
// branch opcode as the very last byte.
Bytes CodeLike(std::size_t size)
{
    Bytes data = HandlerTest::MakeNoise(size, 7);
    for (std::size_t i = 0; i + 8 < size; i += 37) {
        static const UInt8 kOpcodes[] = { 0xE8, 0xE9, 0x0F };
        UInt8 const opcode = kOpcodes[(i / 37) % 3];
        data[i] = opcode;
        if (opcode == 0x0F)
            data[i + 1] = 0x84;
    }
    data.back() = 0xE8;
    return data;
}

// Raw LZMA of `data`, made with our own encoder.
Bytes Lzma(Bytes const& data, std::vector<UInt8>& properties)
{
    Codec::CEncoderSettings settings;
    settings.level = 5;
    settings.dictionary = 1u << 20;
    std::unique_ptr<Codec::CCoder> encoder;
    EXPECT_EQ(Codec::CreateEncoder(Codec::EMethod::Lzma, settings, encoder), S_OK);
    Bytes out(encoder->OutputBound(data.size()));
    std::size_t produced = 0;
    EXPECT_EQ(encoder->CodeWhole(data, out, produced), Codec::EStatus::End);
    out.resize(produced);
    properties = encoder->Properties();
    return out;
}

// A 7z archive of one file whose folder is BCJ2 over three LZMA coders, laid
// out as 7z writers lay out BCJ2 folders: the coders of the main, call and
// jump streams first, BCJ2 last with its first three inputs bound to their
// outputs; packed are their inputs and BCJ2's fourth.
Bytes Bcj2Archive(Bytes const& data)
{
    CBcj2Streams const s = EncodeBcj2(data);
    CDatabase database;
    CFolder folder;
    std::vector<Bytes> packedParts;
    for (Bytes const* part : { &s.main, &s.calls, &s.jumps }) {
        std::vector<UInt8> properties;
        packedParts.push_back(Lzma(*part, properties));
        folder.coders.push_back({ kMethodLzma, properties, 1, 1 });
    }
    packedParts.push_back(s.bits);
    folder.coders.push_back({ kMethodBcj2, {}, 4, 1 });
    folder.bindPairs = { { 3, 0 }, { 4, 1 }, { 5, 2 } };
    folder.packedStreams = { 0, 1, 2, 6 };
    folder.unpackSizes = { s.main.size(), s.calls.size(), s.jumps.size(), data.size() };
    auto& streams = database.streams;
    streams.folders.push_back(folder);
    for (auto const& part : packedParts)
        streams.packSizes.push_back(part.size());
    streams.packCrcs.resize(4);
    streams.subStreamCounts = { 1 };
    streams.subStreamSizes = { data.size() };
    streams.subStreamCrcs = { UpdateCrc32(0, data.data(), data.size()) };
    CFileItem file;
    file.name = L"code.bin";
    file.hasStream = true;
    file.size = data.size();
    database.files.push_back(file);

    Bytes packed;
    for (auto const& part : packedParts)
        packed.insert(packed.end(), part.begin(), part.end());
    std::vector<UInt8> const header = WriteHeader(database);
    auto const start = WriteStartHeader(packed.size(), header);
    Bytes archive(start.begin(), start.end());
    archive.insert(archive.end(), packed.begin(), packed.end());
    archive.insert(archive.end(), header.begin(), header.end());
    return archive;
}

}

TEST(SevenZipBcj2, FoldersWithBcj2AreRead)
{
    HandlerTest::CHandlerLibrary library("7z");
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    for (std::size_t size : { std::size_t(1), std::size_t(5), std::size_t(4000), std::size_t(300000) }) {
        Bytes const data = CodeLike(size);
        Bytes const archive = Bcj2Archive(data);
        CComPtr<IArchiveReader> reader;
        ASSERT_EQ(Open7z(library, archive, reader), S_OK) << size;
        CComPtr<HandlerTest::CMemoryExtractCallback> callback = new HandlerTest::CMemoryExtractCallback;
        ASSERT_EQ(HandlerTest::ExtractAll(reader, false, *callback), S_OK);
        EXPECT_EQ(callback->items[0].result, 0) << size;
        EXPECT_TRUE(callback->items[0].data == data) << size;
        EXPECT_EQ(HandlerTest::GetString(reader, 0, kpidMethod), std::wstring(L"BCJ2 LZMA LZMA LZMA"));

    }
}

TEST(SevenZipBcj2, DamagedBcj2StreamsAreDataErrors)
{
    HandlerTest::CHandlerLibrary library("7z");
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    Bytes const data = CodeLike(20000);
    Bytes const good = Bcj2Archive(data);
    // Bits flipped inside the range-coded decisions leave the header valid;
    // the code comes out wrong (or a stream runs short) and the item fails.
    CBcj2Streams const s = EncodeBcj2(data);
    std::size_t const header = good[20] | (good[21] << 8); // the next header's size, well below 64 KiB
    std::size_t const bitsAt = good.size() - header - s.bits.size();
    ASSERT_GT(s.bits.size(), 12u);
    Bytes flipped = good;
    for (std::size_t k = 6; k < 12; ++k)
        flipped[bitsAt + k] ^= 0xA5;
    CComPtr<IArchiveReader> reader;
    ASSERT_EQ(Open7z(library, flipped, reader), S_OK);
    CComPtr<HandlerTest::CMemoryExtractCallback> callback = new HandlerTest::CMemoryExtractCallback;
    ASSERT_EQ(HandlerTest::ExtractAll(reader, true, *callback), S_OK);
    EXPECT_NE(callback->items[0].result, 0);
}
