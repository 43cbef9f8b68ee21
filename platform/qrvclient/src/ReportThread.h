// Internal: the report queue of a client session with the thread that empties
// it, and the join of a thread that may be the caller itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

// Joins `t`; when the caller is `t` itself (it stopped its own work from one
// of its callbacks) detaches it instead: it ends on its own.
inline void JoinUnlessSelf(std::thread& t)
{
    if (t.joinable()) {
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else
            t.join();
    }
}

// Reports waiting for a session's report thread. A thread runs while its
// generation is current; Start and Stop make the previous one stale.
template <typename Report> class tReportQueue
{
public:
    // Empties the queue and runs `run(generation)` on a new thread.
    template <typename F> void Start(F run)
    {
        std::lock_guard<std::mutex> q(m_Mutex);
        m_Queue.clear();
        const uint64_t generation = ++m_Generation;
        if (m_Thread.joinable())
            m_Thread.detach(); // a report thread that disconnected itself ends on its own
        m_Thread = std::thread([run = std::move(run), generation]() mutable { run(generation); });
    }

    // Makes the thread stale, drops what it has not taken yet and waits for it
    // to end (unless called from it).
    void Stop()
    {
        std::thread t = Retire();
        JoinUnlessSelf(t);
    }

    // Makes the thread stale and drops what it has not taken yet; the thread
    // is the caller's to join once it holds no lock the thread may want.
    std::thread Retire()
    {
        std::thread t;
        {
            std::lock_guard<std::mutex> q(m_Mutex);
            ++m_Generation;
            m_Queue.clear();
            t = std::move(m_Thread);
        }
        m_Wake.notify_all();
        return t;
    }

    void Push(Report report)
    {
        {
            std::lock_guard<std::mutex> q(m_Mutex);
            m_Queue.push_back(std::move(report));
        }
        m_Wake.notify_one();
    }

    // Waits for reports and moves them all into the empty `batch`; false once
    // `generation` is stale.
    bool Take(uint64_t generation, std::deque<Report>& batch)
    {
        std::unique_lock<std::mutex> q(m_Mutex);
        m_Wake.wait(q, [&] { return m_Generation != generation || !m_Queue.empty(); });
        return TakeLocked(generation, batch);
    }
    // As Take, but waits no later than `deadline` (and may take nothing).
    template <typename TimePoint> bool TakeUntil(uint64_t generation, TimePoint deadline, std::deque<Report>& batch)
    {
        std::unique_lock<std::mutex> q(m_Mutex);
        m_Wake.wait_until(q, deadline, [&] { return m_Generation != generation || !m_Queue.empty(); });
        return TakeLocked(generation, batch);
    }

    bool IsCurrent(uint64_t generation)
    {
        std::lock_guard<std::mutex> q(m_Mutex);
        return m_Generation == generation;
    }

private:
    bool TakeLocked(uint64_t generation, std::deque<Report>& batch)
    {
        if (m_Generation != generation)
            return false;
        batch.swap(m_Queue);
        return true;
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<Report> m_Queue;
    uint64_t m_Generation = 0;
    std::thread m_Thread;
};

} // namespace Internal
} // namespace RadarSDK
} // namespace Vesmar
