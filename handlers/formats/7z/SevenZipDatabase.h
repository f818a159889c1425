// What a 7z header describes: the packed streams, the folders that decode
// them (coders joined by bind pairs), how each folder's output splits into
// files, and the files with their names, times and attributes; plus the
// indexes derived from it that reading and updating use.
//
// A folder's coders are counted from their packed side: a coder's "in"
// streams take packed data, its "out" streams give unpacked data (BCJ2 has
// four in streams and one out stream). A bind pair joins an in stream to
// another coder's out stream; in streams not joined read the folder's packed
// streams, and the one out stream not joined is the folder's output.
#pragma once

#include "handlers/formats/7z/SevenZipFormat.h"

#include <optional>
#include <string>
#include <vector>

namespace SevenZip {

struct CCoderInfo {
    UInt64 method { kMethodCopy };
    std::vector<UInt8> properties;
    UInt32 inStreams { 1 };
    UInt32 outStreams { 1 };
};

struct CBindPair {
    UInt32 inIndex;
    UInt32 outIndex;
};

struct CFolder {
    std::vector<CCoderInfo> coders;
    std::vector<CBindPair> bindPairs;
    std::vector<UInt32> packedStreams; // the in streams fed by packed streams, in their order
    std::vector<UInt64> unpackSizes;   // one per out stream
    std::optional<UInt32> crc;         // of the folder's output

    UInt32 InStreamCount() const;
    UInt32 OutStreamCount() const;
    // The out stream no bind pair takes: the folder's output.
    UInt32 MainOutStream() const;
    UInt64 UnpackSize() const { return unpackSizes.at(MainOutStream()); }
    // The first in stream and first out stream of a coder.
    UInt32 CoderFirstInStream(std::size_t coder) const;
    UInt32 CoderFirstOutStream(std::size_t coder) const;
    bool IsEncrypted() const;
};

struct CStreamsInfo {
    UInt64 packPosition { 0 }; // of the first packed stream, after the start header
    std::vector<UInt64> packSizes;
    std::vector<std::optional<UInt32>> packCrcs;
    std::vector<CFolder> folders;
    // Files per folder (absent: one each), and their sizes and CRCs in folder order.
    std::vector<UInt64> subStreamCounts;
    std::vector<UInt64> subStreamSizes;
    std::vector<std::optional<UInt32>> subStreamCrcs;
};

struct CFileItem {
    std::wstring name; // as stored: UTF-16 turned into wide characters, '/' or '\' as written
    bool hasStream { false };
    bool isFolder { false };
    bool isAnti { false };
    UInt64 size { 0 };
    std::optional<UInt32> crc;
    std::optional<UInt64> creationTime; // FILETIME ticks
    std::optional<UInt64> accessTime;
    std::optional<UInt64> writeTime;
    std::optional<UInt32> attributes;
};

struct CDatabase {
    CStreamsInfo streams;
    std::vector<CFileItem> files;

    // Derived by Index(): where each packed stream starts in the archive, the
    // first packed stream of each folder, the folder of each file with a
    // stream and its first file.
    std::vector<UInt64> packStreamOffsets;
    std::vector<std::size_t> folderFirstPackStream;
    std::vector<std::optional<std::size_t>> fileFolder;
    std::vector<std::size_t> folderFirstFile;

    // Builds the derived indexes; false when the parts do not fit together
    // (more files than streams, packed streams past the end, ...).
    bool Index(UInt64 archiveSize);
    UInt64 FolderPackedSize(std::size_t folder) const;
};

}
