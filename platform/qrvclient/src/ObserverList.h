// A thread-safe observer list with the guarantee the station relies on: once
// Remove returns, the observer is never called again. Dispatch holds the list's
// (recursive) lock, so a Remove from another thread waits for a running
// callback to end, while a Remove from inside a callback (same thread) returns
// at once and the removed observer is skipped for the rest of the dispatch.
#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

namespace Vesmar {
namespace RadarSDK {
namespace Internal {

template <typename T> class tObserverList
{
public:
    bool Add(T* observer)
    {
        if (!observer)
            return false;
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (std::find(m_List.begin(), m_List.end(), observer) == m_List.end())
            m_List.push_back(observer);
        return true;
    }

    bool Remove(T* observer)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        auto it = std::find(m_List.begin(), m_List.end(), observer);
        if (it == m_List.end())
            return false;
        m_List.erase(it);
        return true;
    }

    bool Empty() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        return m_List.empty();
    }

    template <typename F> void ForEach(F&& call)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        if (m_List.empty())
            return;
        const std::vector<T*> snapshot = m_List;
        for (T* observer : snapshot)
            if (std::find(m_List.begin(), m_List.end(), observer) != m_List.end())
                call(observer);
    }

private:
    mutable std::recursive_mutex m_Mutex;
    std::vector<T*> m_List;
};

} // namespace Internal
} // namespace RadarSDK
} // namespace Vesmar
