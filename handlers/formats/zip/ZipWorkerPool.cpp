// Worker threads for compression and decompression.
#include "handlers/formats/zip/ZipWorkerPool.h"

#include <sched.h>

CZipWorkerPool::CZipWorkerPool(unsigned threads)
{
    // With fewer than two threads none start, so Submit runs each task inline with worker number 0
    // and WorkerCount reports 1.
    if (threads < 2)
        return;
    m_threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this, i] { Work(i); });
}

CZipWorkerPool::~CZipWorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so a worker between its predicate check and its wait cannot miss the
        // wakeup.
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

std::future<void> CZipWorkerPool::Submit(Task task)
{
    std::packaged_task<void(unsigned)> packaged(std::move(task));
    std::future<void> future = packaged.get_future();
    if (m_threads.empty()) {
        packaged(0);
        return future;
    }
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(packaged));
    }
    m_wake.notify_one();
    return future;
}

void CZipWorkerPool::Work(unsigned worker)
{
    for (;;) {
        std::packaged_task<void(unsigned)> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // The queue is empty here only when stopping, so every queued task runs before a
            // worker exits.
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task(worker);
    }
}

unsigned CZipWorkerPool::DefaultThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only the CPUs this process may run on; hardware_concurrency is the
    // fallback, and 0 from it becomes 1.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int const count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    unsigned const hardware = std::thread::hardware_concurrency();
    return hardware ? hardware : 1;
}
