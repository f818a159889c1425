// Parallel folder coding.
#include "handlers/formats/7z/SevenZipFolderPipeline.h"

#include "handlers/kit/Guarded.h"

#include <algorithm>

namespace SevenZip {

namespace {

// Blocks in work at once, whatever the thread count: each holds its input
// and its output in memory.
constexpr unsigned kMaxInFlight = 4;

class CMemorySink final : public Codec::CByteSink {
public:
    explicit CMemorySink(std::vector<UInt8>& out) : m_out(out) {}
    HRESULT Write(const UInt8* data, std::size_t size) override
    {
        m_out.insert(m_out.end(), data, data + size);
        return S_OK;
    }

private:
    std::vector<UInt8>& m_out;
};

}

CFolderPipeline::CFolderPipeline(CMethodPlan const& plan, CEncryptionPlan const* encryption, unsigned threads,
                                 CArchiveOutput& output, FolderDone done)
    : m_plan(plan)
    , m_encryption(encryption)
    , m_inFlight(std::clamp(threads, 1u, kMaxInFlight))
    , m_output(output)
    , m_done(std::move(done))
{
}

CFolderPipeline::~CFolderPipeline()
{
    // Work not written (after a failure) still has to finish before its inputs go.
    for (auto& work : m_work)
        work.wait();
}

CFolderPipeline::CResult CFolderPipeline::Code(CBlock block) const
{
    CResult result;
    result.files = std::move(block.files);
    result.result = Guarded([&]() -> HRESULT {
        result.packed.reserve(block.data.size() / 2 + 1024);
        CMemorySink sink(result.packed);
        CFolderWriter writer;
        CMethodPlan const plan = block.executables ? ForExecutables(m_plan) : m_plan;
        RINOK(writer.Begin(FitToSize(plan, block.data.size()), m_encryption, sink));
        RINOK(writer.Write(block.data.data(), block.data.size()));
        UInt64 packedSize = 0;
        return writer.Finish(result.folder, packedSize);
    });
    return result;
}

HRESULT CFolderPipeline::WriteFront()
{
    CResult result = m_work.front().get();
    m_work.pop_front();
    RINOK(result.result);
    RINOK(m_output.Write(result.packed.data(), result.packed.size()));
    m_done(result.folder, result.packed.size(), result.files);
    return S_OK;
}

HRESULT CFolderPipeline::Submit(CBlock block)
{
    if (m_inFlight == 1) {
        std::promise<CResult> done;
        done.set_value(Code(std::move(block)));
        m_work.push_back(done.get_future());
        return WriteFront();
    }
    while (m_work.size() >= m_inFlight)
        RINOK(WriteFront());
    m_work.push_back(std::async(std::launch::async, [this, moved = std::move(block)]() mutable { return Code(std::move(moved)); }));
    return S_OK;
}

HRESULT CFolderPipeline::Drain()
{
    while (!m_work.empty())
        RINOK(WriteFront());
    return S_OK;
}

}
