#pragma once
// Command line and environment of brivento-dataserver.

#include "MariaDb.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brivento::server {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Settings {
    std::string command;    // serve, merchant, demo, help
    std::string subcommand; // merchant: create, list, rotate-key, compact

    std::string listen = "127.0.0.1";
    int port = 8080;
    std::string portFile; // serve: where to write the port actually bound (useful with --port 0)
    std::filesystem::path dataDir;
    std::string databaseUrl; // empty: the embedded MariaDB
    bool debugLog = false;
    bool unsafeFastStorage = false;
    size_t threads = 8;              // workers running statements
    unsigned statementTimeout = 10;  // seconds; 0: no limit
    size_t maxReplyMib = 32;         // a larger result is refused
    unsigned requestTimeout = 10;    // seconds for a request's head and body to arrive
    size_t shopWorkers = 0;          // statements of one shop at once; 0: half of the workers
    size_t poolPerShop = 4;          // idle database connections kept per shop
    size_t poolTotal = 400;          // idle database connections kept for all shops together
    std::string diskReserve;         // free space kept: 1G, 512M, 5%; empty: min(1 GiB, 5 %)
    size_t shopSizeLimitMib = 2048;  // a shop's tables may grow to this; 0: no limit
    int txIdleSeconds = 30;          // an open transaction without a request for this long is rolled back
    size_t txPerShop = 8;            // open transactions per shop

    // merchant create / rotate-key / compact
    int code = 0;
    std::string name;
    std::string adminUser = "admin";
    std::string adminName = "Administrador";
    std::string adminPassword;
    bool demoRows = false;
};

// Reads the arguments (without the program name). Environment variables give defaults:
// BRIVENTO_LISTEN, BRIVENTO_PORT, BRIVENTO_DATA_DIR, BRIVENTO_DATABASE_URL, BRIVENTO_DEBUG_LOG=1,
// BRIVENTO_THREADS, BRIVENTO_STATEMENT_TIMEOUT, BRIVENTO_MAX_REPLY_MB, BRIVENTO_REQUEST_TIMEOUT,
// BRIVENTO_SHOP_WORKERS, BRIVENTO_POOL_PER_SHOP, BRIVENTO_POOL_TOTAL, BRIVENTO_DISK_RESERVE,
// BRIVENTO_SHOP_SIZE_LIMIT_MB.
// Throws UsageError.
Settings parseSettings(const std::vector<std::string>& args,
                       const std::function<const char*(const char*)>& getEnv);

std::string usageText();

// mysql://user:password@host:port (also mariadb://); user and password may be %-encoded.
struct ExternalDatabase {
    DbEndpoint endpoint;
    DbAccount account;
};
ExternalDatabase parseDatabaseUrl(const std::string& url);

} // namespace brivento::server
