// CZipExtractor: one run of IArchiveReader::Extract. Items are handled in the
// order asked; for each one the callback sees GetStream, PrepareOperation, the
// data and SetOperationResult, all on the calling thread.
//
// Items small enough to hold in memory are decoded ahead on worker threads
// (their stored bytes read by the calling thread, the decoded bytes delivered
// in order); the bytes in flight stay under a fixed budget. Larger items wait
// until everything before them is delivered and then stream straight to their
// output.
#pragma once

#include "handlers/formats/zip/ZipArchive.h"
#include "handlers/formats/zip/ZipItemDecode.h"
#include "platform/base/ComPtr.h"

#include <deque>
#include <future>
#include <memory>
#include <vector>

class CZipWorkerPool;

class CZipExtractor {
public:
    CZipExtractor(CZipArchive const& archive, CZipInput& input, IExtractCallback* callback, bool testMode,
                  UINT codePage, unsigned threads);
    ~CZipExtractor();

    HRESULT Run(std::vector<UInt32> const& indices);

private:
    struct CJob;

    HRESULT Prepare(CJob& job);
    HRESULT EnsurePassword();
    HRESULT Deliver(CJob& job);
    HRESULT DeliverFront();
    HRESULT ExtractStreaming(CJob& job);
    HRESULT AddProgress(UInt64 bytes);
    void WaitForWorkers();
    CZipBuffer TakeBuffer(std::size_t size);
    void ReturnBuffer(CZipBuffer& buffer);

    CZipArchive const& m_archive;
    CZipInput& m_input;
    CComPtr<IExtractCallback> m_callback;
    bool m_testMode;
    UINT m_codePage;
    std::unique_ptr<CZipWorkerPool> m_pool;
    std::vector<std::unique_ptr<CZipDecoder>> m_decoders; // one per worker
    CZipDecoder m_streamDecoder;                            // for the calling thread

    bool m_passwordAsked { false };
    std::unique_ptr<CZipPassword> m_password;

    std::deque<std::unique_ptr<CJob>> m_pending;
    // Buffers of delivered items, kept for the next ones: allocating and
    // faulting in fresh memory for every item costs more than decoding it.
    std::vector<CZipBuffer> m_spareBuffers;
    std::size_t m_spareBytes { 0 };
    UInt64 m_bytesInFlight { 0 };
    UInt64 m_completed { 0 };
    UInt64 m_reportedAt { 0 };
};
