#pragma once
// The workers that run statements. Jobs are queued by group (a shop's key) and taken in turn, one
// group after the other, and no group runs more than its share of the workers at once: a shop
// with many slow statements waits behind itself while the other shops are served.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace brivento::server {

class FairWorkQueue {
public:
    // workers: threads; perGroup: jobs of one group running at once; maxQueuedPerGroup: jobs of
    // one group waiting (more are refused).
    FairWorkQueue(size_t workers, size_t perGroup, size_t maxQueuedPerGroup);
    ~FairWorkQueue();
    FairWorkQueue(const FairWorkQueue&) = delete;
    FairWorkQueue& operator=(const FairWorkQueue&) = delete;

    // A group that may run fewer jobs at once than the others.
    void limitGroup(const std::string& group, size_t running);
    // Queues a job; false (job dropped) when the group already has maxQueuedPerGroup waiting.
    bool submit(const std::string& group, std::function<void()> job);
    // Runs what is queued, then stops the workers. Later submits are refused.
    void stop();

private:
    struct Group {
        std::deque<std::function<void()>> jobs;
        size_t running = 0;
        bool inTurn = false; // listed in m_turns
    };
    void work();
    // Lists the group in turn when it has a job waiting and room to run it; true when listed now.
    bool enlistLocked(const std::string& name, Group& group);
    size_t shareLocked(const std::string& name) const;

    size_t m_perGroup;
    size_t m_maxQueued;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unordered_map<std::string, Group> m_groups;
    std::unordered_map<std::string, size_t> m_limits;
    std::deque<std::string> m_turns; // groups with a job waiting and room to run it, in turn
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace brivento::server
