#pragma once
// Shops (tenants): the control schema `brivento`, creating a shop's schema, account and built-in
// rows, listing shops, new access keys, and the schema migration at start.
//
// Each shop has the schema shop_<code> and the account brv_<code>, which may only SELECT,
// INSERT, UPDATE and DELETE in that schema and EXECUTE its stock procedure. The account's
// password is derived from the shop's access key (see shopDbPassword), so nothing but the key
// opens it; the control table keeps only the key's SHA-256.

#include "MariaDb.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brivento::server {

inline constexpr std::string_view kControlSchema = "brivento";

struct ShopRecord {
    int code = 0;
    std::string name;
    std::string schemaName;
    std::string dbUser;
    std::string dbHost;
    std::string keyHash;
    bool demo = false;
    std::string state;
    std::string createdAt;
};

struct NewShop {
    int code = 0; // 0: the next free code
    std::string name;
    std::string adminUser = "admin";
    std::string adminName = "Administrador";
    std::string adminPassword; // empty: a random one is generated
    bool demoRows = false;     // also load the demo catalogue, customers and orders
    bool demoShop = false;     // this is the demo shop
};

struct CreatedShop {
    int code = 0;
    std::string accessKey;
    std::string adminUser;
    std::string adminPassword;
    bool passwordGenerated = false;
};

std::string shopSchemaName(int code);
std::string shopDbUser(int code);

// When the database server at endpoint lets in an anonymous account from this host (a fresh
// MariaDB install has ''@'localhost' and ''@'<host name>'), the explanation to give: MariaDB
// matches those before 'user'@'%' and every shop account 'brv_<code>'@'%', so their passwords are
// refused. Names the accounts and the statement that removes them. nullopt when there is none.
std::optional<std::string> anonymousAccountsProblem(const DbEndpoint& endpoint, const std::string& user);

class ShopAdmin {
public:
    // admin: a connection with the rights to create schemas, accounts and routines.
    // accountHost: host part of the shop accounts ("localhost" for the embedded server,
    // "%" for an external one).
    ShopAdmin(DbConnection& admin, std::string accountHost);

    // Creates the control schema or brings it up to date.
    void ensureControlSchema();
    // Runs schema.sql and procedures.sql again in every shop (they are idempotent) and renews
    // the stock procedure's EXECUTE right. Failures are reported through log and skipped.
    void migrateAll(const std::function<void(const std::string&)>& log);

    CreatedShop create(const NewShop& shop);
    std::vector<ShopRecord> list();
    std::optional<ShopRecord> find(int code);
    std::optional<ShopRecord> demoShop();
    // Gives the shop a new access key; the old one stops working (its open sessions are closed).
    std::string rotateKey(int code);
    // Rebuilds every table of the shop (ALTER TABLE ... FORCE, online: the shop keeps working), so
    // the space its deleted rows took goes back to the disk. Returns the number of tables rebuilt.
    int compact(int code);
    // Gives the shop's operator 1 (its first administrator) a new random password and returns it.
    std::string resetAdminPassword(int code);

private:
    void runFile(std::string_view fileName, const std::map<std::string, std::string>& values = {});
    void grantProcedure(const ShopRecord& shop);
    std::string account(const std::string& user, const std::string& host) const;
    void closeSessionsOf(const std::string& user);

    DbConnection& m_admin;
    std::string m_accountHost;
};

} // namespace brivento::server
