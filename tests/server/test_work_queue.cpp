// The workers' queue: shops take turns, none runs more than its share at once, a shop's waiting
// jobs are bounded, and stopping runs what was taken.

#include "WorkQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using brivento::server::FairWorkQueue;

namespace {

// A gate that jobs wait at until the test opens it.
class Gate {
public:
    void wait() { m_open.wait(); }
    void open() { m_promise.set_value(); }

private:
    std::promise<void> m_promise;
    std::shared_future<void> m_open = m_promise.get_future().share();
};

bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && !condition(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

TEST(FairWorkQueue, EveryJobRunsOnceAndNoGroupPassesItsShare) {
    constexpr size_t kWorkers = 4;
    constexpr size_t kShare = 2;
    FairWorkQueue queue(kWorkers, kShare, 1000);
    std::mutex mutex;
    std::map<std::string, int> running;
    std::map<std::string, int> most;
    int total = 0;
    int mostTotal = 0;
    std::vector<std::atomic<int>> runs(400);
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string group = "loja" + std::to_string(i % 5);
        ASSERT_TRUE(queue.submit(group, [&, group, i] {
            {
                std::lock_guard lock(mutex);
                most[group] = std::max(most[group], ++running[group]);
                mostTotal = std::max(mostTotal, ++total);
            }
            ++runs[i];
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::lock_guard lock(mutex);
            --running[group];
            --total;
        }));
    }
    queue.stop();
    for (const auto& r : runs) {
        EXPECT_EQ(r.load(), 1);
    }
    for (const auto& [group, n] : most) {
        EXPECT_LE(n, static_cast<int>(kShare)) << group;
    }
    EXPECT_LE(mostTotal, static_cast<int>(kWorkers));
    EXPECT_GT(mostTotal, 1) << "the workers ran side by side";
}

// Groups take turns: one worker, busy while three groups queue; it takes one job of each group in
// the order they came, then the rest.
TEST(FairWorkQueue, GroupsTakeTurns) {
    FairWorkQueue queue(1, 1, 100);
    Gate gate;
    std::vector<std::string> order;
    std::mutex mutex;
    const auto job = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            order.push_back(name);
        };
    };
    ASSERT_TRUE(queue.submit("z", [&] { gate.wait(); }));
    for (const auto& [group, name] : std::vector<std::pair<std::string, std::string>>{
             {"a", "a1"}, {"a", "a2"}, {"a", "a3"}, {"b", "b1"}, {"c", "c1"}}) {
        ASSERT_TRUE(queue.submit(group, job(name)));
    }
    gate.open();
    queue.stop();
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "b1", "c1", "a2", "a3"}));
}

// A group whose jobs all wait (slow statements) leaves the other workers to the other groups; a
// limited group runs one job at a time.
TEST(FairWorkQueue, ABlockedGroupHoldsBackOnlyItself) {
    FairWorkQueue queue(4, 2, 100);
    queue.limitGroup("", 1);
    Gate gate;
    std::atomic<int> slowRunning{0};
    std::atomic<int> unknownRunning{0};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(queue.submit("lenta", [&] {
            ++slowRunning;
            gate.wait();
        }));
        ASSERT_TRUE(queue.submit("", [&] {
            ++unknownRunning;
            gate.wait();
        }));
    }
    ASSERT_TRUE(eventually([&] { return slowRunning == 2 && unknownRunning == 1; }));
    std::promise<void> other;
    ASSERT_TRUE(queue.submit("outra", [&] { other.set_value(); }));
    EXPECT_EQ(other.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(slowRunning, 2);
    EXPECT_EQ(unknownRunning, 1);
    gate.open();
    queue.stop();
    EXPECT_EQ(slowRunning, 6);
    EXPECT_EQ(unknownRunning, 6);
}

TEST(FairWorkQueue, WaitingJobsOfAGroupAreBounded) {
    FairWorkQueue queue(2, 1, 2);
    Gate gate;
    std::atomic<int> ran{0};
    const auto blocked = [&] {
        gate.wait();
        ++ran;
    };
    ASSERT_TRUE(queue.submit("a", blocked)); // runs (handed to a worker at once)
    ASSERT_TRUE(queue.submit("a", blocked)); // waits
    ASSERT_TRUE(queue.submit("a", blocked)); // waits
    EXPECT_FALSE(queue.submit("a", blocked)) << "a third waiting job of the group is refused";
    EXPECT_TRUE(queue.submit("b", blocked)) << "another group is not";
    gate.open();
    queue.stop();
    EXPECT_EQ(ran, 4);
    EXPECT_FALSE(queue.submit("a", blocked)) << "nothing is taken after stop";
}

} // namespace
