// Wrong keys from one address: free up to twenty a minute, then each answer waits longer, up to two
// seconds; other addresses are not counted with it, and a quiet minute forgives.

#include "SqlService.h"

#include <gtest/gtest.h>

using brivento::server::WrongKeyPenalty;
using namespace std::chrono_literals;

TEST(WrongKeyPenalty, GrowsAfterTheFreeOnesUpToItsCeiling) {
    WrongKeyPenalty penalty;
    const auto t0 = WrongKeyPenalty::Clock::now();
    for (unsigned i = 1; i <= WrongKeyPenalty::kFreeFailures; ++i) {
        EXPECT_EQ(penalty.failed("10.0.0.1", t0 + i * 10ms), 0ms) << i;
    }
    EXPECT_EQ(penalty.failed("10.0.0.1", t0 + 1s), 50ms);
    EXPECT_EQ(penalty.failed("10.0.0.1", t0 + 1s), 100ms);
    EXPECT_EQ(penalty.failed("10.0.0.2", t0 + 1s), 0ms) << "another address counts on its own";
    std::chrono::milliseconds last{};
    for (int i = 0; i < 100; ++i) {
        last = penalty.failed("10.0.0.1", t0 + 2s);
    }
    EXPECT_EQ(last, WrongKeyPenalty::kMax);
    // A minute without a wrong key starts the count again.
    EXPECT_EQ(penalty.failed("10.0.0.1", t0 + 2s + WrongKeyPenalty::kWindow + 1ms), 0ms);
}
