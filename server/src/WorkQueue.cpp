#include "WorkQueue.h"

#include <algorithm>

namespace brivento::server {

FairWorkQueue::FairWorkQueue(size_t workers, size_t perGroup, size_t maxQueuedPerGroup)
    : m_perGroup(perGroup == 0 ? 1 : perGroup), m_maxQueued(maxQueuedPerGroup) {
    for (size_t i = 0; i < (workers == 0 ? 1 : workers); ++i) {
        m_threads.emplace_back([this] { work(); });
    }
}

FairWorkQueue::~FairWorkQueue() {
    stop();
}

void FairWorkQueue::limitGroup(const std::string& group, size_t running) {
    std::lock_guard lock(m_mutex);
    m_limits[group] = running == 0 ? 1 : running;
}

size_t FairWorkQueue::shareLocked(const std::string& name) const {
    const auto it = m_limits.find(name);
    return it == m_limits.end() ? m_perGroup : std::min(it->second, m_perGroup);
}

bool FairWorkQueue::enlistLocked(const std::string& name, Group& group) {
    if (!group.inTurn && !group.jobs.empty() && group.running < shareLocked(name)) {
        group.inTurn = true;
        m_turns.push_back(name);
        return true;
    }
    return false;
}

bool FairWorkQueue::submit(const std::string& group, std::function<void()> job) {
    std::unique_lock lock(m_mutex);
    if (m_stopping) {
        return false;
    }
    Group& g = m_groups[group];
    if (g.jobs.size() >= m_maxQueued) {
        if (g.jobs.empty() && g.running == 0) {
            m_groups.erase(group);
        }
        return false;
    }
    g.jobs.push_back(std::move(job));
    const bool listed = enlistLocked(group, g);
    lock.unlock();
    // Woken after the lock is let go, so the worker does not wake only to wait for it.
    if (listed) {
        m_wake.notify_one();
    }
    return true;
}

void FairWorkQueue::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_turns.empty() || (m_stopping && m_groups.empty()); });
        if (m_turns.empty()) {
            m_wake.notify_all(); // stopping: let the others see it too
            return;
        }
        const std::string name = std::move(m_turns.front());
        m_turns.pop_front();
        Group& g = m_groups[name];
        g.inTurn = false;
        std::function<void()> job = std::move(g.jobs.front());
        g.jobs.pop_front();
        ++g.running;
        const bool more = enlistLocked(name, g); // back of the line for its next job
        lock.unlock();
        if (more) {
            m_wake.notify_one();
        }
        job();
        job = nullptr;
        lock.lock();
        Group& after = m_groups[name];
        --after.running;
        enlistLocked(name, after); // taken by this worker itself when nothing else waits
        if (after.jobs.empty() && after.running == 0) {
            m_groups.erase(name);
            if (m_stopping && m_groups.empty()) {
                m_wake.notify_all();
            }
        }
    }
}

void FairWorkQueue::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads) {
        if (t.joinable()) {
            t.join();
        }
    }
    m_threads.clear();
}

} // namespace brivento::server
