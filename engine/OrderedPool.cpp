/*
 * WorkerThreads starts threads that each loop in Serve, taking tasks from one shared deque under
 * m_mutex. Post appends a task and wakes one thread; the destructor sets m_stopping, clears the
 * queue, wakes every thread and joins them.
 */
#include "engine/OrderedPool.h"

#include <system_error>

namespace devadire {

WorkerThreads::WorkerThreads(size_t threads)
{
    const size_t count = threads != 0 ? threads : HardwareThreads();
    m_threads.reserve(count);
    for (size_t index = 0; index < count; ++index) {
        try {
            m_threads.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
            break; // the system has no more threads to give; Post() copes with fewer, or none
        }
    }
}

WorkerThreads::~WorkerThreads()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // Cleared under the lock, so no thread can take a queued task once stopping is set.
        m_tasks.clear();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

size_t WorkerThreads::HardwareThreads()
{
    const unsigned count = std::thread::hardware_concurrency();
    return count != 0 ? count : 1;
}

void WorkerThreads::Post(std::function<void()> task)
{
    if (m_threads.empty()) {
        // With no threads the task runs synchronously on the caller.
        task();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void WorkerThreads::Serve()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // Stopping is checked before the queue, so a woken thread exits even when tasks
            // remain.
            if (m_stopping)
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

} // namespace devadire
