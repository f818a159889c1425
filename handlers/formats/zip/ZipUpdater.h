// CZipUpdater: one run of IArchiveWriter::UpdateItems. It walks the update
// list in order and writes the new archive:
//   - items kept as they are are copied raw from the open archive (local
//     header, stored data, data descriptor): no recompression, encryption
//     untouched;
//   - renamed items (new properties, old data) get new headers around their
//     raw data;
//   - new items are read from the callback's streams and compressed: those
//     that fit in memory on worker threads, written in order as they finish,
//     with the bytes in flight under a fixed budget; larger ones stream
//     through the compressor on the calling thread, their local header
//     patched afterwards (seekable output) or followed by a data descriptor.
// The central directory (kept under a memory budget, see
// ZipCentralDirectory.h) and end records come last, the archive comment kept.
#pragma once

#include "engine/contract/HandlerInterfaces.h"
#include "handlers/formats/zip/ZipArchive.h"
#include "handlers/formats/zip/ZipBuffer.h"
#include "handlers/formats/zip/ZipCentralDirectory.h"
#include "handlers/formats/zip/ZipEncoder.h"
#include "handlers/formats/zip/ZipEntryRecords.h"
#include "handlers/formats/zip/ZipExtraField.h"
#include "handlers/formats/zip/ZipOutput.h"
#include "handlers/formats/zip/ZipRing.h"
#include "handlers/formats/zip/ZipSettings.h"
#include "platform/base/ComPtr.h"

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CZipWorkerPool;

class CZipUpdater {
public:
    // `archive` and `input` are the open archive (both null when there is none).
    CZipUpdater(CZipArchive const* archive, CZipInput* input, CZipSettings const& settings, IUpdateCallback* callback);
    ~CZipUpdater();

    HRESULT Run(IWriteStream* output, UInt32 itemCount);

private:
    enum class Kind { Copy, Rename, New };
    struct CPlanItem {
        Kind kind { Kind::New };
        UInt32 archiveIndex { 0 };
        std::optional<UInt64> size;
    };
    struct CNewItem {
        std::wstring path;
        bool isFolder { false };
        std::optional<UInt32> attributes;
        Zip::CItemTimes times;
    };
    struct CJob;

    HRESULT Plan(UInt32 itemCount, std::vector<CPlanItem>& plan, UInt64& total);
    HRESULT ReadProperties(UInt32 index, CNewItem& item, bool& anti);
    HRESULT EnsurePassword();
    std::string PasswordFor(CZipWriteEntry const& entry) const;
    CZipWriteEntry MakeEntry(CNewItem const& item) const;

    HRESULT CopyStored(UInt64 position, UInt64 size);
    HRESULT WriteCopy(UInt32 archiveIndex);
    HRESULT WriteRename(UInt32 index, UInt32 archiveIndex);
    HRESULT WriteNew(UInt32 index, std::optional<UInt64> sizeHint);
    HRESULT WriteStreamed(CZipWriteEntry entry, IReadStream* stream, CZipBuffer prefix, std::optional<UInt64> sizeHint);
    void Encode(CJob& job, unsigned worker);
    HRESULT WriteJob(CJob& job);
    void HelpUntilFrontIsDone();
    HRESULT WriteFront();
    HRESULT DrainAll();
    HRESULT AddProgress(UInt64 bytes);
    void WaitForWorkers();

    CZipArchive const* m_archive;
    CZipInput* m_input;
    CZipSettings const& m_settings;
    CComPtr<IUpdateCallback> m_callback;
    CZipEncodeParams m_params;
    CZipOutput m_output;
    CZipCentralDirectory m_central;

    std::unique_ptr<CZipWorkerPool> m_pool;
    std::vector<std::unique_ptr<CZipBufferEncoder>> m_encoders; // one per worker, then the calling thread's
    std::deque<std::unique_ptr<CJob>> m_pending;
    // Items with a declared size have their input and output in the ring;
    // the others are counted in m_bytesInFlight.
    std::unique_ptr<CZipRing> m_ring;
    UInt64 m_bytesInFlight { 0 };

    bool m_passwordAsked { false };
    std::optional<std::wstring> m_password;

    UInt64 m_completed { 0 };
    UInt64 m_reportedAt { 0 };
};
