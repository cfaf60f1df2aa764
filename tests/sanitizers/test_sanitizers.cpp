// The sanitized builds stop on what they find, so a test cannot pass over a fault. In the build of
// preset debug: an undefined-behaviour report ends the program, a bad memory access ends it, and a
// leak in our own code is still reported while the suppressions of third-party libraries' leaks
// (tests/sanitizers/lsan.supp, applied by the test preset) are in force. In the build of preset
// tsan: a data race is reported and fails the program.

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#if defined(__SANITIZE_THREAD__)
#include <thread>
#endif

#if defined(__SANITIZE_ADDRESS__)

namespace {

volatile int g_value = INT_MAX;
volatile int g_result = 0;
void* volatile g_sink = nullptr;

[[gnu::noinline]] int AddOne(int a) {
    return a + 1;
}

[[gnu::noinline]] int ReadPastTheEnd(int n) {
    int* array = new int[4]{};
    const int v = array[n];
    delete[] array;
    return v;
}

[[gnu::noinline]] void LeakedByOurCode() {
    g_sink = std::malloc(4096);
    g_sink = nullptr;
}

} // namespace

TEST(SanitizersDeathTest, UndefinedBehaviourStopsTheProgram) {
    EXPECT_DEATH(g_result = AddOne(g_value), "runtime error: signed integer overflow");
}

TEST(SanitizersDeathTest, BadMemoryAccessStopsTheProgram) {
    EXPECT_DEATH(g_result = ReadPastTheEnd(g_value - INT_MAX + 4), "heap-buffer-overflow");
}

TEST(SanitizersDeathTest, LeakInOurCodeIsReported) {
    EXPECT_DEATH(
        {
            LeakedByOurCode();
            __lsan_do_leak_check();
        },
        "detected memory leaks.*LeakedByOurCode");
}

#endif

#if defined(__SANITIZE_THREAD__)

namespace {

int g_shared = 0;

[[gnu::noinline]] void TwoThreadsWriteUnguarded() {
    std::thread a([] { ++g_shared; });
    std::thread b([] { ++g_shared; });
    a.join();
    b.join();
}

} // namespace

TEST(SanitizersDeathTest, DataRaceIsReportedAndFailsTheProgram) {
    // The child is a fresh process: starting threads after a fork is not supported by the sanitizer.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TwoThreadsWriteUnguarded();
            std::exit(0);
        },
        "WARNING: ThreadSanitizer: data race.*TwoThreadsWriteUnguarded");
}

#endif
