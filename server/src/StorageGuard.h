#pragma once
// Writes are refused before the disk runs full (MariaDB aborts on a full disk, for every shop) and,
// when a limit is set, once a shop's tables have grown past it. Reads always go on.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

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

class StorageGuard {
public:
    // databaseDir: where MariaDB keeps its files (the embedded server's db/ folder), or empty when
    // the database is elsewhere (no disk or size check here then). shopLimitBytes 0: no limit.
    StorageGuard(std::filesystem::path databaseDir, DiskReserve reserve, uint64_t shopLimitBytes);

    // Empty when the shop may write; otherwise the reason to give.
    std::string refuseWrite(const std::string& schemaName);

private:
    bool diskLow();
    uint64_t shopBytes(const std::string& schemaName);

    std::filesystem::path m_dir;
    DiskReserve m_reserve;
    uint64_t m_shopLimit;
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_diskCheckedAt{};
    bool m_diskLow = false;
    std::map<std::string, std::pair<std::chrono::steady_clock::time_point, uint64_t>> m_shopSizes;
};

} // namespace brivento::server
