#pragma once
// The embedded default database: a private MariaDB data folder under the data directory and a
// `mariadbd` child process on a unix socket with networking off, supervised and restarted when it
// dies.

#include "MariaDb.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <sys/types.h>

namespace brivento::server {

struct EmbeddedOptions {
    std::filesystem::path dataDir;
    // For throwaway data (tests, benchmarks): InnoDB does not wait for the disk.
    bool unsafeFastStorage = false;
};

class EmbeddedMariaDb {
public:
    using Log = std::function<void(const std::string&)>;
    EmbeddedMariaDb(EmbeddedOptions options, Log log);
    ~EmbeddedMariaDb();
    EmbeddedMariaDb(const EmbeddedMariaDb&) = delete;
    EmbeddedMariaDb& operator=(const EmbeddedMariaDb&) = delete;

    // Initialises the MariaDB data folder on first use (mariadb-install-db).
    void installIfNeeded();
    // Starts mariadbd and waits until it answers. Throws with the error log's last lines.
    void start();
    // Watches the child from a thread of its own; restarts it (with a growing pause) when it exits
    // without being asked to.
    void supervise();
    // Shuts the child down cleanly and waits for it.
    void stop();

    // True while the child runs and answers.
    bool available() const { return m_available.load(); }
    pid_t childPid() const { return m_pid.load(); }

    DbEndpoint endpoint() const;
    DbAccount adminAccount() const;
    std::filesystem::path socketPath() const;
    std::filesystem::path tmpDir() const;

private:
    pid_t spawnChild();
    bool waitUntilAnswering(pid_t pid, std::chrono::seconds timeout, int* exitStatus);
    void watch();
    std::string errorLogTail() const;

    EmbeddedOptions m_options;
    Log m_log;
    std::string m_user;
    std::atomic<pid_t> m_pid{-1};
    std::atomic<bool> m_available{false};
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_watcher;
};

// Full path of a MariaDB program (looked up in PATH, then /usr/sbin and /usr/local/sbin).
std::string findProgram(const std::string& name);

} // namespace brivento::server
