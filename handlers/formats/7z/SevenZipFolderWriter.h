// Encoding one 7z folder: the bytes written go through the method's encoder
// (and through AES-256 when encrypting) into the archive, and Finish()
// describes the folder as the header records it.
#pragma once

#include "handlers/codecs/ByteStreams.h"
#include "handlers/codecs/CodecFactory.h"
#include "handlers/codecs/aes/SevenZipAesKey.h"
#include "handlers/codecs/ppmd/PpmdCoders.h"
#include "handlers/formats/7z/SevenZipDatabase.h"
#include "handlers/formats/7z/SevenZipSettings.h"

#include <memory>

namespace SevenZip {

// How folders are coded: the method with its settings.
struct CMethodPlan {
    C7zMethod method { C7zMethod::Lzma2 };
    Codec::CEncoderSettings codec;
    Codec::CPpmdProperties ppmd;
    // The x86 converter in front of LZMA or LZMA2 (a coder of its own in the folder).
    bool x86 { false };
};

// The key every folder of one archive is encrypted with; each folder gets a fresh IV.
struct CEncryptionPlan {
    Codec::CAesKey key {};
    std::vector<UInt8> salt;
    unsigned cyclesPower { Codec::kAesDefaultCyclesPower };
};

// The plan the settings give; E_INVALIDARG for settings no encoder takes.
HRESULT PlanMethod(C7zSettings const& settings, CMethodPlan& plan);

// The plan for a folder of `size` bytes known in advance: an LZMA dictionary
// larger than the data only costs memory and time, for the writer and for
// every reader, so it shrinks to the data (never below 4 KiB).
CMethodPlan FitToSize(CMethodPlan plan, UInt64 size);

// The plan for a folder of x86 executables: the x86 converter in front where
// the method allows it (LZMA, LZMA2); the plan as it is for the others.
CMethodPlan ForExecutables(CMethodPlan plan);

// Fills `bytes` from the system's cryptographic random source (getrandom).
HRESULT RandomBytes(UInt8* bytes, std::size_t size);

// Counts and passes on what is written.
class CCountingSink final : public Codec::CByteSink {
public:
    explicit CCountingSink(Codec::CByteSink& output) : m_output(output) {}
    HRESULT Write(const UInt8* data, std::size_t size) override
    {
        RINOK(m_output.Write(data, size));
        m_count += size;
        return S_OK;
    }
    UInt64 Count() const { return m_count; }

private:
    Codec::CByteSink& m_output;
    UInt64 m_count { 0 };
};

class CFolderWriter {
public:
    // Starts a folder written to `output`; `encryption` may be null.
    HRESULT Begin(CMethodPlan const& plan, CEncryptionPlan const* encryption, Codec::CByteSink& output);
    HRESULT Write(const UInt8* data, std::size_t size);
    // Ends the coded streams and describes the folder; `packedSize` gets the
    // bytes written to the output.
    HRESULT Finish(CFolder& folder, UInt64& packedSize);
    UInt64 Unpacked() const { return m_unpacked; }

private:
    std::unique_ptr<CCountingSink> m_packed;        // what reaches the archive
    std::unique_ptr<Codec::CEncodingSink> m_aes;    // AES over the method's output
    std::unique_ptr<CCountingSink> m_methodOutput;  // the method's output (AES input)
    std::unique_ptr<Codec::CEncodingSink> m_method; // the method's encoder
    CCoderInfo m_methodCoder;
    CCoderInfo m_aesCoder;
    bool m_x86 { false };
    bool m_encrypted { false };
    UInt64 m_unpacked { 0 };
};

}
