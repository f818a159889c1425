// Codes the files of an update into folders as they are read: each file's
// bytes are streamed into the coder of an open solid block, so that memory
// holds the coders and small buffers, never whole blocks. With several
// threads each thread codes a block of its own; files go to the thread that
// was given the fewest bytes, so the threads stay busy. x86 programs go into
// blocks of their own (coded with the x86 converter in front); a few of one
// kind may wait in a small buffer while no block of their kind is open, so
// that mixed trees do not cut a block at every change of kind.
//
// Folders reach the archive whole and one after another, in the order they
// were opened: the first one in work writes straight to the archive, the
// others into spools (memory, then a temporary file) written out when their
// turn comes. With one thread every block is coded on the calling thread.
#pragma once

#include "handlers/formats/7z/SevenZipArchiveOutput.h"
#include "handlers/formats/7z/SevenZipFolderWriter.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace SevenZip {

enum class EDataKind : UInt8 {
    Plain,
    X86Program,
};

class CFolderPipeline final : public Codec::CByteSink {
public:
    // Called, in order, for each folder written: the folder, its packed size
    // and its files.
    using FolderDone = std::function<void(CFolder const& folder, UInt64 packedSize, std::vector<CFileItem> const& files)>;

    // `blockLimit` closes a block once it holds that many bytes; 0 gives each
    // file a folder of its own.
    CFolderPipeline(CMethodPlan const& plan, CEncryptionPlan const* encryption, unsigned threads, UInt64 blockLimit,
                    CArchiveOutput& output, FolderDone done);
    // Stops and joins the coding threads (after a failure, without writing).
    ~CFolderPipeline() override;
    CFolderPipeline(CFolderPipeline const&) = delete;
    CFolderPipeline& operator=(CFolderPipeline const&) = delete;

    // Starts a file of about `size` bytes; `remaining` is what the whole
    // update still has to code, this file included (a new block's dictionary
    // need not be larger).
    HRESULT BeginFile(EDataKind kind, UInt64 size, UInt64 remaining);
    // The started file's bytes.
    HRESULT Write(const UInt8* data, std::size_t size) override;
    // Ends the started file: `file` is its item, with size and CRC.
    HRESULT EndFile(CFileItem const& file);
    // Closes every block and writes every folder still in work.
    HRESULT Drain();

private:
    struct CJob;
    struct CSlot;
    struct CWaiting;

    HRESULT OpenBlock(CSlot& slot, EDataKind kind, UInt64 remaining);
    HRESULT CloseBlock(CSlot& slot);
    HRESULT Feed(CSlot& slot, const UInt8* data, std::size_t size);
    // Moves the files waiting for a block into `slot`'s.
    HRESULT FeedWaiting(CSlot& slot, CWaiting& waiting);
    // Writes out the folders at the front that are done (with `wait`, every
    // folder); the failure of a folder is returned when its turn comes.
    HRESULT WriteFinished(bool wait);
    CSlot* LeastFed(std::optional<EDataKind> kind, bool closedToo);

    CMethodPlan m_plan;
    CEncryptionPlan const* m_encryption;
    UInt64 m_blockLimit;
    CArchiveOutput& m_output;
    FolderDone m_done;
    std::vector<std::unique_ptr<CSlot>> m_slots;
    std::vector<std::unique_ptr<CWaiting>> m_waiting; // one per kind
    std::vector<std::shared_ptr<CJob>> m_jobs;         // folders in work, in archive order
    CSlot* m_slot { nullptr };                         // where the started file goes
    CWaiting* m_wait { nullptr };                      // or where it waits
};

}
