#pragma once
// Writes are refused before the disk runs full (MariaDB aborts on a full disk, for every shop) and,
// when a limit is set, once a shop's tables have grown past it. Reads always go on, and so does
// DELETE, the way a shop hands space back (`merchant compact` then returns it to the disk).
//
// Three levels of free space, all taken from the reserve: below the reserve no write but DELETE
// starts; a write running when free space falls below the floor (half the reserve) is stopped; a
// DELETE is stopped only below a quarter of the reserve (its undo records take space too).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace brivento::server {

// The free space kept for MariaDB: a size, a share of the file system, or (neither given) the
// smaller of 1 GiB and 5 % of the file system.
struct DiskReserve {
    std::optional<uint64_t> bytes;
    std::optional<double> percent;

    uint64_t bytesFor(uint64_t fileSystemBytes) const;
};

// "1G", "512M", "300K", "1048576" or "5%"; empty: the default. Throws std::invalid_argument.
DiskReserve parseDiskReserve(const std::string& text);

// Size and free space (for this process) of a file system.
struct DiskSpace {
    uint64_t total = 0;
    uint64_t available = 0;
};
// statvfs of the file system holding path; nullopt when it cannot be read.
std::optional<DiskSpace> readDiskSpace(const std::filesystem::path& path);

// Bytes of the regular files directly in dir (a shop's tables: db/shop_<code>).
uint64_t directoryBytes(const std::filesystem::path& dir);

class StorageGuard {
public:
    using SpaceProbe = std::function<std::optional<DiskSpace>(const std::filesystem::path&)>;

    // databaseDir: where MariaDB keeps its files (the embedded server's db/ folder), or empty when
    // the database is elsewhere (no disk or size check here then). shopLimitBytes 0: no limit.
    // probe (tests): how free space is read, readDiskSpace by default. watchInterval: how often
    // free space is read while writes run.
    StorageGuard(std::filesystem::path databaseDir, DiskReserve reserve, uint64_t shopLimitBytes,
                 SpaceProbe probe = {},
                 std::chrono::milliseconds watchInterval = std::chrono::milliseconds(100));
    ~StorageGuard();
    StorageGuard(const StorageGuard&) = delete;
    StorageGuard& operator=(const StorageGuard&) = delete;

    // Empty when the shop may start this write (deletes: a DELETE); otherwise the reason to give.
    std::string refuseWrite(const std::string& schemaName, bool deletes = false);

    // A write while it runs (see watch()).
    class RunningWrite {
    public:
        ~RunningWrite() { finish(); }
        RunningWrite(const RunningWrite&) = delete;
        RunningWrite& operator=(const RunningWrite&) = delete;
        // Ends the watch (waiting for a stop being made now); true when the write was stopped.
        bool finish();

    private:
        friend class StorageGuard;
        struct Entry;
        RunningWrite(StorageGuard& guard, std::shared_ptr<Entry> entry)
            : m_guard(guard), m_entry(std::move(entry)) {}
        StorageGuard& m_guard;
        std::shared_ptr<Entry> m_entry;
        bool m_finished = false;
        bool m_stopped = false;
    };

    // Watches a write that is starting (deletes: a DELETE): while any write runs, free space is read
    // every watchInterval, and stop is called (once, on the watcher's thread) when it falls below
    // the write's level. Null when there is no local disk to watch. Keep the result until the
    // statement has ended: finish() (or the destructor) waits for a stop in progress, so stop never
    // reaches a later statement of the session.
    std::unique_ptr<RunningWrite> watch(bool deletes, std::function<void()> stop);

    // The error of a write stopped by the watch.
    static std::string stoppedMessage();

private:
    std::optional<DiskSpace> diskSpace(); // at most once a second
    uint64_t shopBytes(const std::string& schemaName);
    void watchLoop();

    std::filesystem::path m_dir;
    DiskReserve m_reserve;
    uint64_t m_shopLimit;
    SpaceProbe m_probe;
    std::chrono::milliseconds m_watchInterval;

    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_diskCheckedAt{};
    std::optional<DiskSpace> m_disk;
    std::map<std::string, std::pair<std::chrono::steady_clock::time_point, uint64_t>> m_shopSizes;

    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    std::list<std::shared_ptr<RunningWrite::Entry>> m_running;
    bool m_stopping = false;
    std::thread m_watcher; // started with the first watched write
};

} // namespace brivento::server
