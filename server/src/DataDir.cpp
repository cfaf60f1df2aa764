/*
 * Finds and prepares the data folder and lets the processes that share it notice each other.
 * DataDirLock gives one holder at a time exclusive use through a lock file, while serve.address
 * tells the others where a running server listens. Both files need the folder to exist, so
 * ensurePrivateDir comes first.
 */
#include "DataDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brivento::server {

namespace fs = std::filesystem;

// A relative XDG_DATA_HOME is ignored; "/data" gives "/data/brivento". An unset or empty HOME
// falls back to the user database.
fs::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return fs::path(xdg) / "brivento";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        if (const passwd* pw = getpwuid(geteuid())) {
            home = pw->pw_dir;
        }
    }
    if (home == nullptr) {
        throw std::runtime_error("cannot find the home folder: give --data-dir");
    }
    return fs::path(home) / ".local" / "share" / "brivento";
}

void ensurePrivateDir(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        throw std::runtime_error("cannot create " + dir.string() + ": " + ec.message());
    }
    // Also narrows a folder that already existed with wider permissions.
    if (chmod(dir.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot make " + dir.string() + " private: " + std::strerror(errno));
    }
}

std::string currentUserName() {
    if (const passwd* pw = getpwuid(geteuid())) {
        return pw->pw_name;
    }
    throw std::runtime_error("cannot find the name of the current user");
}

DataDirLock::DataDirLock(const fs::path& dataDir) {
    const fs::path path = dataDir / "dataserver.lock";
    // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would
    // keep the lock alive after this process closed its own.
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    }
}

DataDirLock::~DataDirLock() {
    if (m_fd >= 0) {
        close(m_fd); // releases the lock
    }
}

bool DataDirLock::tryLock() {
    // Once taken, the lock is not requested again, so repeated calls are harmless.
    if (!m_held) {
        m_held = flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    return m_held;
}

namespace {

fs::path addressFile(const fs::path& dataDir) {
    return dataDir / "serve.address";
}

} // namespace

std::optional<std::string> runningServeAddress(const fs::path& dataDir) {
    std::ifstream in(addressFile(dataDir));
    std::string address;
    long pid = 0;
    if (!(in >> address >> pid) || pid <= 0) {
        return std::nullopt;
    }
    // Signal 0 only tests whether the process exists. Any error but ESRCH, such as a lack of
    // permission, still means it is there.
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        return std::nullopt; // left behind by a server that is gone
    }
    return address;
}

void writeServeAddress(const fs::path& dataDir, const std::string& address) {
    // Written aside and renamed, so readers never meet a half-written file.
    const fs::path tmp = addressFile(dataDir).string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << address << '\n' << getpid() << '\n';
    }
    fs::rename(tmp, addressFile(dataDir));
}

void removeServeAddress(const fs::path& dataDir) {
    std::error_code ec;
    fs::remove(addressFile(dataDir), ec);
}

} // namespace brivento::server
