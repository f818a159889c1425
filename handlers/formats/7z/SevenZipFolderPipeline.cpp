// Streaming folder coding on one or more threads.
#include "handlers/formats/7z/SevenZipFolderPipeline.h"

#include "handlers/formats/7z/SevenZipSpool.h"
#include "handlers/kit/Guarded.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace SevenZip {

namespace {

// Bytes handed to a coding thread and not yet coded: the reader runs ahead of
// each coder by this much, and no further.
constexpr std::size_t kQueueLimit = 8u << 20;
// Files of a kind without an open block wait in memory up to this.
constexpr UInt64 kWaitLimit = 4u << 20;
// A thread given this many bytes fewer than the one holding a file's kind is
// switched to that kind (its block closed), so that it does not sit idle
// through a long run of the other kind.
constexpr UInt64 kSwitchLag = 16u << 20;
constexpr std::size_t kFeedChunk = 1u << 16;
// Buffers a coding thread is done with, kept for the next bytes it is given
// instead of freed and allocated again.
constexpr std::size_t kSpareBuffers = 16;

}

// One folder in work: its plan, its output and, once coded, its description.
struct CFolderPipeline::CJob {
    CJob(CMethodPlan const& coding, Codec::CByteSink* archive) : plan(coding), direct(archive) {}

    // The folder's packed bytes: to the archive when it is the folder's turn,
    // into the spool before.
    class CSink final : public Codec::CByteSink {
    public:
        explicit CSink(CJob& job) : m_job(job) {}
        HRESULT Write(const UInt8* data, std::size_t size) override
        {
            std::lock_guard lock(m_job.mutex);
            if (m_job.direct)
                return m_job.direct->Write(data, size);
            return m_job.spool.Write(data, size);
        }

    private:
        CJob& m_job;
    };

    // The folder's turn: what was spooled goes first, the rest straight on.
    HRESULT MakeDirect(Codec::CByteSink& archive)
    {
        std::lock_guard lock(mutex);
        RINOK(spool.CopyTo(archive));
        spool.Clear();
        direct = &archive;
        return S_OK;
    }

    void Complete(HRESULT outcome, CFolder const& coded, UInt64 packed)
    {
        {
            std::lock_guard lock(mutex);
            result = outcome;
            folder = coded;
            packedSize = packed;
            done = true;
        }
        changed.notify_all();
    }

    CMethodPlan const plan;
    std::vector<CFileItem> files; // the calling thread's: set when the block closes

    std::mutex mutex;
    std::condition_variable changed;
    Codec::CByteSink* direct;
    CSpool spool;
    bool done { false };
    HRESULT result { E_FAIL };
    CFolder folder;
    UInt64 packedSize { 0 };
};

// One coder and what it is given: run on a thread of its own, or on the
// calling thread when there is one thread.
struct CFolderPipeline::CSlot {
    struct CCommand {
        enum class EType : UInt8 { Begin, Data, Finish } type;
        std::shared_ptr<CJob> job;
        std::vector<UInt8> data;
    };

    explicit CSlot(CEncryptionPlan const* encryption) : m_encryption(encryption) {}

    ~CSlot()
    {
        if (!thread.joinable())
            return;
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        thread.join();
    }

    void Start()
    {
        thread = std::thread([this] { Run(); });
    }

    // Hands a command to the coder; waits while the coder is far behind.
    HRESULT Send(CCommand command)
    {
        if (!thread.joinable()) {
            Execute(command);
            return S_OK;
        }
        return Guarded([&]() -> HRESULT {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return queued < kQueueLimit; });
            queued += command.data.size();
            commands.push_back(std::move(command));
            lock.unlock();
            changed.notify_all();
            return S_OK;
        });
    }

    // A buffer holding `size` bytes for a command: one the coder is done
    // with when there is one.
    std::vector<UInt8> Buffer(const UInt8* data, std::size_t size)
    {
        std::vector<UInt8> buffer;
        {
            std::lock_guard lock(mutex);
            if (!spare.empty()) {
                buffer = std::move(spare.back());
                spare.pop_back();
            }
        }
        buffer.assign(data, data + size);
        return buffer;
    }

    // The calling thread's view of the block.
    bool open { false };
    EDataKind kind { EDataKind::Plain };
    UInt64 blockBytes { 0 };
    UInt64 fed { 0 }; // every byte this coder was given, for sharing the work out
    std::vector<CFileItem> files;
    std::shared_ptr<CJob> job;

private:
    void Run()
    {
        for (;;) {
            CCommand command;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || !commands.empty(); });
                if (stop)
                    return;
                command = std::move(commands.front());
                commands.pop_front();
            }
            Execute(command);
            {
                std::lock_guard lock(mutex);
                queued -= command.data.size();
                if (command.type == CCommand::EType::Data && spare.size() < kSpareBuffers)
                    spare.push_back(std::move(command.data));
            }
            changed.notify_all();
        }
    }

    void Execute(CCommand const& command)
    {
        switch (command.type) {
        case CCommand::EType::Begin:
            m_job = command.job;
            m_sink = std::make_unique<CJob::CSink>(*m_job);
            m_writer = std::make_unique<CFolderWriter>();
            m_result = Guarded([&] { return m_writer->Begin(m_job->plan, m_encryption, *m_sink); });
            break;
        case CCommand::EType::Data:
            if (m_result == S_OK)
                m_result = Guarded([&] { return m_writer->Write(command.data.data(), command.data.size()); });
            break;
        case CCommand::EType::Finish: {
            CFolder folder;
            UInt64 packed = 0;
            if (m_result == S_OK)
                m_result = Guarded([&] { return m_writer->Finish(folder, packed); });
            m_writer.reset();
            m_sink.reset();
            m_job->Complete(m_result, folder, packed);
            m_job.reset();
            break;
        }
        }
    }

public:
    // Coding with one thread: the bytes go to the coder without a copy.
    void WriteHere(const UInt8* data, std::size_t size)
    {
        if (m_result == S_OK)
            m_result = Guarded([&] { return m_writer->Write(data, size); });
    }
    bool Threaded() const { return thread.joinable(); }

private:
    CEncryptionPlan const* m_encryption;
    std::shared_ptr<CJob> m_job;
    std::unique_ptr<CJob::CSink> m_sink;
    std::unique_ptr<CFolderWriter> m_writer;
    HRESULT m_result { S_OK };

    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<CCommand> commands;
    std::vector<std::vector<UInt8>> spare;
    std::size_t queued { 0 };
    bool stop { false };
};

// Files of one kind waiting for a block of their kind.
struct CFolderPipeline::CWaiting {
    std::vector<UInt8> data;
    std::vector<CFileItem> files;
};

CFolderPipeline::CFolderPipeline(CMethodPlan const& plan, CEncryptionPlan const* encryption, unsigned threads,
                                 UInt64 blockLimit, CArchiveOutput& output, FolderDone done)
    : m_plan(plan)
    , m_encryption(encryption)
    , m_blockLimit(blockLimit)
    , m_output(output)
    , m_done(std::move(done))
{
    threads = std::max(threads, 1u);
    for (unsigned k = 0; k < threads; ++k) {
        m_slots.push_back(std::make_unique<CSlot>(encryption));
        if (threads > 1)
            m_slots.back()->Start();
    }
    m_waiting.push_back(std::make_unique<CWaiting>());
    m_waiting.push_back(std::make_unique<CWaiting>());
}

// The slots' destructors stop and join their threads; jobs left unwritten are
// dropped with them.
CFolderPipeline::~CFolderPipeline() = default;

CFolderPipeline::CSlot* CFolderPipeline::LeastFed(std::optional<EDataKind> kind, bool closedToo)
{
    CSlot* best = nullptr;
    for (auto& slot : m_slots) {
        bool const fits = slot->open ? (!kind || slot->kind == *kind) : closedToo;
        if (fits && (!best || slot->fed < best->fed))
            best = slot.get();
    }
    return best;
}

HRESULT CFolderPipeline::Feed(CSlot& slot, const UInt8* data, std::size_t size)
{
    slot.blockBytes += size;
    slot.fed += size;
    if (!slot.Threaded()) {
        slot.WriteHere(data, size);
        return S_OK;
    }
    return slot.Send({ CSlot::CCommand::EType::Data, nullptr, slot.Buffer(data, size) });
}

HRESULT CFolderPipeline::OpenBlock(CSlot& slot, EDataKind kind, UInt64 remaining)
{
    RINOK(WriteFinished(false));
    CWaiting& waiting = *m_waiting[static_cast<std::size_t>(kind)];
    UInt64 expected = remaining + waiting.data.size();
    if (m_blockLimit)
        expected = std::min(expected, m_blockLimit);
    CMethodPlan const plan = FitToSize(kind == EDataKind::X86Program ? ForExecutables(m_plan) : m_plan, expected);
    auto job = std::make_shared<CJob>(plan, m_jobs.empty() ? &m_output : nullptr);
    m_jobs.push_back(job);
    slot.open = true;
    slot.kind = kind;
    slot.blockBytes = 0;
    slot.files.clear();
    slot.job = job;
    RINOK(slot.Send({ CSlot::CCommand::EType::Begin, job, {} }));
    return FeedWaiting(slot, waiting);
}

HRESULT CFolderPipeline::FeedWaiting(CSlot& slot, CWaiting& waiting)
{
    for (std::size_t at = 0; at < waiting.data.size(); at += kFeedChunk)
        RINOK(Feed(slot, waiting.data.data() + at, std::min(kFeedChunk, waiting.data.size() - at)));
    slot.files.insert(slot.files.end(), waiting.files.begin(), waiting.files.end());
    waiting = {};
    return S_OK;
}

HRESULT CFolderPipeline::CloseBlock(CSlot& slot)
{
    slot.job->files = std::move(slot.files);
    slot.files.clear();
    slot.open = false;
    std::shared_ptr<CJob> const job = std::move(slot.job);
    return slot.Send({ CSlot::CCommand::EType::Finish, job, {} });
}

HRESULT CFolderPipeline::WriteFinished(bool wait)
{
    while (!m_jobs.empty()) {
        CJob& job = *m_jobs.front();
        {
            std::unique_lock lock(job.mutex);
            if (!job.done && !wait)
                return S_OK;
            job.changed.wait(lock, [&] { return job.done; });
            RINOK(job.result);
        }
        m_done(job.folder, job.packedSize, job.files);
        m_jobs.erase(m_jobs.begin());
        if (!m_jobs.empty())
            RINOK(m_jobs.front()->MakeDirect(m_output));
    }
    return S_OK;
}

HRESULT CFolderPipeline::BeginFile(EDataKind kind, UInt64 size, UInt64 remaining)
{
    RINOK(WriteFinished(false));
    m_slot = nullptr;
    m_wait = nullptr;
    CSlot* target = LeastFed(std::nullopt, true);
    if (m_blockLimit && target->open && target->kind != kind) {
        CSlot* const same = LeastFed(kind, false);
        CWaiting& waiting = *m_waiting[static_cast<std::size_t>(kind)];
        if (same && same->fed - target->fed < kSwitchLag) {
            target = same;
        } else if (!same && waiting.data.size() + size <= kWaitLimit) {
            m_wait = &waiting;
            return S_OK;
        } else {
            RINOK(CloseBlock(*target));
        }
    }
    if (!target->open)
        RINOK(OpenBlock(*target, kind, m_blockLimit ? remaining : size));
    m_slot = target;
    return S_OK;
}

HRESULT CFolderPipeline::Write(const UInt8* data, std::size_t size)
{
    if (m_wait) {
        m_wait->data.insert(m_wait->data.end(), data, data + size);
        return S_OK;
    }
    if (!m_slot)
        return E_FAIL;
    return Feed(*m_slot, data, size);
}

HRESULT CFolderPipeline::EndFile(CFileItem const& file)
{
    if (m_wait) {
        m_wait->files.push_back(file);
        m_wait = nullptr;
        return S_OK;
    }
    if (!m_slot)
        return E_FAIL;
    CSlot& slot = *m_slot;
    m_slot = nullptr;
    slot.files.push_back(file);
    if (!m_blockLimit || slot.blockBytes >= m_blockLimit)
        RINOK(CloseBlock(slot));
    return WriteFinished(false);
}

HRESULT CFolderPipeline::Drain()
{
    for (std::size_t k = 0; k < m_waiting.size(); ++k) {
        if (m_waiting[k]->files.empty())
            continue;
        auto const kind = static_cast<EDataKind>(k);
        CSlot* slot = LeastFed(kind, false);
        if (!slot) {
            slot = LeastFed(std::nullopt, true);
            if (slot->open)
                RINOK(CloseBlock(*slot));
            RINOK(OpenBlock(*slot, kind, 0));
        } else {
            RINOK(FeedWaiting(*slot, *m_waiting[k]));
        }
    }
    for (auto& slot : m_slots) {
        if (slot->open)
            RINOK(CloseBlock(*slot));
    }
    return WriteFinished(true);
}

}
