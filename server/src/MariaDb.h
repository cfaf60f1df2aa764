#pragma once
// Connections to MariaDB (or a MySQL-compatible server) through Connector/C, and running one
// shop statement into the HTTP reply.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <mysql.h>

namespace brivento::server {

// The session settings of every connection. NO_BACKSLASH_ESCAPES makes doubled single quotes a
// complete escape; ONLY_FULL_GROUP_BY is left out on purpose (the desk's GROUP BY texts need it).
inline constexpr std::string_view kSessionSqlMode =
    "NO_BACKSLASH_ESCAPES,STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION";
inline constexpr std::string_view kCollation = "utf8mb4_unicode_ci";

// Where the database is: the embedded server's unix socket or a host and port.
struct DbEndpoint {
    std::string socket; // used when not empty
    std::string host = "localhost";
    unsigned port = 0;
};

// Account credentials for the admin connection.
struct DbAccount {
    std::string user;
    std::string password;
};

class DbError : public std::runtime_error {
public:
    DbError(unsigned code, const std::string& message);
    unsigned code() const { return m_code; }
    // True when the database cannot be reached (as opposed to a failing statement).
    bool unavailable() const;

private:
    unsigned m_code;
};

bool isUnavailableError(unsigned code);

class DbConnection {
public:
    // Opens a connection (utf8mb4, the session sql_mode above, no LOCAL INFILE, results of CALL
    // allowed, never several statements per query). statementTimeoutSeconds > 0 stops every
    // statement of the session after that long (MariaDB's max_statement_time). Throws DbError.
    static std::unique_ptr<DbConnection> open(const DbEndpoint& endpoint, const DbAccount& account,
                                              const std::string& database = {},
                                              unsigned statementTimeoutSeconds = 0);
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    MYSQL* handle() { return m_mysql; }
    // The server's id of this session (for KILL QUERY).
    unsigned long threadId() { return mysql_thread_id(m_mysql); }

    // Clears what a statement may have left in the session (user variables, locks, temporary
    // tables) and sets the session settings again. Throws DbError.
    void reset();

    // Runs a statement and discards whatever it returns. Throws DbError.
    void exec(std::string_view sql);
    // Runs a query and returns its rows (NULL as nullopt). Throws DbError.
    std::vector<std::vector<std::optional<std::string>>> rows(std::string_view sql);
    void selectDatabase(const std::string& database);

    // False when the server has closed this connection while it was idle (checked without a
    // round trip).
    bool idleAndAlive();

private:
    DbConnection(MYSQL* mysql, std::string sessionSql) : m_mysql(mysql), m_sessionSql(std::move(sessionSql)) {}
    [[noreturn]] void fail();
    void drainResults();
    MYSQL* m_mysql;
    std::string m_sessionSql; // the settings every session starts with
};

// The answer to one shop statement.
struct StatementReply {
    int status = 200;
    std::string body;
    bool connectionLost = false; // the connection must not be used again
};

// Bounds of one statement's reply.
struct ReplyLimits {
    size_t maxReplyBytes = 32u * 1024 * 1024; // a larger result is refused
    unsigned statementTimeoutSeconds = 10;    // for the message of a statement stopped by it
};

// Runs one statement (already checked by the statement policy) and writes the reply: rows,
// "nothing", the write result, or an error (400 for a failing statement or a result over the
// cap, 504 for a statement stopped by the time limit or killed, 503 when the database went
// away). Rows are streamed from the server, never held whole beside the reply.
StatementReply runStatement(DbConnection& connection, std::string_view sql, const ReplyLimits& limits = {});

} // namespace brivento::server
