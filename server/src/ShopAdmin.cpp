#include "ShopAdmin.h"

#include "EmbeddedSql.h"
#include "Secrets.h"
#include "SqlScript.h"
#include "StatementPolicy.h"

#include <mysqld_error.h>

#include <stdexcept>

namespace brivento::server {

namespace {

std::string control(std::string_view table) {
    return "`" + std::string(kControlSchema) + "`." + std::string(table);
}

ShopRecord recordFromRow(const std::vector<std::optional<std::string>>& r) {
    ShopRecord s;
    s.code = std::stoi(r.at(0).value_or("0"));
    s.name = r.at(1).value_or("");
    s.schemaName = r.at(2).value_or("");
    s.dbUser = r.at(3).value_or("");
    s.dbHost = r.at(4).value_or("");
    s.keyHash = r.at(5).value_or("");
    s.demo = r.at(6).value_or("0") != "0";
    s.state = r.at(7).value_or("");
    s.createdAt = r.at(8).value_or("");
    return s;
}

const std::string kShopColumns =
    "code, name, schema_name, db_user, db_host, key_hash, is_demo, state, created_at";

bool hasProcedure() {
    return !embeddedSqlFile("procedures.sql").empty();
}

} // namespace

std::optional<std::string> anonymousAccountsProblem(const DbEndpoint& endpoint, const std::string& user) {
    std::string matched;
    std::string host;
    try {
        // A name no account has, and no password: only an anonymous account lets it in.
        auto probe = DbConnection::open(endpoint, DbAccount{"brivento-no-such-user", ""});
        const auto rows = probe->rows("SELECT CURRENT_USER(), @@hostname");
        matched = rows.at(0).at(0).value_or("@localhost");
        host = rows.at(0).at(1).value_or("");
    } catch (const DbError&) {
        return std::nullopt;
    }
    // CURRENT_USER() of an anonymous account is "@host".
    const std::string matchedHost = matched.substr(matched.find('@') + 1);
    std::string accounts = "''@" + sqlQuoted(matchedHost);
    if (!host.empty() && host != matchedHost) {
        accounts += ", ''@" + sqlQuoted(host);
    }
    return "the database server has anonymous accounts (" + accounts +
           ", as a fresh MariaDB install makes them) that MariaDB matches before " + sqlQuoted(user) +
           "@'%' and every shop account 'brv_<code>'@'%' for connections from this host, so their passwords "
           "are "
           "refused; remove them as the database's root with: DROP USER IF EXISTS " +
           accounts + ";";
}

std::string shopSchemaName(int code) {
    return "shop_" + std::to_string(code);
}

std::string shopDbUser(int code) {
    return "brv_" + std::to_string(code);
}

ShopAdmin::ShopAdmin(DbConnection& admin, std::string accountHost)
    : m_admin(admin), m_accountHost(std::move(accountHost)) {}

std::string ShopAdmin::account(const std::string& user, const std::string& host) const {
    return sqlQuoted(user) + "@" + sqlQuoted(host);
}

void ShopAdmin::runFile(std::string_view fileName, const std::map<std::string, std::string>& values) {
    const std::string_view text = embeddedSqlFile(fileName);
    for (const auto& statement : splitSqlScript(text)) {
        const std::string sql = values.empty() ? statement : fillPlaceholders(statement, values);
        try {
            m_admin.exec(sql);
        } catch (const DbError& e) {
            throw DbError(e.code(), std::string(fileName) + ": " + e.what() + " in: " + sql.substr(0, 200));
        }
    }
}

void ShopAdmin::ensureControlSchema() {
    m_admin.exec("CREATE DATABASE IF NOT EXISTS `" + std::string(kControlSchema) +
                 "` CHARACTER SET utf8mb4 COLLATE " + std::string(kCollation));
    m_admin.selectDatabase(std::string(kControlSchema));
    runFile("control.sql");
}

void ShopAdmin::grantProcedure(const ShopRecord& shop) {
    if (!hasProcedure()) {
        return;
    }
    m_admin.exec("GRANT EXECUTE ON PROCEDURE `" + shop.schemaName + "`.`" + std::string(kStockProcedure) +
                 "` TO " + account(shop.dbUser, shop.dbHost));
}

void ShopAdmin::migrateAll(const std::function<void(const std::string&)>& log) {
    for (const auto& shop : list()) {
        if (shop.state != "ready") {
            continue;
        }
        try {
            m_admin.selectDatabase(shop.schemaName);
            runFile("schema.sql");
            runFile("procedures.sql");
            grantProcedure(shop);
        } catch (const std::exception& e) {
            log("shop " + std::to_string(shop.code) + ": schema update failed: " + e.what());
        }
    }
    m_admin.selectDatabase(std::string(kControlSchema));
}

std::vector<ShopRecord> ShopAdmin::list() {
    std::vector<ShopRecord> out;
    for (const auto& r :
         m_admin.rows("SELECT " + kShopColumns + " FROM " + control("shops") + " ORDER BY code")) {
        out.push_back(recordFromRow(r));
    }
    return out;
}

std::optional<ShopRecord> ShopAdmin::find(int code) {
    const auto rows = m_admin.rows("SELECT " + kShopColumns + " FROM " + control("shops") +
                                   " WHERE code = " + std::to_string(code));
    if (rows.empty()) {
        return std::nullopt;
    }
    return recordFromRow(rows.front());
}

std::optional<ShopRecord> ShopAdmin::demoShop() {
    const auto rows = m_admin.rows("SELECT " + kShopColumns + " FROM " + control("shops") +
                                   " WHERE is_demo = 1 AND state = 'ready' ORDER BY code LIMIT 1");
    if (rows.empty()) {
        return std::nullopt;
    }
    return recordFromRow(rows.front());
}

CreatedShop ShopAdmin::create(const NewShop& request) {
    if (request.name.empty() || request.name.size() > 200) {
        throw std::invalid_argument("the shop name must have 1 to 200 characters");
    }
    if (request.adminUser.empty() || request.adminUser.size() > 100) {
        throw std::invalid_argument("the administrator's user name must have 1 to 100 characters");
    }
    if (request.code < 0) {
        throw std::invalid_argument("the merchant code must be a positive number");
    }

    CreatedShop created;
    created.accessKey = newAccessKey();
    created.adminUser = request.adminUser;
    created.adminPassword = request.adminPassword;
    if (created.adminPassword.empty()) {
        created.adminPassword = newPassword();
        created.passwordGenerated = true;
    }

    // Claim the code with the control row first: parallel creations never get the same code.
    ShopRecord shop;
    for (int attempt = 0;; ++attempt) {
        int code = request.code;
        if (code == 0) {
            const auto rows = m_admin.rows("SELECT COALESCE(MAX(code), 0) + 1 FROM " + control("shops"));
            code = std::stoi(rows.at(0).at(0).value_or("1"));
        }
        shop.code = code;
        shop.name = request.name;
        shop.schemaName = shopSchemaName(code);
        shop.dbUser = shopDbUser(code);
        shop.dbHost = m_accountHost;
        shop.keyHash = sha256Hex(created.accessKey);
        try {
            m_admin.exec("INSERT INTO " + control("shops") +
                         " (code, name, schema_name, db_user, db_host, key_hash, is_demo, state) VALUES (" +
                         std::to_string(code) + ", " + sqlQuoted(shop.name) + ", " +
                         sqlQuoted(shop.schemaName) + ", " + sqlQuoted(shop.dbUser) + ", " +
                         sqlQuoted(shop.dbHost) + ", " + sqlQuoted(shop.keyHash) + ", " +
                         (request.demoShop ? "1" : "0") + ", 'creating')");
            break;
        } catch (const DbError& e) {
            if (e.code() != ER_DUP_ENTRY || request.code != 0 || attempt > 50) {
                if (e.code() == ER_DUP_ENTRY && request.code != 0) {
                    throw std::invalid_argument("merchant code " + std::to_string(request.code) +
                                                " is already taken");
                }
                throw;
            }
        }
    }
    created.code = shop.code;

    bool schemaCreated = false;
    try {
        m_admin.exec("CREATE DATABASE `" + shop.schemaName + "` CHARACTER SET utf8mb4 COLLATE " +
                     std::string(kCollation));
        schemaCreated = true;
        m_admin.selectDatabase(shop.schemaName);
        runFile("schema.sql");
        runFile("procedures.sql");
        const std::string id = std::to_string(shop.code);
        runFile("provision.sql",
                {{"merchant_id", id},
                 {"merchant_name", sqlQuoted(request.name)},
                 {"admin_name", sqlQuoted(request.adminName)},
                 {"admin_user", sqlQuoted(request.adminUser)},
                 {"admin_password_md5", sqlQuoted(operatorPasswordMd5(created.adminPassword))}});
        if (request.demoRows) {
            runFile("demo.sql", {{"merchant_id", id}});
        }
        const std::string who = account(shop.dbUser, shop.dbHost);
        m_admin.exec("DROP USER IF EXISTS " + who);
        m_admin.exec("CREATE USER " + who + " IDENTIFIED BY " + sqlQuoted(shopDbPassword(created.accessKey)));
        // Escaped '_': a schema name in GRANT is a pattern.
        m_admin.exec("GRANT SELECT, INSERT, UPDATE, DELETE ON `shop\\_" + id + "`.* TO " + who);
        grantProcedure(shop);
        m_admin.selectDatabase(std::string(kControlSchema));
        m_admin.exec("UPDATE " + control("shops") + " SET state = 'ready' WHERE code = " + id);
    } catch (...) {
        // Leave nothing half-made behind.
        try {
            if (schemaCreated) {
                m_admin.exec("DROP DATABASE IF EXISTS `" + shop.schemaName + "`");
                m_admin.exec("DROP USER IF EXISTS " + account(shop.dbUser, shop.dbHost));
            }
            m_admin.exec("DELETE FROM " + control("shops") + " WHERE code = " + std::to_string(shop.code));
            m_admin.selectDatabase(std::string(kControlSchema));
        } catch (const std::exception&) {
        }
        throw;
    }
    return created;
}

void ShopAdmin::closeSessionsOf(const std::string& user) {
    const auto rows =
        m_admin.rows("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = " + sqlQuoted(user));
    for (const auto& r : rows) {
        try {
            m_admin.exec("KILL CONNECTION " + r.at(0).value_or("0"));
        } catch (const DbError&) {
            // Already gone.
        }
    }
}

std::string ShopAdmin::rotateKey(int code) {
    const auto shop = find(code);
    if (!shop || shop->state != "ready") {
        throw std::invalid_argument("there is no shop with merchant code " + std::to_string(code));
    }
    const std::string key = newAccessKey();
    m_admin.exec("ALTER USER " + account(shop->dbUser, shop->dbHost) + " IDENTIFIED BY " +
                 sqlQuoted(shopDbPassword(key)));
    m_admin.exec("UPDATE " + control("shops") + " SET key_hash = " + sqlQuoted(sha256Hex(key)) +
                 ", key_rotated_at = NOW() WHERE code = " + std::to_string(code));
    closeSessionsOf(shop->dbUser);
    return key;
}

int ShopAdmin::compact(int code) {
    const auto shop = find(code);
    if (!shop || shop->state != "ready") {
        throw std::invalid_argument("there is no shop with merchant code " + std::to_string(code));
    }
    const auto tables =
        m_admin.rows("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = " +
                     sqlQuoted(shop->schemaName) + " AND TABLE_TYPE = 'BASE TABLE' ORDER BY 1");
    for (const auto& t : tables) {
        std::string name;
        for (const char c : t.at(0).value_or("")) {
            name += c == '`' ? "``" : std::string(1, c);
        }
        m_admin.exec("ALTER TABLE `" + shop->schemaName + "`.`" + name + "` FORCE");
    }
    return static_cast<int>(tables.size());
}

std::string ShopAdmin::resetAdminPassword(int code) {
    const auto shop = find(code);
    if (!shop || shop->state != "ready") {
        throw std::invalid_argument("there is no shop with merchant code " + std::to_string(code));
    }
    const std::string password = newPassword();
    m_admin.exec("UPDATE `" + shop->schemaName + "`.mt_operator SET password = " +
                 sqlQuoted(operatorPasswordMd5(password)) + " WHERE id = 1");
    return password;
}

} // namespace brivento::server
