// The read-only handler of disc images (iso9660 with Rock Ridge and Joliet
// names), cpio archives (newc, odc and the older binary forms) and ar archives
// (including Debian packages), on libarchive's readers. One object serves one
// format; the Iso, Cpio and Ar libraries each describe theirs.
//
// Opening reads every header once into an index. Extracting reads the archive
// front to back again, skipping what was not asked for, and starts over only
// where an item's data lies behind the reading position (a hard link).
//
// Links and special files follow the tar handler's rules: never created. A
// symbolic link extracts as a small file holding its target path; a hard link
// as a copy of the data of its group (a hard link to nothing stored, as its
// target path); devices, FIFOs and sockets as nothing, with the result
// "unsupported method". There is no writer: updates are refused.
#pragma once

#include "core/RefCountedObject.h"
#include "engine/contract/HandlerInterfaces.h"
#include "handlers/formats/images/ImageItem.h"
#include "handlers/formats/images/LibArchiveInput.h"
#include "platform/base/ComPtr.h"

#include <memory>
#include <optional>
#include <vector>

class CImageHandler final : public IArchiveReader, public CRefCountedObject {
    KELBRA_UNKNOWN_IMPL(IArchiveReader)
public:
    explicit CImageHandler(ImageFormat format) : m_format(format) {}

    HRESULT Open(ISeekReadStream* stream, const UInt64* maxStartOffset, IOpenProgress* callback) override;
    HRESULT Close() override;
    HRESULT GetItemCount(UInt32* count) override;
    HRESULT GetItemProperty(UInt32 index, PROPID id, PROPVARIANT* value) override;
    HRESULT Extract(const UInt32* indices, UInt32 count, Int32 testMode, IExtractCallback* callback) override;
    HRESULT GetArchiveProperty(PROPID id, PROPVARIANT* value) override;

private:
    void LinkHardLinkGroups();
    UInt64 ListedSize(CImageItem const& item) const;
    // Moves the extraction pass to the entry of that ordinal, starting a new
    // pass when it lies behind.
    HRESULT PositionAt(UInt32 ordinal);
    HRESULT ProduceData(CImageItem const& item, COutputSink& sink);

    ImageFormat m_format;
    CComPtr<ISeekReadStream> m_stream;
    std::vector<CImageItem> m_items;
    bool m_damaged { false };
    std::unique_ptr<CLibArchiveInput> m_pass;
    bool m_passDataRead { false };
    // The data of the last hard link group read for a member before the one
    // that stores it (cpio's newc stores it with the last link), kept when small:
    // the group's other early members then need no new pass each.
    std::optional<UInt32> m_cachedSource;
    std::vector<UInt8> m_cachedData;
};
