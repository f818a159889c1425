// Stream counting and the derived indexes of a 7z database.
#include "handlers/formats/7z/SevenZipDatabase.h"

namespace SevenZip {

UInt32 CFolder::InStreamCount() const
{
    UInt32 count = 0;
    for (auto const& coder : coders)
        count += coder.inStreams;
    return count;
}

UInt32 CFolder::OutStreamCount() const
{
    UInt32 count = 0;
    for (auto const& coder : coders)
        count += coder.outStreams;
    return count;
}

// Scans the out streams in order and returns the first that no bind pair names. For example, with
// out streams 0 and 1 and one bind pair whose outIndex is 0, it returns 1. It returns 0 when every
// out stream is bound or there are none.
UInt32 CFolder::MainOutStream() const
{
    UInt32 const count = OutStreamCount();
    for (UInt32 out = 0; out < count; ++out) {
        bool bound = false;
        for (auto const& pair : bindPairs)
            bound = bound || pair.outIndex == out;
        if (!bound)
            return out;
    }
    return 0;
}

// Adds up the in streams of the coders before `coder`. With coders of 4, 1 and 1 in streams, coder
// 2 starts at 5. `coder` must not exceed coders.size(), since operator[] is unchecked.
UInt32 CFolder::CoderFirstInStream(std::size_t coder) const
{
    UInt32 first = 0;
    for (std::size_t i = 0; i < coder; ++i)
        first += coders[i].inStreams;
    return first;
}

UInt32 CFolder::CoderFirstOutStream(std::size_t coder) const
{
    UInt32 first = 0;
    for (std::size_t i = 0; i < coder; ++i)
        first += coders[i].outStreams;
    return first;
}

bool CFolder::IsEncrypted() const
{
    for (auto const& coder : coders) {
        if (coder.method == kMethodAes)
            return true;
    }
    return false;
}

bool CDatabase::Index(UInt64 archiveSize)
{
    auto const& s = streams;
    packStreamOffsets.clear();
    // packPosition is counted from the end of the start header, so absolute offsets begin at
    // kStartHeaderSize.
    UInt64 offset = kStartHeaderSize;
    // Comparing against a difference keeps packPosition + offset from wrapping around. When there
    // are no packed streams, a stray packPosition is not an error.
    if (s.packPosition > archiveSize - offset && !s.packSizes.empty())
        return false;
    offset += s.packPosition;
    for (UInt64 size : s.packSizes) {
        // The size > archiveSize test keeps archiveSize - size from wrapping, so each packed
        // stream must end within the archive.
        if (size > archiveSize || offset > archiveSize - size)
            return false;
        packStreamOffsets.push_back(offset);
        offset += size;
    }

    folderFirstPackStream.clear();
    std::size_t pack = 0;
    // Folders take packed streams one after another. Folders with 1 and 4 packed streams start at
    // 0 and 1, and the total may not exceed packSizes.
    for (auto const& folder : s.folders) {
        folderFirstPackStream.push_back(pack);
        pack += folder.packedStreams.size();
        if (pack > s.packSizes.size())
            return false;
    }

    // Files without a stream keep nullopt, and a folder no file reaches keeps files.size() as its
    // first file.
    fileFolder.assign(files.size(), std::nullopt);
    folderFirstFile.assign(s.folders.size(), files.size());
    std::size_t folder = 0;
    UInt64 inFolder = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].hasStream)
            continue;
        // Folders without streams of their own (count 0) are passed over.
        while (folder < s.folders.size() && inFolder >= s.subStreamCounts[folder]) {
            ++folder;
            inFolder = 0;
        }
        // More files with streams than the folders' counts allow.
        if (folder >= s.folders.size())
            return false;
        if (inFolder == 0)
            folderFirstFile[folder] = i;
        fileFolder[i] = folder;
        ++inFolder;
    }
    return true;
}

UInt64 CDatabase::FolderPackedSize(std::size_t folder) const
{
    UInt64 size = 0;
    // at() throws when Index() has not built this folder's entry.
    std::size_t const first = folderFirstPackStream.at(folder);
    for (std::size_t k = 0; k < streams.folders[folder].packedStreams.size(); ++k)
        size += streams.packSizes.at(first + k);
    return size;
}

}
