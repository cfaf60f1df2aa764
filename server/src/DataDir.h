#pragma once
// The data folder: the embedded MariaDB's files, the instance lock and the address of a running
// `serve`, so that command-line actions find it.

#include <filesystem>
#include <optional>
#include <string>

namespace brivento::server {

// $XDG_DATA_HOME/brivento, else ~/.local/share/brivento.
std::filesystem::path defaultDataDir();

// Creates the folder (and its parents) and makes it private (0700).
void ensurePrivateDir(const std::filesystem::path& dir);

// The current OS user's name (the embedded database's administrator account).
std::string currentUserName();

// Whoever holds this lock runs the embedded MariaDB of the data folder.
class DataDirLock {
public:
    explicit DataDirLock(const std::filesystem::path& dataDir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    // Takes the lock without waiting; true when taken.
    bool tryLock();
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// The base address (http://host:port) of the `serve` running on this data folder, if any.
std::optional<std::string> runningServeAddress(const std::filesystem::path& dataDir);
void writeServeAddress(const std::filesystem::path& dataDir, const std::string& address);
void removeServeAddress(const std::filesystem::path& dataDir);

} // namespace brivento::server
