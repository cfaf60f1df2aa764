#include "StorageGuard.h"

#include <algorithm>
#include <stdexcept>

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

StorageGuard::StorageGuard(fs::path databaseDir, DiskReserve reserve, uint64_t shopLimitBytes)
    : m_dir(std::move(databaseDir)), m_reserve(reserve), m_shopLimit(shopLimitBytes) {}

bool StorageGuard::diskLow() {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_diskCheckedAt < kRecheck) {
        return m_diskLow;
    }
    m_diskCheckedAt = now;
    struct statvfs fsInfo {};
    if (statvfs(m_dir.c_str(), &fsInfo) != 0) {
        m_diskLow = false; // cannot tell: MariaDB's own errors still answer
        return m_diskLow;
    }
    const uint64_t total = static_cast<uint64_t>(fsInfo.f_blocks) * fsInfo.f_frsize;
    const uint64_t available = static_cast<uint64_t>(fsInfo.f_bavail) * fsInfo.f_frsize;
    m_diskLow = available <= m_reserve.bytesFor(total);
    return m_diskLow;
}

uint64_t StorageGuard::shopBytes(const std::string& schemaName) {
    const auto now = std::chrono::steady_clock::now();
    auto& [checkedAt, bytes] = m_shopSizes[schemaName];
    if (now - checkedAt < kRecheck) {
        return bytes;
    }
    checkedAt = now;
    bytes = 0;
    std::error_code ec;
    for (fs::directory_iterator it(m_dir / schemaName, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        const uint64_t size = it->is_regular_file(sizeError) ? it->file_size(sizeError) : 0;
        bytes += sizeError ? 0 : size;
    }
    return bytes;
}

std::string StorageGuard::refuseWrite(const std::string& schemaName) {
    if (m_dir.empty()) {
        return {};
    }
    std::lock_guard lock(m_mutex);
    if (diskLow()) {
        return "the server's disk is almost full: writes are refused until space is freed (reads go on)";
    }
    if (m_shopLimit > 0 && shopBytes(schemaName) >= m_shopLimit) {
        return "this shop's data has reached its size limit of " + std::to_string(m_shopLimit / kMiB) +
               " MiB: writes are refused (reads go on)";
    }
    return {};
}

} // namespace brivento::server
