// What libarchive does not tell about a 7z archive, read from the archive's own
// header (7z format description, "7z Format"): the coders of each folder (the
// method text, dictionary sizes, whether AES encryption is used), the packed
// size of each folder, which files belong to which folder, and whether the
// header itself is encrypted. Headers packed with LZMA or LZMA2 (the usual
// "encoded header") are unpacked with liblzma.
#pragma once

#include "engine/contract/Streams.h"

#include <optional>
#include <string>
#include <vector>

struct C7zCoder {
    std::vector<UInt8> id;
    std::vector<UInt8> properties;
};

struct C7zFolder {
    std::vector<C7zCoder> coders;
    UInt64 packedSize { 0 };
    UInt64 unpackStreams { 1 };

    // The coder names, main coder first, e.g. "LZMA2", "PPMD", "BZip2", "LZMA BCJ".
    std::wstring MethodText() const;
    bool IsEncrypted() const;
    // The dictionary (LZMA, LZMA2) or model memory (PPMd) of the main coder.
    std::optional<UInt64> DictionarySize() const;
    // The model order of a PPMd coder.
    std::optional<UInt32> PpmdOrder() const;
};

struct C7zFile {
    bool hasStream { false };
    std::optional<UInt32> folder;
    bool firstInFolder { false };
};

struct C7zHeaderInfo {
    std::vector<C7zFolder> folders;
    std::vector<C7zFile> files;
};

constexpr UInt8 k7zSignature[6] = { '7', 'z', 0xBC, 0xAF, 0x27, 0x1C };

// S_OK with the information; S_FALSE when the stream is not a 7z archive;
// kUnsupportedMethodResult when the header is encrypted (or packed with a method
// not read here); kDataErrorResult when the header is malformed.
HRESULT Read7zHeaderInfo(ISeekReadStream* stream, C7zHeaderInfo& info);
