#pragma once
// The workers that run statements. Jobs are queued by group (a shop's key) and taken in turn, one
// group after the other, and no group runs more than its share of the workers at once: a shop
// with many slow statements waits behind itself while the other shops are served.
//
// A job goes straight to an idle worker, which is woken for it alone; a worker that finishes a job
// takes the next one in turn without sleeping.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <semaphore.h>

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
    // One worker and the wake-up that hands it a job. A POSIX semaphore: it enters the kernel only
    // to sleep or to wake a sleeper (a condition variable's mutex costs a wake-up call of its own
    // after every wait, and the standard library's semaphore spins and yields before it sleeps).
    struct Worker {
        Worker() { sem_init(&wake, 0, 0); }
        ~Worker() { sem_destroy(&wake); }
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;
        sem_t wake;
        std::function<void()> job; // given with the wake-up; none: stop
        std::string group;
        std::thread thread;
    };
    void work(Worker& worker);
    // Lists the group in turn when it has a job waiting and room to run it.
    void enlistLocked(const std::string& name, Group& group);
    size_t shareLocked(const std::string& name) const;
    // Gives worker the next job in turn (m_turns not empty).
    void takeNextLocked(Worker& worker);
    // Hands jobs in turn to idle workers; the ones to wake are added to wake.
    void assignLocked(std::vector<Worker*>& wake);
    // A job of group ended on a worker.
    void finishedLocked(const std::string& group);

    size_t m_perGroup;
    size_t m_maxQueued;
    std::mutex m_mutex;
    std::unordered_map<std::string, Group> m_groups;
    std::unordered_map<std::string, size_t> m_limits;
    std::deque<std::string> m_turns; // groups with a job waiting and room to run it, in turn
    std::vector<Worker*> m_idle;     // waiting for a job; never while m_turns lists one
    bool m_stopping = false;
    std::vector<std::unique_ptr<Worker>> m_workers;
};

} // namespace brivento::server
