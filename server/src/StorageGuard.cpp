#include "StorageGuard.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <sys/statvfs.h>

namespace brivento::server {

namespace fs = std::filesystem;

namespace {

constexpr auto kRecheck = std::chrono::seconds(1);
constexpr uint64_t kMiB = 1024 * 1024;

} // namespace

uint64_t DiskReserve::bytesFor(uint64_t fileSystemBytes) const {
    if (bytes) {
        return *bytes;
    }
    const auto share = [fileSystemBytes](double p) {
        return static_cast<uint64_t>(static_cast<double>(fileSystemBytes) * p / 100.0);
    };
    if (percent) {
        return share(*percent);
    }
    return std::min<uint64_t>(1024 * kMiB, share(5));
}

DiskReserve parseDiskReserve(const std::string& text) {
    DiskReserve r;
    if (text.empty()) {
        return r;
    }
    size_t used = 0;
    double number = 0;
    try {
        number = std::stod(text, &used);
    } catch (const std::exception&) {
        throw std::invalid_argument("a disk reserve looks like 1G, 512M or 5%, not '" + text + "'");
    }
    const std::string unit = text.substr(used);
    if (number < 0 || (unit == "%" && number > 100)) {
        throw std::invalid_argument("a disk reserve looks like 1G, 512M or 5%, not '" + text + "'");
    }
    if (unit == "%") {
        r.percent = number;
        return r;
    }
    double factor = 1;
    if (unit == "K" || unit == "k") {
        factor = 1024;
    } else if (unit == "M" || unit == "m") {
        factor = static_cast<double>(kMiB);
    } else if (unit == "G" || unit == "g") {
        factor = 1024.0 * static_cast<double>(kMiB);
    } else if (!unit.empty()) {
        throw std::invalid_argument("a disk reserve looks like 1G, 512M or 5%, not '" + text + "'");
    }
    r.bytes = static_cast<uint64_t>(number * factor);
    return r;
}

std::optional<DiskSpace> readDiskSpace(const fs::path& path) {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return DiskSpace{static_cast<uint64_t>(info.f_blocks) * info.f_frsize,
                     static_cast<uint64_t>(info.f_bavail) * info.f_frsize};
}

struct StorageGuard::RunningWrite::Entry {
    bool deletes = false;
    std::function<void()> stop;
    std::mutex mutex;     // held while stop runs, and while the watch ends
    bool marked = false;  // under the guard's m_watchMutex: picked to be stopped
    bool ended = false;   // under mutex: the statement is over, stop must not run any more
    bool stopped = false; // under mutex: stop has run
};

StorageGuard::StorageGuard(fs::path databaseDir, DiskReserve reserve, uint64_t shopLimitBytes,
                           SpaceProbe probe, std::chrono::milliseconds watchInterval)
    : m_dir(std::move(databaseDir)), m_reserve(reserve), m_shopLimit(shopLimitBytes),
      m_probe(probe ? std::move(probe) : SpaceProbe(readDiskSpace)), m_watchInterval(watchInterval) {}

StorageGuard::~StorageGuard() {
    {
        std::lock_guard lock(m_watchMutex);
        m_stopping = true;
    }
    m_watchWake.notify_all();
    if (m_watcher.joinable()) {
        m_watcher.join();
    }
}

std::optional<DiskSpace> StorageGuard::diskSpace() {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_diskCheckedAt >= kRecheck) {
        m_diskCheckedAt = now;
        m_disk = m_probe(m_dir); // nullopt: cannot tell, MariaDB's own errors still answer
    }
    return m_disk;
}

uint64_t StorageGuard::shopBytes(const std::string& schemaName) {
    const auto now = std::chrono::steady_clock::now();
    auto& [checkedAt, bytes] = m_shopSizes[schemaName];
    if (now - checkedAt < kRecheck) {
        return bytes;
    }
    checkedAt = now;
    bytes = directoryBytes(m_dir / schemaName);
    return bytes;
}

uint64_t directoryBytes(const fs::path& dir) {
    uint64_t bytes = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        const uint64_t size = it->is_regular_file(sizeError) ? it->file_size(sizeError) : 0;
        bytes += sizeError ? 0 : size;
    }
    return bytes;
}

std::string StorageGuard::refuseWrite(const std::string& schemaName, bool deletes) {
    if (m_dir.empty()) {
        return {};
    }
    std::lock_guard lock(m_mutex);
    if (const std::optional<DiskSpace> disk = diskSpace()) {
        const uint64_t reserve = m_reserve.bytesFor(disk->total);
        if (deletes ? disk->available < reserve / 4 : disk->available <= reserve) {
            return deletes ? "the server's disk is full: even DELETE is refused until the administrator "
                             "frees space "
                             "(reads go on)"
                           : "the server's disk is almost full: writes are refused until space is freed "
                             "(reads and "
                             "DELETE go on)";
        }
    }
    if (!deletes && m_shopLimit > 0 && shopBytes(schemaName) >= m_shopLimit) {
        return "this shop's data has reached its size limit of " + std::to_string(m_shopLimit / kMiB) +
               " MiB: writes are refused (reads and DELETE go on)";
    }
    return {};
}

std::string StorageGuard::stoppedMessage() {
    return "the server's disk fell below its safety floor while this write ran: it was stopped and nothing "
           "of it "
           "was stored; writes are refused until space is freed (reads and DELETE go on)";
}

std::unique_ptr<StorageGuard::RunningWrite> StorageGuard::watch(bool deletes, std::function<void()> stop) {
    if (m_dir.empty()) {
        return nullptr;
    }
    auto entry = std::make_shared<RunningWrite::Entry>();
    entry->deletes = deletes;
    entry->stop = std::move(stop);
    {
        std::lock_guard lock(m_watchMutex);
        m_running.push_back(entry);
        if (!m_watcher.joinable()) {
            m_watcher = std::thread([this] { watchLoop(); });
        }
    }
    m_watchWake.notify_all();
    return std::unique_ptr<RunningWrite>(new RunningWrite(*this, std::move(entry)));
}

bool StorageGuard::RunningWrite::finish() {
    if (!m_finished) {
        m_finished = true;
        {
            std::lock_guard lock(m_entry->mutex);
            m_entry->ended = true;
            m_stopped = m_entry->stopped;
        }
        std::lock_guard lock(m_guard.m_watchMutex);
        m_guard.m_running.remove(m_entry);
    }
    return m_stopped;
}

void StorageGuard::watchLoop() {
    std::unique_lock lock(m_watchMutex);
    while (!m_stopping) {
        if (m_running.empty()) {
            m_watchWake.wait(lock, [this] { return m_stopping || !m_running.empty(); });
            continue;
        }
        lock.unlock();
        const std::optional<DiskSpace> disk = m_probe(m_dir);
        lock.lock();
        std::vector<std::shared_ptr<RunningWrite::Entry>> toStop;
        if (disk) {
            const uint64_t reserve = m_reserve.bytesFor(disk->total);
            for (const auto& e : m_running) {
                if (!e->marked && disk->available < (e->deletes ? reserve / 4 : reserve / 2)) {
                    e->marked = true;
                    toStop.push_back(e);
                }
            }
        }
        if (!toStop.empty()) {
            lock.unlock();
            for (const auto& e : toStop) {
                std::lock_guard entryLock(e->mutex);
                if (!e->ended) {
                    e->stop();
                    e->stopped = true;
                }
            }
            lock.lock();
        }
        m_watchWake.wait_for(lock, m_watchInterval, [this] { return m_stopping; });
    }
}

} // namespace brivento::server
