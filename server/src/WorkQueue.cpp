/*
 * Runs jobs on a fixed set of threads and shares these between groups by turns, so one group's
 * backlog does not hold up the others. A group with a waiting job and room under its running limit
 * stands once in m_turns; the group at the front gives one job to a worker. Idle workers sleep on
 * their own semaphores and are handed a job before they are woken. The queues, turns and counts
 * change under m_mutex, while jobs run outside it.
 */
#include "WorkQueue.h"

#include <algorithm>
#include <cerrno>

namespace brivento::server {

namespace {

// A signal can end sem_wait early with EINTR; without the retry a worker would find no job and end
// its thread.
void wait(sem_t& s) {
    while (sem_wait(&s) != 0 && errno == EINTR) {
    }
}

} // namespace

FairWorkQueue::FairWorkQueue(size_t workers, size_t perGroup, size_t maxQueuedPerGroup)
    : m_perGroup(perGroup == 0 ? 1 : perGroup), m_maxQueued(maxQueuedPerGroup) {
    const size_t count = workers == 0 ? 1 : workers;
    for (size_t i = 0; i < count; ++i) {
        m_workers.push_back(std::make_unique<Worker>());
    }
    std::lock_guard lock(m_mutex);
    for (auto& w : m_workers) {
        m_idle.push_back(w.get());
        w->thread = std::thread([this, worker = w.get()] { work(*worker); });
    }
}

FairWorkQueue::~FairWorkQueue() {
    stop();
}

void FairWorkQueue::limitGroup(const std::string& group, size_t running) {
    std::lock_guard lock(m_mutex);
    m_limits[group] = running == 0 ? 1 : running;
}

// A group's own limit can lower the common one but not raise it: with m_perGroup 4, a limit of 2
// gives 2 and 9 gives 4.
size_t FairWorkQueue::shareLocked(const std::string& name) const {
    const auto it = m_limits.find(name);
    return it == m_limits.end() ? m_perGroup : std::min(it->second, m_perGroup);
}

void FairWorkQueue::enlistLocked(const std::string& name, Group& group) {
    if (!group.inTurn && !group.jobs.empty() && group.running < shareLocked(name)) {
        group.inTurn = true;
        m_turns.push_back(name);
    }
}

// m_turns must not be empty. With one worker, A holding three jobs and B one, and A first in line,
// the order is A, B, A, A.
void FairWorkQueue::takeNextLocked(Worker& worker) {
    worker.group = std::move(m_turns.front());
    m_turns.pop_front();
    Group& g = m_groups[worker.group];
    g.inTurn = false;
    worker.job = std::move(g.jobs.front());
    g.jobs.pop_front();
    ++g.running;
    enlistLocked(worker.group, g); // back of the line for its next job
}

void FairWorkQueue::assignLocked(std::vector<Worker*>& wake) {
    while (!m_turns.empty() && !m_idle.empty()) {
        Worker* w = m_idle.back();
        m_idle.pop_back();
        takeNextLocked(*w);
        wake.push_back(w);
    }
}

void FairWorkQueue::finishedLocked(const std::string& group) {
    const auto it = m_groups.find(group);
    Group& g = it->second;
    --g.running;
    enlistLocked(group, g);
    // Empty groups are removed, so the map does not grow with every name ever used.
    if (g.jobs.empty() && g.running == 0) {
        m_groups.erase(it);
    }
}

bool FairWorkQueue::submit(const std::string& group, std::function<void()> job) {
    std::vector<Worker*> wake;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return false;
        }
        Group& g = m_groups[group];
        // Counts waiting jobs, not running ones. The lookup above may have just created the group,
        // so a refusal removes it again if it is empty.
        if (g.jobs.size() >= m_maxQueued) {
            if (g.jobs.empty() && g.running == 0) {
                m_groups.erase(group);
            }
            return false;
        }
        g.jobs.push_back(std::move(job));
        enlistLocked(group, g);
        assignLocked(wake);
    }
    // Woken after the lock is let go, so the worker does not wake only to wait for it.
    for (Worker* w : wake) {
        sem_post(&w->wake);
    }
    return true;
}

void FairWorkQueue::work(Worker& worker) {
    wait(worker.wake); // the job given with the wake-up is seen from here on
    while (worker.job) {
        worker.job();
        // Destroys what the job captured before the lock is taken and the group's place is freed.
        worker.job = nullptr;
        std::vector<Worker*> wake;
        bool next = false;
        bool end = false;
        {
            std::lock_guard lock(m_mutex);
            finishedLocked(worker.group);
            if (!m_turns.empty()) {
                takeNextLocked(worker); // straight on, without sleeping
                assignLocked(wake);     // and idle workers take what else is in turn
                next = true;
            } else if (m_stopping) {
                end = true; // what is still queued waits for the jobs running now
            } else {
                m_idle.push_back(&worker);
            }
        }
        for (Worker* w : wake) {
            sem_post(&w->wake);
        }
        if (end) {
            return;
        }
        if (!next) {
            // A wake-up posted before this wait begins is not lost, as the semaphore counts it.
            wait(worker.wake);
        }
    }
}

// Returns after the queued jobs have run too. Must not be called from a job, whose thread would
// join itself.
void FairWorkQueue::stop() {
    std::vector<Worker*> idle;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        idle.swap(m_idle);
    }
    for (Worker* w : idle) {
        sem_post(&w->wake); // without a job: it ends
    }
    for (auto& w : m_workers) {
        if (w->thread.joinable()) {
            w->thread.join();
        }
    }
}

} // namespace brivento::server
