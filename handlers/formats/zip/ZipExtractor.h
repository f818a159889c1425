// CZipExtractor: one run of IArchiveReader::Extract. Items are handled in the
// order asked; for each one the callback sees GetStream, PrepareOperation, the
// data and SetOperationResult, all on the calling thread.
//
// Items small enough to hold in memory are decoded ahead on worker threads
// (their stored bytes read by the calling thread into one ring of memory, the
// decoded bytes placed beside them and delivered in order); the ring's size
// bounds the bytes in flight. Larger items stream straight to their output on
// the calling thread when their turn comes, while the workers go on decoding
// the items after them.
#pragma once

#include "handlers/formats/zip/ZipArchive.h"
#include "handlers/formats/zip/ZipItemDecode.h"
#include "handlers/formats/zip/ZipRing.h"
#include "platform/base/ComPtr.h"

#include <atomic>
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
    void DecodeInMemory(CJob& job, CZipDecoder& decoder);
    HRESULT Deliver(CJob& job);
    HRESULT DeliverFront();
    HRESULT ExtractStreaming(CJob& job);
    HRESULT Submit(std::unique_ptr<CJob> job);
    bool FrontIsReady() const;
    HRESULT AddProgress(UInt64 bytes);
    void WaitForWorkers();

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
    std::unique_ptr<CZipRing> m_ring;
    UInt64 m_completed { 0 };
    UInt64 m_reportedAt { 0 };
};
