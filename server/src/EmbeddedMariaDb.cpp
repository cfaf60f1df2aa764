/*
 * Runs a private mariadbd as a child process and keeps it alive. start() creates the database
 * folder if it is not there, forks the server and polls it with real logins until one succeeds;
 * supervise() then gives the child to a watcher thread, which sleeps in waitpid and starts a new
 * child when the old one dies. The caller's thread and the watcher share the atomics m_pid,
 * m_available and m_stopping. start() must have succeeded before supervise(), because watch() ends
 * at once when there is no child. stop() works with or without a watcher and is final for the
 * object.
 */
#include "EmbeddedMariaDb.h"

#include "DataDir.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brivento::server {

namespace fs = std::filesystem;

namespace {

// A Linux unix socket address has room for 108 bytes, one of them for the closing NUL.
constexpr size_t kMaxSocketPath = 107;

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(char* const* argv, int logFd, pid_t parent) {
    // Blocked and ignored signals survive exec. Without this reset, mariadbd would start with
    // whatever the calling thread had blocked or ignored, possibly including the SIGTERM that
    // stop() sends.
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    // Linux sends this signal when the thread that forked the child ends, not just the process.
    // The thread that calls start() must therefore live as long as the server should.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before the prctl above, its death signal will never come; a changed
    // parent pid shows that.
    if (getppid() != parent) {
        _exit(127);
    }
    setpgid(0, 0); // the terminal's Ctrl+C is for us; we stop the child ourselves
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
        dup2(devNull, 0);
    }
    // The copies made by dup2 do not inherit O_CLOEXEC, so they stay open across exec while logFd
    // itself closes. Without a log file the child keeps writing to our own output.
    if (logFd >= 0) {
        dup2(logFd, 1);
        dup2(logFd, 2);
    }
    execv(argv[0], argv);
    // Reached only when exec failed. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be flushed twice.
    _exit(127);
}

// Builds argv before the fork, since the child of a process with several threads may not allocate
// memory. The pointers borrow from args. A failed exec is not reported here: the caller sees it
// later as exit code 127.
pid_t forkExec(const std::vector<std::string>& args, const fs::path& logFile) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const int logFd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        execChild(argv.data(), logFd, parent);
    }
    if (logFd >= 0) {
        close(logFd);
    }
    if (pid < 0) {
        throw std::runtime_error(std::string("cannot start ") + args[0] + ": " + std::strerror(errno));
    }
    return pid;
}

// Blocks until the child ends and returns the raw wait status, or -1 when there is nothing to wait
// for, for example because the child was already reaped.
int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

// Takes the raw status of waitpid, not an exit code: 32512 is 127 * 256 and gives "exit code 127",
// while waitFor()'s -1 gives "status -1".
std::string describeExit(int status) {
    if (WIFEXITED(status)) {
        return "exit code " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("signal ") + strsignal(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}

// Reads the whole file but keeps only a sliding window of count lines. Each line is put on a new,
// indented line, so the result can be appended to a message; a missing file gives an empty string.
std::string lastLines(const fs::path& file, size_t count) {
    std::ifstream in(file);
    std::deque<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
        if (lines.size() > count) {
            lines.pop_front();
        }
    }
    std::string out;
    for (const auto& l : lines) {
        out += "\n  " + l;
    }
    return out;
}

} // namespace

std::string findProgram(const std::string& name) {
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream ss(path);
        std::string d;
        while (std::getline(ss, d, ':')) {
            if (!d.empty()) {
                dirs.push_back(d);
            }
        }
    }
    // Tried after PATH, because the sbin folders are often not in an ordinary user's PATH.
    for (const char* d : {"/usr/sbin", "/usr/local/sbin", "/usr/bin", "/usr/local/bin", "/sbin"}) {
        dirs.emplace_back(d);
    }
    for (const auto& d : dirs) {
        const std::string candidate = d + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    throw std::runtime_error(name + " was not found: install the MariaDB server (scripts/install-deps.sh)");
}

EmbeddedMariaDb::EmbeddedMariaDb(EmbeddedOptions options, Log log)
    : m_options(std::move(options)), m_log(std::move(log)), m_user(currentUserName()) {
    // Checked before anything is installed or started. "/mysqld.sock" takes 12 bytes, which leaves
    // 95 for the data folder's path.
    if (socketPath().string().size() > kMaxSocketPath) {
        throw std::runtime_error("the data folder's path is too long for a unix socket: " +
                                 socketPath().string());
    }
}

EmbeddedMariaDb::~EmbeddedMariaDb() {
    stop();
}

fs::path EmbeddedMariaDb::socketPath() const {
    return m_options.dataDir / "mysqld.sock";
}

DbEndpoint EmbeddedMariaDb::endpoint() const {
    DbEndpoint e;
    e.socket = socketPath().string();
    return e;
}

DbAccount EmbeddedMariaDb::adminAccount() const {
    // mariadb-install-db made this account, authenticated by the OS user of the socket peer.
    return DbAccount{m_user, ""};
}

std::string EmbeddedMariaDb::errorLogTail() const {
    return lastLines(m_options.dataDir / "mariadbd.err", 15);
}

void EmbeddedMariaDb::installIfNeeded() {
    const fs::path db = m_options.dataDir / "db";
    // The rename at the end makes db appear only after a successful install, so finding the system
    // tables' folder means there is nothing left to do.
    if (fs::exists(db / "mysql")) {
        return;
    }
    ensurePrivateDir(m_options.dataDir);
    const fs::path staging = m_options.dataDir / "db.installing";
    std::error_code ec;
    fs::remove_all(staging, ec); // an earlier, interrupted attempt
    m_log("initialising the database folder " + db.string());
    const fs::path log = m_options.dataDir / "install.log";
    ensurePrivateDir(tmpDir());
    const pid_t pid =
        forkExec({findProgram("mariadb-install-db"), "--no-defaults", "--datadir=" + staging.string(),
                  "--tmpdir=" + tmpDir().string(), "--auth-root-authentication-method=socket",
                  "--auth-root-socket-user=" + m_user, "--user=" + m_user, "--skip-test-db"},
                 log);
    const int status = waitFor(pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("mariadb-install-db failed (" + describeExit(status) + "), see " +
                                 log.string() + lastLines(log, 15));
    }
    // Both names are in the data folder, so this is a single step: an interrupted install leaves
    // db.installing behind, never a half-filled db.
    fs::rename(staging, db);
    chmod(db.c_str(), 0700);
}

// MariaDB's temporary files live in the data folder, never in the shared /tmp: names there are
// not unique between database servers, so two servers starting at once could clash, and other
// users could read them.
fs::path EmbeddedMariaDb::tmpDir() const {
    return m_options.dataDir / "tmp";
}

// Returns as soon as the child is forked. The caller stores the pid in m_pid and waits for the
// server to answer.
pid_t EmbeddedMariaDb::spawnChild() {
    const fs::path& dir = m_options.dataDir;
    ensurePrivateDir(tmpDir());
    // MariaDB's programs accept --no-defaults only as the first option. It keeps the machine's own
    // option files from changing this server.
    std::vector<std::string> args = {findProgram("mariadbd"),
                                     "--no-defaults",
                                     "--datadir=" + (dir / "db").string(),
                                     "--socket=" + socketPath().string(),
                                     "--tmpdir=" + tmpDir().string(),
                                     "--skip-networking",
                                     "--user=" + m_user,
                                     "--pid-file=" + (dir / "mariadbd.pid").string(),
                                     "--log-error=" + (dir / "mariadbd.err").string(),
                                     "--character-set-server=utf8mb4",
                                     "--collation-server=" + std::string(kCollation),
                                     "--max-connections=500"};
    // The sessions' statements run on a small pool of threads (a group per processor): a statement
    // that comes while a thread of its group is at work waits in the group's queue rather than
    // waking a thread of its own, which costs less per statement when many short ones come at once.
    // A thread held by one statement for 10 ms counts as stalled and another takes the group's next
    // statements, so one shop's long statements do not hold back another shop's.
    args.insert(args.end(), {"--thread-handling=pool-of-threads", "--thread-pool-stall-limit=10"});
    // With these a crash of the machine can lose committed data or leave the folder unusable.
    if (m_options.unsafeFastStorage) {
        args.insert(args.end(), {"--innodb-flush-log-at-trx-commit=0", "--innodb-doublewrite=0",
                                 "--innodb-flush-method=nosync", "--sync-frm=0", "--innodb-fast-shutdown=2"});
    }
    std::error_code ec;
    fs::remove(socketPath(), ec);
    // The child's plain output goes to the same file as --log-error, so errorLogTail() also shows
    // what it prints before it opens its log.
    return forkExec(args, dir / "mariadbd.err");
}

// Returns true once a login over the socket succeeds. If the child ended first, it is reaped here
// and its status stored in *exitStatus; on a timeout or a stop, *exitStatus is left untouched and
// the child is still the caller's to end and reap.
bool EmbeddedMariaDb::waitUntilAnswering(pid_t pid, std::chrono::seconds timeout, int* exitStatus) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline && !m_stopping) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            *exitStatus = status;
            return false;
        }
        try {
            DbConnection::open(endpoint(), adminAccount());
            return true;
        } catch (const DbError&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void EmbeddedMariaDb::start() {
    installIfNeeded();
    const pid_t pid = spawnChild();
    // Set before the wait, so that stop() and childPid() see the child while it is still starting.
    m_pid = pid;
    int status = 0;
    if (!waitUntilAnswering(pid, std::chrono::seconds(60), &status)) {
        if (status == 0) {
            kill(pid, SIGKILL);
            waitFor(pid);
        }
        m_pid = -1;
        throw std::runtime_error("the embedded MariaDB did not start (" +
                                 (status == 0 ? std::string("no answer") : describeExit(status)) +
                                 "); its log " + (m_options.dataDir / "mariadbd.err").string() +
                                 " ends with:" + errorLogTail());
    }
    m_available = true;
}

// Call it once: assigning to m_watcher while it still holds a running thread would terminate the
// process.
void EmbeddedMariaDb::supervise() {
    m_watcher = std::thread([this] {
        watch();
        // Stopping: the child was told to end (or is being killed); reap it.
        if (const pid_t pid = m_pid.load(); pid > 0) {
            waitFor(pid);
            m_pid = -1;
        }
    });
}

// The outer loop goes round once per life of the server, the inner one once per attempt to restart
// it.
void EmbeddedMariaDb::watch() {
    auto pause = std::chrono::milliseconds(250);
    while (!m_stopping) {
        const pid_t pid = m_pid;
        if (pid <= 0) {
            break;
        }
        const int status = waitFor(pid);
        m_available = false;
        m_pid = -1;
        if (m_stopping) {
            break;
        }
        m_log("the embedded MariaDB stopped unexpectedly (" + describeExit(status) + "); restarting" +
              errorLogTail());
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, pause, [this] { return m_stopping.load(); });
            }
            if (m_stopping) {
                return;
            }
            // The waits between attempts are 250, 500, 1000, 2000, 4000 and 8000 ms, then 10000 ms
            // each; a server that answers sets them back to 250.
            pause = std::min(pause * 2, std::chrono::milliseconds(10000));
            try {
                const pid_t child = spawnChild();
                m_pid = child;
                int exitStatus = 0;
                if (waitUntilAnswering(child, std::chrono::seconds(60), &exitStatus)) {
                    m_available = true;
                    m_log("the embedded MariaDB is back");
                    pause = std::chrono::milliseconds(250);
                    break;
                }
                if (exitStatus == 0) {
                    kill(child, SIGKILL);
                    waitFor(child);
                }
                m_pid = -1;
                m_log("restarting the embedded MariaDB failed; trying again" + errorLogTail());
            } catch (const std::exception& e) {
                // spawnChild() throws when the program is not found or the fork fails. An
                // exception that left this thread would end the whole process, so it counts as one
                // more failed attempt.
                m_log(std::string("restarting the embedded MariaDB failed: ") + e.what());
            }
        }
    }
}

// Only the first call does the work; a later one returns at once, even if the first is still
// waiting. m_stopping is never reset, so a start() after this fails.
void EmbeddedMariaDb::stop() {
    {
        // Set under the mutex, so the change cannot fall between the watcher's test of m_stopping
        // and its sleep, where the notification would be lost.
        std::lock_guard lock(m_mutex);
        if (m_stopping.exchange(true)) {
            return;
        }
    }
    m_wake.notify_all();
    m_available = false;
    const pid_t pid = m_pid;
    if (pid > 0) {
        kill(pid, SIGTERM); // mariadbd shuts down cleanly on SIGTERM
    }
    if (m_watcher.joinable()) {
        // The watcher reaps the child. Bound the wait: a child that hangs is killed.
        for (int i = 0; i < 600 && m_pid.load() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // The child had 600 * 100 ms, one minute, to shut down. Killing it ends the watcher's
        // waitpid, without which the join below would not return.
        if (const pid_t still = m_pid.load(); still > 0) {
            kill(still, SIGKILL);
        }
        m_watcher.join();
    } else if (pid > 0) {
        int status = 0;
        for (int i = 0; i < 600; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Still positive only when the minute ran out without the child being reaped.
        if (m_pid.load() > 0) {
            kill(pid, SIGKILL);
            waitFor(pid);
            m_pid = -1;
        }
    }
}

} // namespace brivento::server
