// The Tar format handler: lists and extracts ustar, pax, GNU and v7 archives
// and writes ustar archives with pax extended headers where needed. Updating
// copies unchanged members block for block from the old archive.
//
// Links are listed but never created: a symbolic link extracts as a small file
// holding its target path; a hard link to an earlier member extracts as a copy of
// that member's data (a hard link whose target is not in the archive, like a
// symbolic link, as its target path). Device and FIFO members extract as nothing,
// with the result "unsupported method".
#pragma once

#include "core/RefCountedObject.h"
#include "engine/contract/HandlerInterfaces.h"
#include "handlers/formats/tar/TarItem.h"
#include "handlers/formats/tar/TarReader.h"
#include "handlers/formats/tar/TarWriter.h"
#include "handlers/kit/ItemExtraction.h"
#include "platform/base/ComPtr.h"

#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class CTarHandler final : public IArchiveReader,
                          public IArchiveWriter,
                          public IOnePassReader,
                          public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IArchiveReader, IArchiveWriter, IOnePassReader)
public:
    CTarHandler();
    ~CTarHandler() override;

    HRESULT Open(ISeekReadStream* stream, const UInt64* maxStartOffset, IOpenProgress* callback) override;
    HRESULT Close() override;
    HRESULT GetItemCount(UInt32* count) override;
    HRESULT GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value) override;
    HRESULT Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback) override;
    HRESULT GetArchiveProperty(PROPID id, PROPVARIANT* value) override;

    HRESULT UpdateItems(IWriteStream* output, UInt32 itemCount, IUpdateCallback* callback) override;
    HRESULT GetTimePrecision(UInt32* precision) override;

    HRESULT OpenForOnePass(ISeekReadStream* stream, IOpenProgress* callback) override;
    HRESULT ExtractOnePass(IItemSelection* selection, Int32 testMode, IExtractCallback* callback) override;

private:
    // The length to read up to: the stream's size when it can tell it cheaply.
    static HRESULT StreamLength(ISeekReadStream* stream, UInt64& length);
    // Appends a member read from the archive, linked as LinkItem does.
    void AddItem(CTarItem&& item);
    // Points a hard link at the last earlier member of its target's name;
    // items are linked in archive order.
    void LinkItem(UInt32 index);
    // Records item `index` as the last member of its name when it has data.
    void NoteLinkTarget(UInt32 index);
    // The next member of a one-pass reading into m_items; false at the end.
    HRESULT ReadNextItem(bool& added);
    HRESULT ProduceData(CTarItem const& item, COutputSink& sink);
    HRESULT ProduceSparseData(CTarItem const& item, COutputSink& sink);
    // Update steps; each adds what it wrote to `completed`.
    HRESULT CopyRawMember(CTarItem const& old, COutputSink& sink);
    HRESULT WriteMemberWithOldData(CTarItem const& old, CTarEntry& entry, COutputSink& sink);
    HRESULT WriteNewMember(UInt32 index, IUpdateCallback* callback, ISeekWriteStream* seekable, CTarEntry& entry,
                           bool isFolder, COutputSink& sink, UInt64& completed);

    CComPtr<ISeekReadStream> m_stream;
    UInt64 m_length { 0 };
    // A deque: members stay where they are as more are added (the names of
    // m_lastFile point into them, and nothing is moved while reading).
    std::deque<CTarItem> m_items;
    // The last member with data of each name, for hard links; kept from the
    // first hard link on.
    std::unordered_map<std::string_view, UInt32> m_lastFile;
    bool m_linkTargetsKnown { false };
    bool m_damaged { false };
    // Set while a one-pass reading has members left to read.
    std::unique_ptr<CTarReader> m_onePassReader;
};
