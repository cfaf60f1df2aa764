#include "Settings.h"

#include "DataDir.h"
#include "FormDecoding.h"
#include "StorageGuard.h"

#include <charconv>
#include <type_traits>

namespace brivento::server {

namespace {

int parseInt(const std::string& text, const std::string& option, int min, int max) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < min || value > max) {
        throw UsageError(option + " needs a number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not '" + text + "'");
    }
    return value;
}

// The options that take a number, each with its environment variable and range.
struct NumberOption {
    const char* option;
    const char* env;
    int min;
    int max;
    std::function<void(Settings&, int)> set;
};

template <typename T>
NumberOption numberOption(const char* option, const char* env, T Settings::*field, int min, int max) {
    return {option, env, min, max, [field](Settings& s, int v) { s.*field = static_cast<T>(v); }};
}

const std::vector<NumberOption>& numberOptions() {
    static const std::vector<NumberOption> options = {
        numberOption("--threads", "BRIVENTO_THREADS", &Settings::threads, 1, 256),
        numberOption("--tx-idle-timeout", "BRIVENTO_TX_IDLE_TIMEOUT", &Settings::txIdleSeconds, 1, 3600),
        numberOption("--tx-per-shop", "BRIVENTO_TX_PER_SHOP", &Settings::txPerShop, 1, 1000),
        numberOption("--statement-timeout", "BRIVENTO_STATEMENT_TIMEOUT", &Settings::statementTimeout, 0, 86400),
        numberOption("--max-reply-mb", "BRIVENTO_MAX_REPLY_MB", &Settings::maxReplyMib, 1, 1024),
        numberOption("--request-timeout", "BRIVENTO_REQUEST_TIMEOUT", &Settings::requestTimeout, 1, 3600),
        numberOption("--shop-workers", "BRIVENTO_SHOP_WORKERS", &Settings::shopWorkers, 0, 256),
        numberOption("--pool-per-shop", "BRIVENTO_POOL_PER_SHOP", &Settings::poolPerShop, 0, 256),
        numberOption("--pool-total", "BRIVENTO_POOL_TOTAL", &Settings::poolTotal, 0, 100000),
        numberOption("--shop-size-limit-mb", "BRIVENTO_SHOP_SIZE_LIMIT_MB", &Settings::shopSizeLimitMib, 0,
                     100000000),
    };
    return options;
}

const NumberOption* findNumberOption(const std::string& option) {
    for (const auto& n : numberOptions()) {
        if (option == n.option) {
            return &n;
        }
    }
    return nullptr;
}

} // namespace

std::string usageText() {
    return R"(Usage: brivento-dataserver COMMAND [OPTIONS]

Commands:
  serve                       answer the desks' SQL requests (POST /sql?key=...)
  merchant create --name NAME [--code N] [--admin-user USER] [--admin-name NAME]
                  [--admin-password PASSWORD] [--demo]
                              create a shop; prints its connection line once
  merchant list               list the shops
  merchant rotate-key --code N
                              give a shop a new access key (the old one stops working)
  merchant compact --code N   rebuild a shop's tables so the space its deleted rows took
                              goes back to the disk
  demo                        create the demo shop (once) and print a connection line for it

Options (environment variable in brackets):
  --listen ADDRESS            address to listen on (127.0.0.1) [BRIVENTO_LISTEN]
  --port N                    port (8080; 0 picks a free one) [BRIVENTO_PORT]
  --port-file FILE            serve: write the port in use into FILE
  --data-dir DIR              data folder ($XDG_DATA_HOME/brivento or ~/.local/share/brivento)
                              [BRIVENTO_DATA_DIR]
  --database-url URL          use an existing server, mysql://user:password@host:port,
                              instead of the embedded MariaDB [BRIVENTO_DATABASE_URL]
  --debug-log                 also log each request's SQL text [BRIVENTO_DEBUG_LOG=1]
  --threads N                 workers running statements (8) [BRIVENTO_THREADS]
  --statement-timeout S       stop a statement after S seconds (10; 0: no limit)
                              [BRIVENTO_STATEMENT_TIMEOUT]
  --max-reply-mb N            refuse a result larger than N MiB (32) [BRIVENTO_MAX_REPLY_MB]
  --request-timeout S         drop a connection whose request head and body have not
                              arrived within S seconds (10) [BRIVENTO_REQUEST_TIMEOUT]
  --shop-workers N            statements of one shop running at once (half of --threads)
                              [BRIVENTO_SHOP_WORKERS]
  --pool-per-shop N           idle database connections kept per shop (4)
                              [BRIVENTO_POOL_PER_SHOP]
  --pool-total N              idle database connections kept for all shops together,
                              least recently used shops first out (400) [BRIVENTO_POOL_TOTAL]
  --disk-reserve SIZE         refuse writes but DELETE when the embedded database's disk
                              has less free space: 1G, 512M or 5% (the smaller of 1G and
                              5%); a write running below half of it is stopped
                              [BRIVENTO_DISK_RESERVE]
  --shop-size-limit-mb N      refuse a shop's writes but DELETE once its tables take N MiB
                              (2048; 0: no limit) [BRIVENTO_SHOP_SIZE_LIMIT_MB]
                              These two watch the embedded database's own files: with
                              --database-url they do nothing (watch that server's disk)
  --tx-idle-timeout SECONDS   serve: roll back a transaction left without a request
                              this long (30) [BRIVENTO_TX_IDLE_TIMEOUT]
  --tx-per-shop N             serve: open transactions allowed per shop (8)
                              [BRIVENTO_TX_PER_SHOP]
  --unsafe-fast-storage       embedded MariaDB does not wait for the disk: only for
                              throwaway data (tests, benchmarks)
)";
}

Settings parseSettings(const std::vector<std::string>& args,
                       const std::function<const char*(const char*)>& getEnv) {
    Settings s;
    if (const char* v = getEnv("BRIVENTO_LISTEN"); v != nullptr && *v != '\0') {
        s.listen = v;
    }
    if (const char* v = getEnv("BRIVENTO_PORT"); v != nullptr && *v != '\0') {
        s.port = parseInt(v, "BRIVENTO_PORT", 0, 65535);
    }
    if (const char* v = getEnv("BRIVENTO_DATA_DIR"); v != nullptr && *v != '\0') {
        s.dataDir = v;
    }
    if (const char* v = getEnv("BRIVENTO_DATABASE_URL"); v != nullptr && *v != '\0') {
        s.databaseUrl = v;
    }
    if (const char* v = getEnv("BRIVENTO_DEBUG_LOG"); v != nullptr && std::string(v) == "1") {
        s.debugLog = true;
    }
    for (const NumberOption& n : numberOptions()) {
        if (const char* v = getEnv(n.env); v != nullptr && *v != '\0') {
            n.set(s, parseInt(v, n.env, n.min, n.max));
        }
    }
    if (const char* v = getEnv("BRIVENTO_DISK_RESERVE"); v != nullptr && *v != '\0') {
        s.diskReserve = v;
    }

    size_t i = 0;
    auto value = [&](const std::string& option) -> std::string {
        if (i + 1 >= args.size()) {
            throw UsageError(option + " needs a value");
        }
        return args[++i];
    };
    std::vector<std::string> words;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--listen") {
            s.listen = value(a);
        } else if (a == "--port") {
            s.port = parseInt(value(a), a, 0, 65535);
        } else if (a == "--port-file") {
            s.portFile = value(a);
        } else if (a == "--data-dir") {
            s.dataDir = value(a);
        } else if (a == "--database-url") {
            s.databaseUrl = value(a);
        } else if (a == "--debug-log") {
            s.debugLog = true;
        } else if (a == "--unsafe-fast-storage") {
            s.unsafeFastStorage = true;
        } else if (const NumberOption* n = findNumberOption(a)) {
            n->set(s, parseInt(value(a), a, n->min, n->max));
        } else if (a == "--disk-reserve") {
            s.diskReserve = value(a);
        } else if (a == "--code") {
            s.code = parseInt(value(a), a, 1, 2147483647);
        } else if (a == "--name") {
            s.name = value(a);
        } else if (a == "--admin-user") {
            s.adminUser = value(a);
        } else if (a == "--admin-name") {
            s.adminName = value(a);
        } else if (a == "--admin-password") {
            s.adminPassword = value(a);
        } else if (a == "--demo") {
            s.demoRows = true;
        } else if (a == "-h" || a == "--help") {
            words = {"help"};
            break;
        } else if (!a.empty() && a[0] == '-') {
            throw UsageError("unknown option " + a);
        } else {
            words.push_back(a);
        }
    }
    if (words.empty()) {
        throw UsageError("no command given");
    }
    s.command = words[0];
    if (s.command == "merchant") {
        if (words.size() != 2 || (words[1] != "create" && words[1] != "list" && words[1] != "rotate-key" &&
                                  words[1] != "compact")) {
            throw UsageError("merchant needs one of: create, list, rotate-key, compact");
        }
        s.subcommand = words[1];
        if (s.subcommand == "create" && s.name.empty()) {
            throw UsageError("merchant create needs --name");
        }
        if ((s.subcommand == "rotate-key" || s.subcommand == "compact") && s.code == 0) {
            throw UsageError("merchant " + s.subcommand + " needs --code");
        }
    } else if (s.command == "serve" || s.command == "demo" || s.command == "help") {
        if (words.size() != 1) {
            throw UsageError("unexpected argument " + words[1]);
        }
    } else {
        throw UsageError("unknown command " + s.command);
    }
    if (s.dataDir.empty()) {
        s.dataDir = defaultDataDir();
    }
    s.dataDir = std::filesystem::absolute(s.dataDir).lexically_normal(); // MariaDB runs in its own folder
    if (!s.databaseUrl.empty()) {
        parseDatabaseUrl(s.databaseUrl); // refuse a malformed URL early
    }
    try {
        parseDiskReserve(s.diskReserve);
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
    return s;
}

ExternalDatabase parseDatabaseUrl(const std::string& url) {
    std::string rest;
    for (const char* scheme : {"mysql://", "mariadb://"}) {
        if (url.rfind(scheme, 0) == 0) {
            rest = url.substr(std::string(scheme).size());
        }
    }
    if (rest.empty()) {
        throw UsageError("the database URL must look like mysql://user:password@host:port");
    }
    const size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        rest.resize(slash);
    }
    const size_t at = rest.rfind('@');
    if (at == std::string::npos) {
        throw UsageError("the database URL needs a user: mysql://user:password@host:port");
    }
    const std::string credentials = rest.substr(0, at);
    std::string hostPort = rest.substr(at + 1);
    ExternalDatabase db;
    const size_t colon = credentials.find(':');
    const auto decoded = [](const std::string& text) {
        std::optional<std::string> d = percentDecode(text, false);
        if (!d) {
            throw UsageError("the database URL's user or password has a bad % escape (write % as %25)");
        }
        return *d;
    };
    db.account.user = decoded(credentials.substr(0, colon));
    if (colon != std::string::npos) {
        db.account.password = decoded(credentials.substr(colon + 1));
    }
    db.endpoint.port = 3306;
    if (!hostPort.empty() && hostPort[0] == '[') {
        const size_t close = hostPort.find(']');
        if (close == std::string::npos) {
            throw UsageError("bad host in the database URL");
        }
        db.endpoint.host = hostPort.substr(1, close - 1);
        hostPort = hostPort.substr(close + 1);
        if (!hostPort.empty() && hostPort[0] == ':') {
            db.endpoint.port =
                static_cast<unsigned>(parseInt(hostPort.substr(1), "the database URL's port", 1, 65535));
        }
    } else {
        const size_t pc = hostPort.rfind(':');
        db.endpoint.host = hostPort.substr(0, pc);
        if (pc != std::string::npos) {
            db.endpoint.port =
                static_cast<unsigned>(parseInt(hostPort.substr(pc + 1), "the database URL's port", 1, 65535));
        }
    }
    if (db.account.user.empty() || db.endpoint.host.empty()) {
        throw UsageError("the database URL must look like mysql://user:password@host:port");
    }
    return db;
}

} // namespace brivento::server
