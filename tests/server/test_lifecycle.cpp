// A data server instance of this test's own (not the shared fixture): commands before serve,
// one serve per data folder, the embedded MariaDB dying and coming back, clean stop.

#include "EmbeddedMariaDb.h"
#include "MariaDb.h"
#include "Secrets.h"
#include "ServerClient.h"
#include "TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace brivento::test;
namespace fs = std::filesystem;

namespace {

pid_t spawnServer(const std::vector<std::string>& args, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for the process to end; returns its exit code, or -1 on time-out.
int waitExit(pid_t pid, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return s;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// Puts this test process (and so every server it starts) in a mount namespace of its own and
// mounts a file system of sizeMib there on dir: a small disk to fill. Empty on success, else why not.
std::string mountSmallDisk(const fs::path& dir, int sizeMib) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0 ? unshare(CLONE_NEWNS) != 0 : unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return std::string("unshare: ") + strerror(errno);
    }
    if (uid != 0 && (!writeFile("/proc/self/setgroups", "deny") ||
                     !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                     !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))) {
        return "cannot map the user into the new namespace";
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir.c_str(), "tmpfs", 0,
              ("size=" + std::to_string(sizeMib) + "m,mode=0700").c_str()) != 0) {
        return std::string("mount: ") + strerror(errno);
    }
    return {};
}

uint64_t freeBytes(const fs::path& dir) {
    struct statvfs info {};
    statvfs(dir.c_str(), &info);
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

class OwnServer : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/brivento-lifecycle.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_binary = TestServerBinary();
    }
    void TearDown() override {
        if (m_external > 0) {
            kill(m_external, SIGTERM);
            if (waitExit(m_external, std::chrono::seconds(30)) < 0) {
                kill(m_external, SIGKILL);
            }
            waitExit(m_external, std::chrono::seconds(10));
        }
        // The embedded MariaDB outlives a killed serve for a moment, writing its files: it must be
        // gone before the folder is removed, or the folder is left behind.
        pid_t database = -1;
        try {
            database = std::stoi(readFile(m_dir / "mariadbd.pid"));
        } catch (const std::exception&) {
        }
        for (const pid_t pid : {m_serve, m_second}) {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitExit(pid, std::chrono::seconds(10));
            }
        }
        for (int i = 0; i < 600 && database > 0 && kill(database, 0) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (m_mounted) {
            umount2(m_dir.c_str(), MNT_DETACH);
        }
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Runs a command to its end with this instance's data folder.
    int command(std::vector<std::string> args, std::string* out) {
        args.insert(args.begin(), m_binary);
        args.insert(args.end(), {"--data-dir", m_dir.string(), "--unsafe-fast-storage"});
        const fs::path log = m_dir / ("command-" + std::to_string(m_commands++) + ".log");
        const pid_t pid = spawnServer(args, log);
        const int code = waitExit(pid, std::chrono::seconds(120));
        *out = readFile(log);
        return code;
    }

    pid_t startServe(const fs::path& portFile, bool debugLog = false, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {m_binary,       "serve",           "--data-dir",
                                         m_dir.string(), "--port",          "0",
                                         "--port-file",  portFile.string(), "--unsafe-fast-storage"};
        if (debugLog) {
            args.emplace_back("--debug-log");
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return spawnServer(args, m_dir / "serve-test.log");
    }

    // Creates a shop with a command and returns its key.
    std::string createShop(const std::string& name) {
        std::string out;
        EXPECT_EQ(command({"merchant", "create", "--name", name}, &out), 0) << out;
        const auto keyAt = out.find("\nkey: ");
        return keyAt == std::string::npos ? std::string() : out.substr(keyAt + 6, 64);
    }

    std::string waitForPort(const fs::path& portFile, pid_t pid) {
        for (int i = 0; i < 1200; ++i) {
            if (fs::exists(portFile)) {
                std::string port = readFile(portFile);
                while (!port.empty() && (port.back() == '\n')) {
                    port.pop_back();
                }
                return "http://127.0.0.1:" + port;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    // Starts a MariaDB of the test's own on a free port with the admin account the README asks
    // for; returns the database URL (empty on failure, with the test failed).
    std::string startExternalMariaDb() {
        using namespace brivento::server;
        const std::string user = getpwuid(geteuid())->pw_name;
        const fs::path db = m_dir / "external";
        const pid_t install = spawnServer({findProgram("mariadb-install-db"), "--no-defaults",
                                           "--datadir=" + db.string(), "--auth-root-authentication-method=socket",
                                           "--auth-root-socket-user=" + user, "--user=" + user, "--skip-test-db"},
                                          m_dir / "external-install.log");
        EXPECT_EQ(waitExit(install, std::chrono::seconds(120)), 0) << readFile(m_dir / "external-install.log");
        const int port = freePort();
        const std::string socketPath = (m_dir / "external.sock").string();
        m_external =
            spawnServer({findProgram("mariadbd"), "--no-defaults", "--datadir=" + db.string(),
                         "--socket=" + socketPath, "--port=" + std::to_string(port), "--bind-address=127.0.0.1",
                         "--user=" + user, "--log-error=" + (m_dir / "external.err").string(),
                         "--innodb-flush-log-at-trx-commit=0", "--innodb-flush-method=nosync"},
                        m_dir / "external.out");
        std::unique_ptr<DbConnection> root;
        for (int i = 0; i < 300 && !root; ++i) {
            try {
                root = DbConnection::open(DbEndpoint{socketPath, "localhost", 0}, DbAccount{user, ""});
            } catch (const DbError&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        EXPECT_TRUE(root) << readFile(m_dir / "external.err");
        if (!root) {
            return {};
        }
        root->exec("CREATE USER 'brivento_admin'@'%' IDENTIFIED BY 'segredo'");
        root->exec("GRANT ALL PRIVILEGES ON `brivento`.* TO 'brivento_admin'@'%'");
        root->exec("GRANT ALL PRIVILEGES ON `shop\\_%`.* TO 'brivento_admin'@'%' WITH GRANT OPTION");
        root->exec("GRANT CREATE USER, PROCESS, CONNECTION ADMIN ON *.* TO 'brivento_admin'@'%'");
        return "mysql://brivento_admin:segredo@127.0.0.1:" + std::to_string(port);
    }

    fs::path m_dir;
    std::string m_binary;
    pid_t m_serve = -1;
    pid_t m_second = -1; // a second serve on the same database
    pid_t m_external = -1; // a MariaDB server started by the test itself
    int m_commands = 0;
    bool m_mounted = false; // m_dir is a small disk of the test's own
};

TEST_F(OwnServer, CrashOfTheDatabaseAnswers503ThenRecoversAndStopsCleanly) {
    // A shop created before any serve: the command runs the embedded MariaDB itself.
    std::string out;
    ASSERT_EQ(command({"merchant", "create", "--name", "Antes do Serve"}, &out), 0) << out;
    const auto keyAt = out.find("\nkey: ");
    ASSERT_NE(keyAt, std::string::npos) << out;
    const std::string key = out.substr(keyAt + 6, 64);

    const fs::path portFile = m_dir / "port";
    m_serve = startServe(portFile);
    const std::string base = waitForPort(portFile, m_serve);
    ASSERT_FALSE(base.empty()) << readFile(m_dir / "serve-test.log");
    const std::string url = base + "/sql?key=" + key;
    ASSERT_EQ(postSql(url, "SELECT COUNT(*) AS c FROM mt_payment").body, "[{\"c\":\"2\"}]");

    // A second serve on the same folder refuses to start.
    const pid_t second = startServe(m_dir / "port2");
    EXPECT_NE(waitExit(second, std::chrono::seconds(30)), 0);
    // So does one with another folder on the same port (it must not share the port).
    const std::string port = base.substr(base.rfind(':') + 1);
    const pid_t samePort = spawnServer({m_binary, "serve", "--data-dir", (m_dir / "other").string(), "--port",
                                        port, "--unsafe-fast-storage"},
                                       m_dir / "other.log");
    EXPECT_EQ(waitExit(samePort, std::chrono::seconds(90)), 1) << readFile(m_dir / "other.log");
    EXPECT_NE(readFile(m_dir / "other.log").find("cannot listen"), std::string::npos);

    // The embedded MariaDB dies: requests answer 503 until it is back, then 200 again.
    const pid_t db = std::stoi(readFile(m_dir / "mariadbd.pid"));
    ASSERT_GT(db, 0);
    ASSERT_EQ(kill(db, SIGKILL), 0);
    bool saw503 = false;
    bool back = false;
    for (int i = 0; i < 600 && !back; ++i) {
        const HttpReply r = postSql(url, "SELECT 1 AS ok");
        if (r.status == 503) {
            saw503 = true;
            EXPECT_NE(r.body.find("error"), std::string::npos);
        } else if (r.status == 200 && saw503) {
            back = true;
        } else {
            EXPECT_EQ(r.status, 200) << r.body; // only 200 (not yet noticed) or 503
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(saw503);
    EXPECT_TRUE(back) << readFile(m_dir / "serve-test.log");
    EXPECT_EQ(postSql(url, "SELECT COUNT(*) AS c FROM mt_payment").body, "[{\"c\":\"2\"}]");

    // A command while serve runs uses its database.
    ASSERT_EQ(command({"merchant", "list"}, &out), 0) << out;
    EXPECT_NE(out.find("Antes do Serve"), std::string::npos);

    // SIGTERM: exit 0, and the embedded MariaDB is gone too.
    const pid_t dbNow = std::stoi(readFile(m_dir / "mariadbd.pid"));
    ASSERT_EQ(kill(m_serve, SIGTERM), 0);
    EXPECT_EQ(waitExit(m_serve, std::chrono::seconds(60)), 0) << readFile(m_dir / "serve-test.log");
    m_serve = -1;
    EXPECT_NE(kill(dbNow, 0), 0);
    const std::string log = readFile(m_dir / "serve-test.log");
    EXPECT_EQ(log.find(key), std::string::npos) << "the access key must never be logged";
    EXPECT_EQ(log.find("mt_payment"), std::string::npos) << "SQL texts are logged only with --debug-log";
    // One line per request: time, status, bytes, milliseconds, shop.
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n\S+ 200 11B \d+ms shop=1\n)"))) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n\S+ 503 \d+B \d+ms shop=[-1]\n)"))) << log;
}

TEST_F(OwnServer, DebugLogShowsTheSqlButNeverTheKey) {
    const std::string key = createShop("Depuração");
    ASSERT_FALSE(key.empty());
    const fs::path portFile = m_dir / "port";
    m_serve = startServe(portFile, true);
    const std::string base = waitForPort(portFile, m_serve);
    ASSERT_FALSE(base.empty()) << readFile(m_dir / "serve-test.log");
    ASSERT_EQ(postSql(base + "/sql?key=" + key, "SELECT 'marcador' AS m").status, 200);
    ASSERT_EQ(postSql(base + "/sql?key=" + key + "x", "SELECT 'outro' AS m").status, 403);
    ASSERT_EQ(kill(m_serve, SIGTERM), 0);
    EXPECT_EQ(waitExit(m_serve, std::chrono::seconds(60)), 0);
    m_serve = -1;
    const std::string log = readFile(m_dir / "serve-test.log");
    EXPECT_NE(log.find("200 18B"), std::string::npos) << log;
    EXPECT_NE(log.find("sql=SELECT 'marcador' AS m"), std::string::npos) << log;
    EXPECT_EQ(log.find(key), std::string::npos) << "the access key must never be logged";
}

// Below the disk reserve (here: all of the disk) writes are refused with their own error, so
// MariaDB never meets a full disk; reads go on.
TEST_F(OwnServer, WritesAreRefusedBelowTheDiskReserveAndReadsGoOn) {
    const std::string key = createShop("Disco cheio");
    ASSERT_FALSE(key.empty());
    const fs::path portFile = m_dir / "port";
    m_serve = startServe(portFile, false, {"--disk-reserve", "100%"});
    const std::string url = waitForPort(portFile, m_serve) + "/sql?key=" + key;
    ASSERT_NE(url.find("http://"), std::string::npos) << readFile(m_dir / "serve-test.log");
    const HttpReply write = postSql(url, "INSERT INTO mt_district (id, name, merchant_id) VALUES (NULL, 'x', 1)");
    EXPECT_EQ(write.status, 507);
    EXPECT_NE(write.body.find("disk is almost full"), std::string::npos) << write.body;
    EXPECT_EQ(postSql(url, "CALL UPT_PROD_QTY(1, 1, '-')").status, 507);
    EXPECT_EQ(postSql(url, "SELECT COUNT(*) AS n FROM mt_district WHERE name = 'x'").body, "[{\"n\":\"0\"}]");

    // Inside a transaction too: reads go on, a write is refused and ends the transaction.
    const std::string token = beginTx(url);
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(txSql(url, token, "SELECT COUNT(*) AS n FROM mt_district WHERE name = 'x'").status, 200);
    const HttpReply txWrite = txSql(url, token, "INSERT INTO mt_district (id, name, merchant_id) VALUES (NULL, 'x', 1)");
    EXPECT_EQ(txWrite.status, 507);
    EXPECT_NE(txWrite.body.find("disk is almost full"), std::string::npos) << txWrite.body;
    EXPECT_NE(txWrite.body.find("\"tx\":\"rolled_back\""), std::string::npos) << txWrite.body;
    EXPECT_EQ(endTx(url, token, "commit").status, 409);
}

// A shop whose tables have grown past the size limit can no longer write; another shop can.
TEST_F(OwnServer, ShopPastItsSizeLimitCannotWrite) {
    const std::string big = createShop("Grande");
    const std::string small = createShop("Pequena");
    ASSERT_FALSE(small.empty());
    uint64_t bytes = 0;
    for (const auto& f : fs::directory_iterator(m_dir / "db" / "shop_1")) {
        bytes += f.is_regular_file() ? f.file_size() : 0;
    }
    const uint64_t limitMib = bytes / (1024 * 1024) + 4;
    const fs::path portFile = m_dir / "port";
    m_serve = startServe(portFile, false, {"--shop-size-limit-mb", std::to_string(limitMib)});
    const std::string base = waitForPort(portFile, m_serve);
    ASSERT_FALSE(base.empty()) << readFile(m_dir / "serve-test.log");
    const std::string grow =
        "INSERT INTO mt_district (id, name, merchant_id) SELECT NULL, REPEAT('x', 250), 1 FROM seq_1_to_10000";
    HttpReply last;
    for (int i = 0; i < 20 && last.status != 507; ++i) {
        last = postSql(base + "/sql?key=" + big, grow);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(last.status, 507);
    EXPECT_NE(last.body.find("size limit of " + std::to_string(limitMib) + " MiB"), std::string::npos) << last.body;
    EXPECT_EQ(postSql(base + "/sql?key=" + big, "SELECT COUNT(*) > 0 AS n FROM mt_district").body, "[{\"n\":\"1\"}]");
    EXPECT_EQ(postSql(base + "/sql?key=" + small, "INSERT INTO mt_district (id, name, merchant_id) VALUES (NULL, 'y', 2)")
                  .status,
              200);
}

// On a small disk of its own: one huge write is stopped when free space falls below the floor
// (half the reserve) instead of filling the disk, and nothing of it is stored. Below the reserve
// only DELETE runs; `merchant compact` hands the space back and writes work again.
TEST_F(OwnServer, HugeWriteStopsAtTheFloorAndDeletesAndCompactBringWritesBack) {
    if (const std::string why = mountSmallDisk(m_dir, 400); !why.empty()) {
        GTEST_SKIP() << "needs a mount namespace of its own (" << why << ")";
    }
    m_mounted = true;
    const std::string key = createShop("Disco Pequeno");
    ASSERT_FALSE(key.empty()) << readFile(m_dir / "command-0.log");
    // Writes start with some room above the reserve; the floor is far below what the write needs.
    const uint64_t mib = 1024 * 1024;
    const uint64_t reserve = freeBytes(m_dir) - 100 * mib;
    const fs::path portFile = m_dir / "port";
    m_serve = startServe(portFile, false,
                         {"--disk-reserve", std::to_string(reserve), "--statement-timeout", "120"});
    const std::string url = waitForPort(portFile, m_serve) + "/sql?key=" + key;
    ASSERT_NE(url.find("http://"), std::string::npos) << readFile(m_dir / "serve-test.log");
    ASSERT_EQ(postSql(url, "INSERT INTO mt_district (name, merchant_id) VALUES ('Centro', 1)").status, 200);

    const HttpReply huge = postSql(url, "INSERT INTO mt_bot_order_temp (merchant_id, remark) SELECT 1, "
                                        "REPEAT('x', 60000) FROM seq_1_to_6000");
    EXPECT_EQ(huge.status, 507) << huge.body;
    EXPECT_NE(huge.body.find("safety floor"), std::string::npos) << huge.body;
    EXPECT_GE(freeBytes(m_dir), reserve / 4) << "the write went on far below the floor";
    EXPECT_EQ(postSql(url, "SELECT COUNT(*) AS n FROM mt_bot_order_temp").body, "[{\"n\":\"0\"}]");

    // Below the reserve: writes are refused, reads and DELETE go on.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(1100)); // the start check reads the disk once a second
    const HttpReply refused = postSql(url, "INSERT INTO mt_district (name, merchant_id) VALUES ('Sul', 1)");
    EXPECT_EQ(refused.status, 507) << refused.body;
    EXPECT_NE(refused.body.find("disk is almost full"), std::string::npos) << refused.body;
    EXPECT_EQ(postSql(url, "DELETE FROM mt_district WHERE name = 'Centro'").status, 200);
    EXPECT_EQ(postSql(url, "SELECT COUNT(*) AS n FROM mt_district WHERE name = 'Centro'").body,
              "[{\"n\":\"0\"}]");

    // The administrator compacts the shop while the server runs; writes come back.
    std::string out;
    ASSERT_EQ(command({"merchant", "compact", "--code", "1"}, &out), 0) << out;
    EXPECT_NE(out.find("tables rebuilt; its files took"), std::string::npos) << out;
    EXPECT_GT(freeBytes(m_dir), reserve) << out;
    HttpReply back;
    for (int i = 0; i < 50 && back.status != 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        back = postSql(url, "INSERT INTO mt_district (name, merchant_id) VALUES ('Norte', 1)");
    }
    EXPECT_EQ(back.status, 200) << back.body;
}

TEST_F(OwnServer, DemoCreatesItsShopOnceAndPrintsHowToConnect) {
    std::string first;
    ASSERT_EQ(command({"demo"}, &first), 0) << first;
    EXPECT_NE(first.find("admin_user: demo"), std::string::npos) << first;
    EXPECT_NE(first.find("url: http://127.0.0.1:8080/sql?key="), std::string::npos) << first;
    std::string second;
    ASSERT_EQ(command({"demo"}, &second), 0) << second;
    EXPECT_NE(second.find("already exists"), std::string::npos) << second;

    // Each run hands out a fresh random password (only its hash is stored), and the stored hash is
    // the one of the password printed last.
    const auto printed = [](const std::string& out, const std::string& field) {
        const auto at = out.find("\n" + field + ": ");
        if (at == std::string::npos) {
            return std::string();
        }
        const auto begin = at + field.size() + 3;
        return out.substr(begin, out.find('\n', begin) - begin);
    };
    const std::string firstPassword = printed(first, "admin_password");
    const std::string secondPassword = printed(second, "admin_password");
    ASSERT_GE(firstPassword.size(), 8u) << first;
    ASSERT_GE(secondPassword.size(), 8u) << second;
    EXPECT_NE(firstPassword, secondPassword);
    const std::string key = printed(second, "key");
    const fs::path portFile = m_dir / "port";
    m_serve = startServe(portFile);
    const std::string base = waitForPort(portFile, m_serve);
    ASSERT_FALSE(base.empty()) << readFile(m_dir / "serve-test.log");
    EXPECT_EQ(postSql(base + "/sql?key=" + key, "SELECT password FROM mt_operator WHERE user = 'demo'").body,
              "[{\"password\":\"" + brivento::server::operatorPasswordMd5(secondPassword) + "\"}]");
    ASSERT_EQ(kill(m_serve, SIGTERM), 0);
    EXPECT_EQ(waitExit(m_serve, std::chrono::seconds(60)), 0);
    m_serve = -1;

    std::string list;
    ASSERT_EQ(command({"merchant", "list"}, &list), 0);
    size_t demos = 0;
    for (size_t at = list.find("\tyes\t"); at != std::string::npos; at = list.find("\tyes\t", at + 1)) {
        ++demos;
    }
    EXPECT_EQ(demos, 1u) << list;
}

// A desk that goes quiet mid-order, and a server stopped (cleanly or killed) mid-order, leave
// nothing of the order behind; tokens never reach the log.
TEST_F(OwnServer, OpenTransactionsLeaveNothingWhenIdleOrWhenTheServerStops) {
    const std::string key = createShop("Pedidos Pela Metade");
    ASSERT_FALSE(key.empty());
    std::string base;
    const auto serve = [&](const std::string& name) {
        const fs::path portFile = m_dir / name;
        m_serve = startServe(portFile, true, {"--tx-idle-timeout", "1"});
        base = waitForPort(portFile, m_serve);
        return !base.empty();
    };
    const auto count = [&](const std::string& name) {
        const HttpReply r =
            postSql(base + "/sql?key=" + key, "SELECT COUNT(*) AS c FROM mt_district WHERE name = " + quoted(name));
        return r.status == 200 ? value(parseRows(r.body).at(0), "c").value_or("?") : r.body;
    };
    // An order half sent inside a transaction: a new row and a change to an existing one.
    const auto halfOrder = [&](const std::string& name, const std::string& id) {
        const std::string url = base + "/sql?key=" + key;
        const std::string token = beginTx(url);
        EXPECT_EQ(txSql(url, token, "INSERT INTO mt_district (command, name, merchant_id) VALUES (1, " + quoted(name) +
                                        ", 1)")
                      .status,
                  200);
        EXPECT_EQ(txSql(url, token, "UPDATE mt_district SET tax = 9 WHERE id = " + id).status, 200);
        return token;
    };
    std::vector<std::string> tokens;

    ASSERT_TRUE(serve("port1")) << readFile(m_dir / "serve-test.log");
    const std::string url = base + "/sql?key=" + key;
    const HttpReply made = postSql(url, "INSERT INTO mt_district (command, name, tax, merchant_id) VALUES (1, 'Fixo', 0, 1)");
    ASSERT_EQ(made.status, 200) << made.body;
    const std::string id = value(parseRows(made.body).at(0), "insert_id").value();

    // Idle: the transaction is rolled back after the idle time (1 s here), which also frees its row
    // for this plain UPDATE (it waits for the row until then).
    tokens.push_back(halfOrder("Desk Calado", id));
    EXPECT_EQ(postSql(url, "UPDATE mt_district SET tax = 1 WHERE id = " + id).status, 200);
    EXPECT_EQ(count("Desk Calado"), "0");
    EXPECT_EQ(txSql(url, tokens.back(), "SELECT 1 AS x").status, 409);
    EXPECT_EQ(postSql(url, "SELECT tax FROM mt_district WHERE id = " + id).body, "[{\"tax\":\"1.00\"}]");

    // A clean stop mid-order.
    tokens.push_back(halfOrder("Parada Limpa", id));
    ASSERT_EQ(kill(m_serve, SIGTERM), 0);
    EXPECT_EQ(waitExit(m_serve, std::chrono::seconds(60)), 0) << readFile(m_dir / "serve-test.log");
    m_serve = -1;
    ASSERT_TRUE(serve("port2")) << readFile(m_dir / "serve-test.log");
    EXPECT_EQ(count("Parada Limpa"), "0");
    EXPECT_EQ(postSql(base + "/sql?key=" + key, "SELECT tax FROM mt_district WHERE id = " + id).body,
              "[{\"tax\":\"1.00\"}]");

    // The server killed mid-order (its MariaDB follows it).
    tokens.push_back(halfOrder("Parada Brusca", id));
    const pid_t db = std::stoi(readFile(m_dir / "mariadbd.pid"));
    ASSERT_EQ(kill(m_serve, SIGKILL), 0);
    waitExit(m_serve, std::chrono::seconds(10));
    m_serve = -1;
    for (int i = 0; i < 600 && kill(db, 0) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(serve("port3")) << readFile(m_dir / "serve-test.log");
    EXPECT_EQ(count("Parada Brusca"), "0");
    EXPECT_EQ(postSql(base + "/sql?key=" + key, "SELECT tax FROM mt_district WHERE id = " + id).body,
              "[{\"tax\":\"1.00\"}]");

    ASSERT_EQ(kill(m_serve, SIGTERM), 0);
    EXPECT_EQ(waitExit(m_serve, std::chrono::seconds(60)), 0);
    m_serve = -1;
    const std::string log = readFile(m_dir / "serve-test.log");
    EXPECT_NE(log.find("sql=UPDATE mt_district SET tax = 9"), std::string::npos) << "the debug log is on";
    for (const auto& token : tokens) {
        ASSERT_EQ(token.size(), 64u);
        EXPECT_EQ(log.find(token), std::string::npos) << "a transaction token must never be logged";
    }
}

// A MariaDB server of its own on a TCP port stands for an existing server: the data server runs
// against it with --database-url and an admin account that has exactly the rights the README lists.
TEST_F(OwnServer, ExistingServerByDatabaseUrl) {
    const std::string url = startExternalMariaDb();
    ASSERT_FALSE(url.empty());
    std::string out;
    const pid_t mariadbd = m_external;

    ASSERT_EQ(command({"merchant", "create", "--name", "Externa", "--database-url", url}, &out), 0) << out;
    const std::string key = out.substr(out.find("\nkey: ") + 6, 64);
    ASSERT_EQ(command({"merchant", "create", "--name", "Vizinha", "--database-url", url}, &out), 0) << out;

    const fs::path portFile = m_dir / "port";
    m_serve = spawnServer({m_binary, "serve", "--data-dir", m_dir.string(), "--database-url", url, "--port",
                           "0", "--port-file", portFile.string()},
                          m_dir / "serve-test.log");
    const std::string base = waitForPort(portFile, m_serve);
    ASSERT_FALSE(base.empty()) << readFile(m_dir / "serve-test.log");
    const std::string shopUrl = base + "/sql?key=" + key;
    // The disk checks cannot see that server's disk, and the log says so once.
    EXPECT_NE(readFile(m_dir / "serve-test.log")
                  .find("external database: the disk reserve (--disk-reserve) and the "
                        "shop size limit (--shop-size-limit-mb) are not applied"),
              std::string::npos);
    EXPECT_EQ(postSql(shopUrl, "SELECT id, name FROM mt_payment ORDER BY id").body,
              "[{\"id\":\"1\",\"name\":\"Dinheiro\"},{\"id\":\"2\",\"name\":\"A prazo\"}]");
    EXPECT_EQ(postSql(shopUrl, "SELECT * FROM shop_2.mt_payment").status, 400);
    EXPECT_EQ(postSql(shopUrl, "SELECT * FROM brivento.shops").status, 400);
    EXPECT_EQ(postSql(shopUrl, "CALL UPT_PROD_QTY(1, 1, '-')").status, 200);

    // A new key: the old one stops working.
    ASSERT_EQ(command({"merchant", "rotate-key", "--code", "1", "--database-url", url}, &out), 0) << out;
    const std::string newKey = out.substr(out.find("\nkey: ") + 6, 64);
    int oldStatus = 200;
    for (int i = 0; i < 80 && oldStatus == 200; ++i) {
        oldStatus = postSql(shopUrl, "SELECT 1 AS x").status;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(oldStatus, 403);
    EXPECT_EQ(postSql(base + "/sql?key=" + newKey, "SELECT 1 AS x").status, 200);

    ASSERT_EQ(kill(m_serve, SIGTERM), 0);
    EXPECT_EQ(waitExit(m_serve, std::chrono::seconds(30)), 0);
    m_serve = -1;
    // Nothing was started: the external server still runs until we stop it.
    EXPECT_EQ(kill(mariadbd, 0), 0);
    kill(mariadbd, SIGTERM);
    EXPECT_EQ(waitExit(mariadbd, std::chrono::seconds(60)), 0);
    m_external = -1;
}

// A fresh MariaDB install has anonymous accounts, which MariaDB matches before 'brivento_admin'@'%'
// from this host: the commands name them and the statement that removes them; once removed as
// told, they work.
TEST_F(OwnServer, AnonymousAccountsThatDenyTheAdminAreNamedWithTheirRemedy) {
    using namespace brivento::server;
    const std::string url = startExternalMariaDb();
    ASSERT_FALSE(url.empty());
    auto root = DbConnection::open(DbEndpoint{(m_dir / "external.sock").string(), "localhost", 0},
                                   DbAccount{getpwuid(geteuid())->pw_name, ""});
    root->exec("CREATE USER ''@'localhost'");
    std::string out;
    EXPECT_EQ(command({"merchant", "list", "--database-url", url}, &out), 1) << out;
    const std::regex remedy("DROP USER IF EXISTS ''@'localhost'[^;\\n]*;");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(out, found, remedy)) << out;
    EXPECT_NE(out.find("anonymous accounts"), std::string::npos) << out;

    root->exec(found.str());
    EXPECT_EQ(command({"merchant", "list", "--database-url", url}, &out), 0) << out;
}

// Two servers on one database: a shop created, or a key rotated, through one is seen by the
// other within a few seconds (each reads the shop table again for a key it does not know, and
// after at most 5 s for one it knows).
TEST_F(OwnServer, TwoServersOnOneDatabaseSeeEachOthersShopsAndKeys) {
    const std::string url = startExternalMariaDb();
    ASSERT_FALSE(url.empty());
    std::string out;
    ASSERT_EQ(command({"merchant", "create", "--name", "Primeira", "--database-url", url}, &out), 0) << out;
    const auto keyOf = [](const std::string& printed) { return printed.substr(printed.find("\nkey: ") + 6, 64); };

    std::vector<std::string> bases;
    for (int i = 0; i < 2; ++i) {
        const fs::path dir = m_dir / ("serve" + std::to_string(i));
        fs::create_directories(dir);
        const pid_t pid = spawnServer({m_binary, "serve", "--data-dir", dir.string(), "--database-url", url,
                                       "--port", "0", "--port-file", (dir / "port").string()},
                                      dir / "serve.log");
        (i == 0 ? m_serve : m_second) = pid;
        bases.push_back(waitForPort(dir / "port", pid));
        ASSERT_FALSE(bases.back().empty()) << readFile(dir / "serve.log");
    }
    // Both have read the shop table.
    const std::string first = keyOf(out);
    for (const auto& base : bases) {
        ASSERT_EQ(postSql(base + "/sql?key=" + first, "SELECT 1 AS x").status, 200);
    }

    // Created through the commands while both run: served by both at once.
    ASSERT_EQ(command({"merchant", "create", "--name", "Segunda", "--database-url", url}, &out), 0) << out;
    const std::string second = keyOf(out);
    for (const auto& base : bases) {
        EXPECT_EQ(postSql(base + "/sql?key=" + second, "SELECT 1 AS x").body, "[{\"x\":\"1\"}]");
    }

    // A rotated key: the old one is refused by both within 5 s, the new one served.
    ASSERT_EQ(command({"merchant", "rotate-key", "--code", "1", "--database-url", url}, &out), 0) << out;
    const std::string rotated = keyOf(out);
    const auto rotatedAt = std::chrono::steady_clock::now();
    for (const auto& base : bases) {
        EXPECT_EQ(postSql(base + "/sql?key=" + rotated, "SELECT 1 AS x").status, 200);
    }
    std::vector<int> oldStatus(bases.size(), 200);
    while (std::chrono::steady_clock::now() - rotatedAt < std::chrono::seconds(5) &&
           (oldStatus[0] == 200 || oldStatus[1] == 200)) {
        for (size_t i = 0; i < bases.size(); ++i) {
            oldStatus[i] = postSql(bases[i] + "/sql?key=" + first, "SELECT 1 AS x").status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(oldStatus[0], 403);
    EXPECT_EQ(oldStatus[1], 403);
}

} // namespace
