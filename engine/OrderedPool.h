#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// A few worker threads that run independent jobs, with the results taken back in the order the
// jobs were submitted. Used to compress and inflate payload pieces on every core while the
// cipher and the file writes stay on the calling thread.
//
// Usage (one thread submits and takes; Result is any movable type, for example an outcome that
// carries an error and a wiped buffer):
//
//     OrderedPool<Packed> pool;                  // hardware threads, window of 2 jobs per thread
//     for (each piece) {
//         if (pool.Full())
//             handle(pool.Next());               // oldest result; blocks until it is done
//         pool.Submit([piece] { return pack(piece); });
//     }
//     while (!pool.Empty())
//         handle(pool.Next());
//
// Memory stays bounded: at most Window() jobs are queued, running or finished but not yet taken.
// An error is a value of Result, so it surfaces from Next() in its place in the order; the caller
// may stop there and let the pool go. If a job throws, Next() rethrows that exception in the
// job's place, on the calling thread. The destructor drops jobs that have not started, waits for
// the running ones and joins the threads; results not taken are destroyed with the pool.
namespace devadire {

// The threads of an OrderedPool: a queue of tasks served first in, first out.
class WorkerThreads
{
public:
    // Starts `threads` threads (0 means one per hardware thread, at least 1). When the system
    // gives fewer, the pool works with those; with none, Post() runs each task at once.
    explicit WorkerThreads(size_t threads = 0);
    // Drops the tasks that have not started and joins the threads once their current task ends.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    size_t ThreadCount() const { return std::max<size_t>(m_threads.size(), 1); }
    void Post(std::function<void()> task);

    // std::thread::hardware_concurrency(), or 1 when it is unknown.
    static size_t HardwareThreads();

private:
    void Serve();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

template <typename Result> class OrderedPool
{
public:
    // `threads` as for WorkerThreads; `window` is the number of jobs in flight (0 means twice the
    // number of threads), at least 1.
    explicit OrderedPool(size_t threads = 0, size_t window = 0)
        : m_workers(threads)
    {
        m_window = window != 0 ? window : 2 * m_workers.ThreadCount();
    }
    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    size_t Window() const { return m_window; }
    size_t ThreadCount() const { return m_workers.ThreadCount(); }
    // Jobs submitted whose results have not been taken.
    size_t Pending() const { return m_slots.size(); }
    bool Full() const { return m_slots.size() >= m_window; }
    bool Empty() const { return m_slots.empty(); }

    // Queues a job: any callable, copyable or not, returning Result. Precondition: !Full() (take a result first); a
    // call on a full pool aborts.
    template <typename Job> void Submit(Job job)
    {
        if (Full())
            std::terminate();
        Slot& slot = m_slots.emplace_back();
        // Held by a shared pointer so that jobs which can only be moved fit in a std::function.
        auto shared = std::make_shared<Job>(std::move(job));
        m_workers.Post([this, &slot, shared] {
            std::optional<Result> result;
            std::exception_ptr failure;
            try {
                result.emplace((*shared)());
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            slot.result = std::move(result);
            slot.failure = failure;
            slot.done = true;
            m_finished.notify_all();
        });
    }

    // The result of the oldest job not yet taken, waiting until it is done. Precondition:
    // !Empty(); a call on an empty pool aborts.
    Result Next()
    {
        if (Empty())
            std::terminate();
        Slot& slot = m_slots.front();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_finished.wait(lock, [&slot] { return slot.done; });
        lock.unlock();
        std::exception_ptr failure = slot.failure;
        if (failure) {
            m_slots.pop_front();
            std::rethrow_exception(failure);
        }
        Result result = std::move(*slot.result);
        m_slots.pop_front();
        return result;
    }

private:
    // Deque elements keep their addresses while others are added at the back or removed at the
    // front, so a job can hold a reference to its slot until Next() has taken it.
    struct Slot
    {
        std::optional<Result> result;
        std::exception_ptr failure;
        bool done = false;
    };

    size_t m_window = 1;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::deque<Slot> m_slots;
    // Last, so that it is destroyed first: the threads are joined before the slots and the
    // mutex they use go away.
    WorkerThreads m_workers;
};

} // namespace devadire
