/*
 * Carries out the one action the settings name. Apart from help, an action starts by building a
 * Database, which settles whether the work goes to an external server, to the MariaDB of a running
 * serve or to one started here, and then manages the shops through ShopAdmin on an admin
 * connection. Serve goes on to put the shop directory, the gateway and the HTTP front end on the
 * same endpoint and account, and publishes its address in the data folder, where the other actions
 * look for it. Connections are closed before the embedded database is stopped.
 */
#include "Commands.h"

#include "DataDir.h"
#include "EmbeddedMariaDb.h"
#include "HttpFrontend.h"
#include "ShopAdmin.h"
#include "ShopGateway.h"
#include "StorageGuard.h"
#include "Transactions.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <pthread.h>

#include <mysqld_error.h>

namespace brivento::server {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDemoUser = "demo";
constexpr const char* kDemoName = "Lanchonete Demonstração";

// The returned function can be copied freely: the copies share one mutex through the shared_ptr,
// so their writes do not mix. It keeps err by reference, so the stream must outlive every copy.
std::function<void(const std::string&)> makeLog(std::ostream& err) {
    auto mutex = std::make_shared<std::mutex>();
    return [&err, mutex](const std::string& line) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char stamp[24];
        // The stamp is 20 characters with its closing space, and 21 with the terminator, so it
        // fits in 24. strftime returns the length without the terminator, which is what the view
        // needs.
        const std::string_view time(stamp, std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S ", &tm));
        // line may hold several lines (the request log comes a few at a time); all of them go out
        // in one write, each with the time in front.
        std::string text;
        text.reserve(line.size() + 32);
        // The <= lets an empty line through once, so it still gives a stamp. "a\nb" gives two
        // stamped lines, and "a\n" also gives two, the second with nothing after the time.
        for (size_t begin = 0; begin <= line.size();) {
            size_t end = line.find('\n', begin);
            if (end == std::string::npos) {
                end = line.size();
            }
            text += time;
            text.append(line, begin, end - begin);
            text += '\n';
            begin = end + 1;
        }
        std::lock_guard lock(*mutex);
        err.write(text.data(), static_cast<std::streamsize>(text.size()));
        err.flush();
    };
}

// Turns a listen address into one a client on this machine can put in a URL. The wildcard
// addresses and an empty one become the loopback address; an IPv6 address gets the brackets a URL
// needs, so "::1" becomes "[::1]".
std::string publicHost(const std::string& listen) {
    if (listen == "0.0.0.0" || listen == "::" || listen.empty()) {
        return "127.0.0.1";
    }
    if (listen.find(':') != std::string::npos) {
        return "[" + listen + "]";
    }
    return listen;
}

// The database a command works on: an external server, the embedded MariaDB of a running
// `serve` (through its socket), or an embedded MariaDB started for the duration of the command.
class Database {
public:
    // With an external database m_lock stays null, and the other methods tell the two cases apart
    // by that. Otherwise the lock file is only opened here; openForCommand or takeOwnership takes
    // the lock, and until then endpoint() and account() are still empty.
    Database(const Settings& s, std::function<void(const std::string&)> log)
        : m_settings(s), m_log(std::move(log)) {
        ensurePrivateDir(s.dataDir); // also with an external database: serve.address lives here
        if (!s.databaseUrl.empty()) {
            const ExternalDatabase ext = parseDatabaseUrl(s.databaseUrl);
            m_endpoint = ext.endpoint;
            m_account = ext.account;
            m_accountHost = "%";
            return;
        }
        ensurePrivateDir(s.dataDir);
        m_lock = std::make_unique<DataDirLock>(s.dataDir);
        m_accountHost = "localhost";
    }

    // The admin connection to an external database. An access denied that the server's anonymous
    // accounts cause says so, with the statement that removes them.
    std::unique_ptr<DbConnection> openExternal() {
        try {
            return DbConnection::open(m_endpoint, m_account);
        } catch (const DbError& e) {
            // Other errors, and a refusal that anonymous accounts do not explain, go on unchanged
            // as the DbError.
            if (e.code() == ER_ACCESS_DENIED_ERROR) {
                if (auto problem = anonymousAccountsProblem(m_endpoint, m_account.user)) {
                    throw std::runtime_error(std::string(e.what()) + ": " + *problem);
                }
            }
            throw;
        }
    }

    // For command-line actions: reach the embedded MariaDB, starting it if no serve runs.
    std::unique_ptr<DbConnection> openForCommand() {
        if (!m_lock) {
            return openExternal();
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        for (;;) {
            // Holding the lock means no serve and no other command has the folder. It is kept
            // until this object is destroyed, so the database started here has no rival meanwhile.
            if (m_lock->tryLock()) {
                startEmbedded();
                return DbConnection::open(m_endpoint, m_account);
            }
            // A running serve owns it: use its socket. Another command holds it only for a moment
            // (and stops it when done), so wait for that one instead.
            if (runningServeAddress(m_settings.dataDir)) {
                // The probe is never started; it only supplies the socket endpoint and the admin
                // account that belong to this data folder. On this path m_embedded stays null, so
                // a later stop() leaves the serve's database running.
                EmbeddedMariaDb probe(EmbeddedOptions{m_settings.dataDir, false}, m_log);
                try {
                    return DbConnection::open(probe.endpoint(), probe.adminAccount());
                } catch (const DbError&) {
                    // A failed connection is tried again until the deadline, and only then does
                    // the DbError reach the caller.
                    if (std::chrono::steady_clock::now() > deadline) {
                        throw;
                    }
                }
            } else if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("the data folder " + m_settings.dataDir.string() +
                                         " stayed in use by another brivento-dataserver command");
            }
            // Each pass begins with the lock again, so if the serve or the other command ends
            // meanwhile, this command starts the database itself.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    // For serve: own the embedded MariaDB (waiting a little for a command that holds it).
    void takeOwnership() {
        if (!m_lock) {
            return;
        }
        // Up to 300 tries, 200 ms apart, make about one minute. A serve that has published its
        // address ends the wait at once, as it will not let go of the folder soon.
        for (int i = 0; i < 300 && !m_lock->tryLock(); ++i) {
            if (auto running = runningServeAddress(m_settings.dataDir)) {
                throw std::runtime_error("another brivento-dataserver serve is running on " +
                                         m_settings.dataDir.string() + " (" + *running + ")");
            }
            // A command is using the database for a moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // The loop ends either with the lock taken or with its tries used up; only held() tells
        // which.
        if (!m_lock->held()) {
            throw std::runtime_error("another brivento-dataserver serve is running on " +
                                     m_settings.dataDir.string());
        }
        startEmbedded();
    }

    // The caller must already hold the data folder's lock, as two MariaDB processes must not work
    // on the same files. This is also where m_endpoint and m_account get their values in the
    // embedded case.
    void startEmbedded() {
        m_embedded = std::make_unique<EmbeddedMariaDb>(
            EmbeddedOptions{m_settings.dataDir, m_settings.unsafeFastStorage}, m_log);
        m_embedded->start();
        m_endpoint = m_embedded->endpoint();
        m_account = m_embedded->adminAccount();
    }

    // Null with an external database, and also when a command borrowed the database of a running
    // serve. After takeOwnership() only the first case is left, and runServe relies on that.
    EmbeddedMariaDb* embedded() { return m_embedded.get(); }
    const DbEndpoint& endpoint() const { return m_endpoint; }
    const DbAccount& account() const { return m_account; }
    const std::string& accountHost() const { return m_accountHost; }

    // Stops only a database this object started; for an external or borrowed one it does nothing.
    void stop() {
        if (m_embedded) {
            m_embedded->stop();
        }
    }

private:
    // A reference, so the settings must outlive this object.
    const Settings& m_settings;
    std::function<void(const std::string&)> m_log;
    // Declared before m_embedded, so it is destroyed after it: the folder is not released while
    // the embedded database object still exists.
    std::unique_ptr<DataDirLock> m_lock;
    std::unique_ptr<EmbeddedMariaDb> m_embedded;
    DbEndpoint m_endpoint;
    DbAccount m_account;
    std::string m_accountHost;
};

// A running serve's published address comes first, since it may listen elsewhere than these
// settings say. Without one, the address is what a serve with these settings would use.
std::string serverAddress(const Settings& s) {
    if (auto running = runningServeAddress(s.dataDir)) {
        return *running;
    }
    return "http://" + publicHost(s.listen) + ":" + std::to_string(s.port);
}

void printAccess(std::ostream& out, const Settings& s, int code, const std::string& key) {
    out << "code: " << code << '\n'
        << "key: " << key << '\n'
        << "url: " << serverAddress(s) << "/sql?key=" << key << '\n';
}

// Builds from the bottom up: database, control schema, shop migrations, gateway, port. No request
// can be served before the schemas are up to date. http.run() then blocks until the server is
// stopped, and the layers are taken down in reverse.
int runServe(const Settings& s, std::ostream& err) {
    auto log = makeLog(err);

    // Signals are taken by one thread (below); every other thread, and the children, never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Must run before the first thread or child process is started, as both inherit the mask.
    // sigwait below also needs these signals blocked.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    Database db(s, log);
    db.takeOwnership();
    {
        // This connection serves only the preparation and closes with the block; the directory
        // opens its own through the function given to it below.
        auto admin =
            db.embedded() == nullptr ? db.openExternal() : DbConnection::open(db.endpoint(), db.account());
        if (db.embedded() == nullptr) {
            // The admin may be let in (by an account of its own for this host) while the shops'
            // accounts are still refused.
            if (auto problem = anonymousAccountsProblem(db.endpoint(), db.account().user)) {
                log("warning: " + *problem);
            }
        }
        ShopAdmin shops(*admin, db.accountHost());
        shops.ensureControlSchema();
        shops.migrateAll(log);
    }
    EmbeddedMariaDb* embedded = db.embedded();
    if (embedded != nullptr) {
        embedded->supervise();
    }

    const DbEndpoint endpoint = db.endpoint();
    const DbAccount adminAccount = db.account();
    ShopDirectory directory([endpoint, adminAccount] { return DbConnection::open(endpoint, adminAccount); });
    // An external database always counts as up here; only the embedded one can be asked.
    const auto databaseUp = [embedded] { return embedded == nullptr || embedded->available(); };
    GatewayOptions gatewayOptions;
    gatewayOptions.idlePerShop = s.poolPerShop;
    gatewayOptions.idleTotal = s.poolTotal;
    gatewayOptions.statementTimeoutSeconds = s.statementTimeout;
    gatewayOptions.maxReplyBytes = s.maxReplyMib * 1024 * 1024;
    // The disk and the shops' files can be watched only where this server runs MariaDB itself.
    gatewayOptions.storage = std::make_shared<StorageGuard>(embedded != nullptr ? s.dataDir / "db" : fs::path(),
                                                            parseDiskReserve(s.diskReserve),
                                                            uint64_t{s.shopSizeLimitMib} * 1024 * 1024);
    if (embedded == nullptr) {
        log("external database: the disk reserve (--disk-reserve) and the shop size limit "
            "(--shop-size-limit-mb) are not applied, as they watch the embedded database's own files; "
            "watch that server's disk with its own monitoring");
    }
    ShopGateway gateway(endpoint, directory, databaseUp, gatewayOptions);
    TransactionOptions transactions;
    transactions.idleTimeout = std::chrono::seconds(s.txIdleSeconds);
    transactions.perShop = s.txPerShop;
    gateway.setTransactionOptions(transactions);
    HttpOptions httpOptions;
    httpOptions.threads = s.threads;
    httpOptions.shopWorkers = s.shopWorkers;
    httpOptions.requestTimeout = std::chrono::seconds(s.requestTimeout);
    httpOptions.debugLog = s.debugLog;
    HttpFrontend http(gateway, httpOptions, log);
    // The address and the port file carry the port bind() returned, not the one asked for, so both
    // are written after it.
    const int port = http.bind(s.listen, s.port);
    const std::string address = "http://" + publicHost(s.listen) + ":" + std::to_string(port);
    writeServeAddress(s.dataDir, address);
    if (!s.portFile.empty()) {
        // The stream is a temporary, closed at the end of this statement and so before the rename.
        // Whoever waits for the port file finds either no new file or a complete one.
        std::ofstream(s.portFile + ".tmp") << port << '\n';
        fs::rename(s.portFile + ".tmp", s.portFile);
    }
    log("brivento-dataserver listening on " + address +
        "/sql (data: " + (s.databaseUrl.empty() ? s.dataDir.string() : std::string("external database")) +
        (s.debugLog ? "; debug log: SQL texts are logged" : "") + ")");

    // Tells a real stop signal from the SIGTERM sent below just to wake the thread, and ends the
    // thread's stop() loop.
    std::atomic<bool> finished{false};
    std::thread signalThread([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        if (finished) {
            return;
        }
        log(std::string("stopping (") + strsignal(sig) + ")");
        // stop() may come before the server loop runs; repeat until it has ended.
        while (!finished) {
            http.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    http.run();
    // Set before the wake-up signal, so a server that ended by itself is not logged as stopped by
    // a signal.
    finished = true;
    // If no stop signal ever came, the thread is still in sigwait and join() would wait forever.
    // If it is already past sigwait, the signal stays blocked and does nothing.
    pthread_kill(signalThread.native_handle(), SIGTERM);
    signalThread.join();

    // The address goes first, so a command starting now waits for the lock instead of connecting
    // to a database about to stop. The lock itself is released when db is destroyed on return.
    removeServeAddress(s.dataDir);
    gateway.closeAll();
    db.stop();
    log("stopped");
    return 0;
}

int runMerchant(const Settings& s, std::ostream& out, std::ostream& err) {
    Database db(s, makeLog(err));
    auto admin = db.openForCommand();
    ShopAdmin shops(*admin, db.accountHost());
    shops.ensureControlSchema();
    if (s.subcommand == "create") {
        NewShop request;
        request.code = s.code;
        request.name = s.name;
        request.adminUser = s.adminUser;
        request.adminName = s.adminName;
        request.adminPassword = s.adminPassword;
        request.demoRows = s.demoRows;
        // The lines below print what create() returned, not the request, because the password may
        // have been generated on the way.
        const CreatedShop shop = shops.create(request);
        out << "Shop " << shop.code << " created.\n";
        printAccess(out, s, shop.code, shop.accessKey);
        out << "admin_user: " << shop.adminUser << '\n';
        out << "admin_password: " << shop.adminPassword << '\n';
        out << "Put the url line as the first line of connection.dat beside the desk program.\n"
            << "The key" << (shop.passwordGenerated ? " and the password are" : " is")
            << " shown only now (the server keeps only hashes).\n";
    } else if (s.subcommand == "list") {
        out << "code\tstate\tdemo\tcreated\tname\n";
        for (const auto& shop : shops.list()) {
            out << shop.code << '\t' << shop.state << '\t' << (shop.demo ? "yes" : "no") << '\t'
                << shop.createdAt << '\t' << shop.name << '\n';
        }
    } else if (s.subcommand == "compact") {
        // An unknown code only turns the measuring off; compact() below still receives the code
        // and has to deal with it.
        const auto shop = shops.find(s.code);
        // The embedded database's files can be measured; an external server's cannot from here.
        const bool local = s.databaseUrl.empty() && shop.has_value();
        const fs::path files = local ? s.dataDir / "db" / shop->schemaName : fs::path();
        const uint64_t before = local ? directoryBytes(files) : 0;
        const int tables = shops.compact(s.code);
        out << "Shop " << s.code << ": " << tables << " tables rebuilt";
        if (local) {
            const auto mib = [](uint64_t bytes) {
                // Adding half a MiB rounds to the nearest whole one: 1572864 bytes (1.5 MiB) print
                // as 2, and 500000 bytes as 0.
                return std::to_string((bytes + 512 * 1024) / (1024 * 1024));
            };
            out << "; its files took " << mib(before) << " MiB and now take " << mib(directoryBytes(files))
                << " MiB";
        }
        out << ".\n";
    } else {
        // Every subcommand other than create, list and compact ends up here, so the name must have
        // been checked before; a wrong one would replace the shop's key.
        const std::string key = shops.rotateKey(s.code);
        out << "Shop " << s.code << " has a new access key; the old one no longer works.\n";
        printAccess(out, s, s.code, key);
    }
    // Closes the connection while its database is still running.
    admin.reset();
    db.stop();
    return 0;
}

// Can be run again and again, but each run replaces the key and the password of an existing demo
// shop, so a desk set up with the earlier ones needs the new ones.
int runDemo(const Settings& s, std::ostream& out, std::ostream& err) {
    Database db(s, makeLog(err));
    auto admin = db.openForCommand();
    ShopAdmin shops(*admin, db.accountHost());
    shops.ensureControlSchema();
    int code = 0;
    std::string key;
    // Neither the key nor the password is kept in the clear, so every run hands out fresh ones.
    std::string password;
    if (auto existing = shops.demoShop()) {
        // Only the key's hash is kept, so an existing demo shop gets a fresh key to print.
        code = existing->code;
        key = shops.rotateKey(code);
        password = shops.resetAdminPassword(code);
        out << "Demo shop " << code << " (" << existing->name
            << ") already exists; it has a new access key and a new password.\n";
    } else {
        NewShop request;
        request.name = kDemoName;
        request.adminUser = kDemoUser;
        request.adminName = "Demonstração";
        request.demoRows = true;
        // merchant create can ask for demo rows too, but only this action marks the shop as the
        // demo shop. No password is requested; the one create() returns is printed.
        request.demoShop = true;
        const CreatedShop shop = shops.create(request);
        code = shop.code;
        key = shop.accessKey;
        password = shop.adminPassword;
        out << "Demo shop " << code << " (" << kDemoName << ") created.\n";
    }
    printAccess(out, s, code, key);
    out << "admin_user: " << kDemoUser << '\n' << "admin_password: " << password << '\n';
    out << "data_dir: " << s.dataDir.string() << '\n';
    admin.reset();
    db.stop();
    return 0;
}

} // namespace

// Returns 0 when the action is done and 2 for an unknown command, with the usage text on err
// instead of out. Failures inside an action leave as exceptions, which the caller must catch.
int runCommand(const Settings& s, std::ostream& out, std::ostream& err) {
    if (s.command == "help") {
        out << usageText();
        return 0;
    }
    if (s.command == "serve") {
        return runServe(s, err);
    }
    if (s.command == "merchant") {
        return runMerchant(s, out, err);
    }
    if (s.command == "demo") {
        return runDemo(s, out, err);
    }
    err << usageText();
    return 2;
}

} // namespace brivento::server
