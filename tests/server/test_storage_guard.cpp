/*
 * Checks when StorageGuard refuses a write, and when it stops a running one, as free disk space
 * falls. The fixture builds a small data directory and a guard that reads its free space from
 * m_free, so no test depends on the real disk. refuseWrite() decides before a write starts, an
 * empty text meaning yes; watch() then registers a running write with a stop callback, until
 * finish() ends the watch and tells whether the write was stopped.
 */
#include "StorageGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace brivento::server;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// A disk of 10 GiB whose free space the test sets; the reserve is 100 MiB (floor 50, last 25).
class StorageLevels : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the chosen name over the X characters, so this must be a writable
        // array.
        char tmpl[] = "/tmp/brivento-storage.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        fs::create_directories(m_dir / "shop_1");
        // The temporary stream closes at the end of the statement, so the 3 MiB are on file before
        // a guard looks. They put shop_1 past the 2 MiB limit used below.
        std::ofstream(m_dir / "shop_1" / "mt_order.ibd") << std::string(3 * kMiB, 'x');
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A shopLimit of 0 means no limit: shop_1 may still write with its 3 MiB. The guard's callback
    // captures this, so the guard must not outlive the fixture.
    std::unique_ptr<StorageGuard> guard(uint64_t shopLimit = 0) {
        return std::make_unique<StorageGuard>(
            m_dir, parseDiskReserve("100M"), shopLimit,
            [this](const fs::path&) {
                return std::optional<DiskSpace>(DiskSpace{10240 * kMiB, m_free.load()});
            },
            std::chrono::milliseconds(5));
    }

    // Waits (up to 10 s) for flag to become true.
    static bool eventually(const std::atomic<bool>& flag) {
        for (int i = 0; i < 2000 && !flag; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return flag;
    }

    fs::path m_dir;
    // Atomic because the guard may read it from another thread while a test lowers it.
    std::atomic<uint64_t> m_free{1024 * kMiB};
};

struct LevelCase {
    const char* name;
    uint64_t freeMiB;
    bool writeStarts;
    bool deleteStarts;
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second testing::Test
// base.
class StartLevels : public StorageLevels, public testing::WithParamInterface<LevelCase> {};

TEST_P(StartLevels, WritesAndDeletesStartAboveTheirLevel) {
    m_free = GetParam().freeMiB * kMiB;
    EXPECT_EQ(guard()->refuseWrite("shop_1").empty(), GetParam().writeStarts);
    const std::string del = guard()->refuseWrite("shop_1", true);
    EXPECT_EQ(del.empty(), GetParam().deleteStarts) << del;
}

// The two limits differ at equality: a write needs more than the reserve (101 starts, 100 does
// not), while a DELETE still starts at exactly the last quarter (25 starts, 24 does not).
INSTANTIATE_TEST_SUITE_P(Disk, StartLevels,
                         testing::Values(LevelCase{"plenty", 1024, true, true},
                                         LevelCase{"just_above_the_reserve", 101, true, true},
                                         LevelCase{"at_the_reserve", 100, false, true},
                                         LevelCase{"below_the_floor", 40, false, true},
                                         LevelCase{"at_the_last_quarter", 25, false, true},
                                         LevelCase{"below_the_last_quarter", 24, false, false}),
                         [](const testing::TestParamInfo<LevelCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(StorageLevels, ShopPastItsLimitMayStillDelete) {
    const auto g = guard(2 * kMiB);
    EXPECT_NE(g->refuseWrite("shop_1").find("size limit of 2 MiB"), std::string::npos);
    EXPECT_EQ(g->refuseWrite("shop_1", true), "");
    EXPECT_EQ(g->refuseWrite("shop_2"), "");
}

TEST_F(StorageLevels, NoLocalDatabaseNoChecks) {
    // The empty path switches the guard off, even with a reserve of the whole disk and a limit of
    // one byte. watch() then returns null, which callers must expect.
    StorageGuard none({}, parseDiskReserve("100%"), 1);
    EXPECT_EQ(none.refuseWrite("shop_1"), "");
    EXPECT_EQ(none.watch(false, [] {}), nullptr);
}

// Free space falling while writes run: below the floor the write is stopped, the DELETE goes on;
// below the last quarter the DELETE is stopped too. Each is stopped once.
TEST_F(StorageLevels, RunningWritesAreStoppedBelowTheirLevel) {
    const auto g = guard();
    std::atomic<int> insertStops{0};
    std::atomic<int> deleteStops{0};
    std::atomic<bool> insertStopped{false};
    std::atomic<bool> deleteStopped{false};
    auto insert = g->watch(false, [&] {
        // Counted before the flag is set, so whoever sees the flag also sees the count.
        ++insertStops;
        insertStopped = true;
    });
    auto del = g->watch(true, [&] {
        ++deleteStops;
        deleteStopped = true;
    });
    ASSERT_NE(insert, nullptr);
    m_free = 60 * kMiB; // below the reserve, above the floor: running writes go on
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(insertStopped);

    m_free = 49 * kMiB;
    ASSERT_TRUE(eventually(insertStopped));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(deleteStopped);
    EXPECT_TRUE(insert->finish());
    EXPECT_EQ(insertStops, 1);

    m_free = 20 * kMiB;
    ASSERT_TRUE(eventually(deleteStopped));
    EXPECT_TRUE(del->finish());
    EXPECT_EQ(deleteStops, 1);
}

// A write that ended is never stopped afterwards (the stop would hit the session's next statement).
TEST_F(StorageLevels, FinishedWriteIsNeverStopped) {
    const auto g = guard();
    std::atomic<bool> stopped{false};
    auto ended = g->watch(false, [&] { stopped = true; });
    EXPECT_FALSE(ended->finish());
    std::atomic<bool> otherStopped{false};
    // This second write proves that the guard has acted on the low space; without it, an unset
    // stopped could just mean that it had not looked yet.
    auto running = g->watch(false, [&] { otherStopped = true; });
    m_free = 10 * kMiB;
    ASSERT_TRUE(eventually(otherStopped));
    EXPECT_FALSE(stopped);
    EXPECT_FALSE(ended->finish());
}

} // namespace
