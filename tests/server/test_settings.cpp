#include "Settings.h"
#include "StorageGuard.h"

#include <gtest/gtest.h>

#include <map>

using namespace brivento::server;

namespace {

Settings parse(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
    return parseSettings(args, [&env](const char* name) -> const char* {
        const auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

TEST(Settings, ServeDefaults) {
    const Settings s = parse({"serve"}, {{"HOME", "/home/x"}});
    EXPECT_EQ(s.command, "serve");
    EXPECT_EQ(s.listen, "127.0.0.1");
    EXPECT_EQ(s.port, 8080);
    EXPECT_TRUE(s.databaseUrl.empty());
    EXPECT_FALSE(s.debugLog);
    EXPECT_FALSE(s.dataDir.empty());
}

TEST(Settings, OptionsWinOverEnvironment) {
    const Settings s = parse({"serve", "--port", "9000", "--data-dir", "/d", "--debug-log"},
                             {{"BRIVENTO_PORT", "7000"}, {"BRIVENTO_LISTEN", "0.0.0.0"}});
    EXPECT_EQ(s.port, 9000);
    EXPECT_EQ(s.listen, "0.0.0.0");
    EXPECT_EQ(s.dataDir, "/d");
    EXPECT_TRUE(s.debugLog);
}

TEST(Settings, TransactionLimits) {
    const Settings d = parse({"serve", "--data-dir", "/d"});
    EXPECT_EQ(d.txIdleSeconds, 30);
    EXPECT_EQ(d.txPerShop, 8u);
    const Settings s = parse({"serve", "--tx-idle-timeout", "1", "--tx-per-shop", "2", "--data-dir", "/d"});
    EXPECT_EQ(s.txIdleSeconds, 1);
    EXPECT_EQ(s.txPerShop, 2u);
}

TEST(Settings, MerchantCommands) {
    const Settings c = parse({"merchant", "create", "--name", "Bar do Zé", "--code", "12", "--admin-user",
                              "ana", "--data-dir", "/d"});
    EXPECT_EQ(c.subcommand, "create");
    EXPECT_EQ(c.name, "Bar do Zé");
    EXPECT_EQ(c.code, 12);
    EXPECT_EQ(c.adminUser, "ana");
    EXPECT_EQ(parse({"merchant", "rotate-key", "--code", "3", "--data-dir", "/d"}).code, 3);
    EXPECT_EQ(parse({"merchant", "list", "--data-dir", "/d"}).subcommand, "list");
}

// The limits that keep one shop from stopping the others: defaults, options and environment.
TEST(Settings, LoadLimits) {
    const Settings d = parse({"serve", "--data-dir", "/d"});
    EXPECT_EQ(d.statementTimeout, 10u);
    EXPECT_EQ(d.maxReplyMib, 32u);
    EXPECT_EQ(d.requestTimeout, 10u);
    EXPECT_EQ(d.shopSizeLimitMib, 2048u);
    EXPECT_TRUE(d.diskReserve.empty());
    const Settings s = parse({"serve", "--data-dir", "/d", "--statement-timeout", "3", "--max-reply-mb", "8",
                              "--shop-workers", "2", "--disk-reserve", "5%", "--pool-total", "600"},
                             {{"BRIVENTO_STATEMENT_TIMEOUT", "30"}, {"BRIVENTO_REQUEST_TIMEOUT", "4"},
                              {"BRIVENTO_SHOP_SIZE_LIMIT_MB", "500"}, {"BRIVENTO_THREADS", "16"}});
    EXPECT_EQ(s.statementTimeout, 3u);
    EXPECT_EQ(s.requestTimeout, 4u);
    EXPECT_EQ(s.maxReplyMib, 8u);
    EXPECT_EQ(s.shopWorkers, 2u);
    EXPECT_EQ(s.shopSizeLimitMib, 500u);
    EXPECT_EQ(s.threads, 16u);
    EXPECT_EQ(s.poolTotal, 600u);
    EXPECT_EQ(s.diskReserve, "5%");
}

struct ReserveCase {
    const char* name;
    const char* text;
    uint64_t fileSystemBytes;
    uint64_t reserveBytes;
};

class DiskReserves : public testing::TestWithParam<ReserveCase> {};

TEST_P(DiskReserves, GiveTheBytesKeptFree) {
    EXPECT_EQ(parseDiskReserve(GetParam().text).bytesFor(GetParam().fileSystemBytes), GetParam().reserveBytes);
}

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

INSTANTIATE_TEST_SUITE_P(
    Storage, DiskReserves,
    testing::Values(ReserveCase{"default_large_disk_keeps_1_gib", "", 250 * kGiB, kGiB},
                    ReserveCase{"default_small_disk_keeps_5_percent", "", 10 * kGiB, kGiB / 2},
                    ReserveCase{"percent", "10%", 100 * kGiB, 10 * kGiB},
                    ReserveCase{"gibibytes", "2G", 100 * kGiB, 2 * kGiB},
                    ReserveCase{"mebibytes", "512M", 100 * kGiB, kGiB / 2},
                    ReserveCase{"plain_bytes", "4096", kGiB, 4096}),
    [](const testing::TestParamInfo<ReserveCase>& info) { return std::string(info.param.name); });

struct BadArgs {
    const char* name;
    std::vector<std::string> args;
};

class BadSettingsTest : public testing::TestWithParam<BadArgs> {};

TEST_P(BadSettingsTest, Refused) {
    EXPECT_THROW(parse(GetParam().args), UsageError);
}

INSTANTIATE_TEST_SUITE_P(
    Args, BadSettingsTest,
    testing::Values(BadArgs{"nothing", {}}, BadArgs{"unknown_command", {"run", "--data-dir", "/d"}},
                    BadArgs{"unknown_option", {"serve", "--colour", "--data-dir", "/d"}},
                    BadArgs{"port_not_number", {"serve", "--port", "80a", "--data-dir", "/d"}},
                    BadArgs{"port_too_big", {"serve", "--port", "70000", "--data-dir", "/d"}},
                    BadArgs{"missing_value", {"serve", "--port"}},
                    BadArgs{"tx_idle_zero", {"serve", "--tx-idle-timeout", "0", "--data-dir", "/d"}},
                    BadArgs{"tx_per_shop_zero", {"serve", "--tx-per-shop", "0", "--data-dir", "/d"}},
                    BadArgs{"create_without_name", {"merchant", "create", "--data-dir", "/d"}},
                    BadArgs{"rotate_without_code", {"merchant", "rotate-key", "--data-dir", "/d"}},
                    BadArgs{"merchant_without_action", {"merchant", "--data-dir", "/d"}},
                    BadArgs{"bad_database_url", {"serve", "--database-url", "http://x", "--data-dir", "/d"}},
                    BadArgs{"disk_reserve_unit", {"serve", "--disk-reserve", "5T", "--data-dir", "/d"}},
                    BadArgs{"disk_reserve_over_100_percent", {"serve", "--disk-reserve", "120%", "--data-dir", "/d"}},
                    BadArgs{"statement_timeout_negative", {"serve", "--statement-timeout", "-1", "--data-dir", "/d"}}),
    [](const testing::TestParamInfo<BadArgs>& info) { return std::string(info.param.name); });

TEST(DatabaseUrl, Parses) {
    const ExternalDatabase a = parseDatabaseUrl("mysql://brivento:p%40ss%3Aw@db.example:3307");
    EXPECT_EQ(a.account.user, "brivento");
    EXPECT_EQ(a.account.password, "p@ss:w");
    EXPECT_EQ(a.endpoint.host, "db.example");
    EXPECT_EQ(a.endpoint.port, 3307u);
    const ExternalDatabase b = parseDatabaseUrl("mariadb://root@10.0.0.5");
    EXPECT_EQ(b.account.password, "");
    EXPECT_EQ(b.endpoint.port, 3306u);
    const ExternalDatabase c = parseDatabaseUrl("mysql://u:p@[::1]:3308/");
    EXPECT_EQ(c.endpoint.host, "::1");
    EXPECT_EQ(c.endpoint.port, 3308u);
    EXPECT_THROW(parseDatabaseUrl("mysql://host:3306"), UsageError);
    // A '+' in a password is a plus; a malformed escape is refused, never passed on half-decoded.
    EXPECT_EQ(parseDatabaseUrl("mysql://u:a+b%2Bc@h").account.password, "a+b+c");
    EXPECT_THROW(parseDatabaseUrl("mysql://u:100%@h"), UsageError);
    EXPECT_THROW(parseDatabaseUrl("mysql://u%zz:p@h"), UsageError);
}

} // namespace
