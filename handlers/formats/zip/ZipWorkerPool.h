// CZipWorkerPool: a fixed set of threads that run submitted tasks in order of
// submission. Each task learns the number of the worker running it, so that it
// can use per-worker codec state without locking. With fewer than two threads
// requested, tasks run at once on the submitting thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

class CZipWorkerPool {
public:
    using Task = std::function<void(unsigned worker)>;

    explicit CZipWorkerPool(unsigned threads);
    ~CZipWorkerPool();
    CZipWorkerPool(CZipWorkerPool const&) = delete;
    CZipWorkerPool& operator=(CZipWorkerPool const&) = delete;

    // How many per-worker states a task may index (at least 1).
    bool HasThreads() const { return !m_threads.empty(); }
    unsigned WorkerCount() const { return m_threads.empty() ? 1 : static_cast<unsigned>(m_threads.size()); }
    // The future is ready when the task has run. Tasks must not throw.
    std::future<void> Submit(Task task);

    // The default thread count: every core the process may use.
    static unsigned DefaultThreads();

private:
    void Work(unsigned worker);

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<void(unsigned)>> m_tasks;
    bool m_stopping { false };
};
