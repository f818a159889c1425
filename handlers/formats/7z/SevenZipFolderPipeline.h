// Codes folders on worker threads while the caller gathers the next one: a
// block of files held in memory goes in, and the folders come out in the
// order they went in, written to the archive with their files recorded.
// With one thread every block is coded at once on the calling thread.
#pragma once

#include "handlers/formats/7z/SevenZipArchiveOutput.h"
#include "handlers/formats/7z/SevenZipFolderWriter.h"

#include <deque>
#include <functional>
#include <future>
#include <vector>

namespace SevenZip {

struct CBlock {
    std::vector<UInt8> data;
    std::vector<CFileItem> files; // sizes and CRCs filled, in the order of `data`
    bool executables { false };   // x86 machine code: coded with the x86 converter in front
};

class CFolderPipeline {
public:
    // Called, in order, for each folder written: the folder, its packed size
    // and its files.
    using FolderDone = std::function<void(CFolder const& folder, UInt64 packedSize, std::vector<CFileItem> const& files)>;

    CFolderPipeline(CMethodPlan const& plan, CEncryptionPlan const* encryption, unsigned threads, CArchiveOutput& output,
                    FolderDone done);
    ~CFolderPipeline();

    HRESULT Submit(CBlock block);
    // Writes every folder still in work.
    HRESULT Drain();

private:
    struct CResult {
        HRESULT result { E_FAIL };
        CFolder folder;
        std::vector<UInt8> packed;
        std::vector<CFileItem> files;
    };
    CResult Code(CBlock block) const;
    HRESULT WriteFront();

    CMethodPlan m_plan;
    CEncryptionPlan const* m_encryption;
    unsigned m_inFlight;
    CArchiveOutput& m_output;
    FolderDone m_done;
    std::deque<std::future<CResult>> m_work;
};

}
