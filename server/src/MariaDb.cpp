#include "MariaDb.h"

#include "Replies.h"

#include <mutex>
#include <optional>

#include <poll.h>
#include <sys/socket.h>

#include <errmsg.h>
#include <mysqld_error.h>

namespace brivento::server {

namespace {

std::once_flag g_libraryInit;

} // namespace

DbError::DbError(unsigned code, const std::string& message) : std::runtime_error(message), m_code(code) {}

bool DbError::unavailable() const {
    return isUnavailableError(m_code);
}

bool isUnavailableError(unsigned code) {
    switch (code) {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_UNKNOWN_HOST:
    case CR_SERVER_LOST_EXTENDED:
    case ER_CON_COUNT_ERROR:
    case ER_SERVER_SHUTDOWN:
    case ER_CONNECTION_KILLED:
    case ER_TOO_MANY_USER_CONNECTIONS:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<DbConnection> DbConnection::open(const DbEndpoint& endpoint, const DbAccount& account,
                                                 const std::string& database, unsigned statementTimeoutSeconds) {
    std::call_once(g_libraryInit, [] { mysql_library_init(0, nullptr, nullptr); });
    MYSQL* m = mysql_init(nullptr);
    if (m == nullptr) {
        throw DbError(CR_OUT_OF_MEMORY, "out of memory");
    }
    std::string init = "SET SESSION sql_mode='" + std::string(kSessionSqlMode) +
                       "', SESSION collation_connection='" + std::string(kCollation) + "'";
    if (statementTimeoutSeconds > 0) {
        init += ", SESSION max_statement_time=" + std::to_string(statementTimeoutSeconds);
    }
    const unsigned timeout = 5;
    // A statement ends by its time limit; the socket time-out only catches a server that hangs.
    const unsigned readTimeout = statementTimeoutSeconds > 0 ? statementTimeoutSeconds + 30 : 120;
    const unsigned noLocalInfile = 0;
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(m, MYSQL_INIT_COMMAND, init.c_str());
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &readTimeout);
    mysql_options(m, MYSQL_OPT_LOCAL_INFILE, &noLocalInfile);
    const bool viaSocket = !endpoint.socket.empty();
    if (mysql_real_connect(m, viaSocket ? "localhost" : endpoint.host.c_str(), account.user.c_str(),
                           account.password.c_str(), database.empty() ? nullptr : database.c_str(),
                           viaSocket ? 0 : endpoint.port, viaSocket ? endpoint.socket.c_str() : nullptr,
                           CLIENT_MULTI_RESULTS) == nullptr) {
        DbError error(mysql_errno(m), mysql_error(m));
        mysql_close(m);
        if (error.code() == ER_UNKNOWN_SYSTEM_VARIABLE && statementTimeoutSeconds > 0) {
            // MySQL: no max_statement_time; the read time-out still ends a statement that hangs.
            return open(endpoint, account, database, 0);
        }
        throw error;
    }
    return std::unique_ptr<DbConnection>(new DbConnection(m, std::move(init)));
}

void DbConnection::reset() {
    if (mysql_reset_connection(m_mysql) != 0) {
        fail();
    }
    exec(m_sessionSql);
}

DbConnection::~DbConnection() {
    mysql_close(m_mysql);
}

void DbConnection::fail() {
    throw DbError(mysql_errno(m_mysql), mysql_error(m_mysql));
}

void DbConnection::drainResults() {
    for (;;) {
        MYSQL_RES* res = mysql_store_result(m_mysql);
        if (res != nullptr) {
            mysql_free_result(res);
        } else if (mysql_field_count(m_mysql) != 0) {
            fail();
        }
        const int next = mysql_next_result(m_mysql);
        if (next > 0) {
            fail();
        }
        if (next < 0) {
            return;
        }
    }
}

void DbConnection::exec(std::string_view sql) {
    if (mysql_real_query(m_mysql, sql.data(), sql.size()) != 0) {
        fail();
    }
    drainResults();
}

std::vector<std::vector<std::optional<std::string>>> DbConnection::rows(std::string_view sql) {
    if (mysql_real_query(m_mysql, sql.data(), sql.size()) != 0) {
        fail();
    }
    std::vector<std::vector<std::optional<std::string>>> out;
    MYSQL_RES* res = mysql_store_result(m_mysql);
    if (res == nullptr) {
        if (mysql_field_count(m_mysql) != 0) {
            fail();
        }
    } else {
        const unsigned n = mysql_num_fields(res);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long* lengths = mysql_fetch_lengths(res);
            auto& r = out.emplace_back();
            for (unsigned i = 0; i < n; ++i) {
                if (row[i] == nullptr) {
                    r.emplace_back(std::nullopt);
                } else {
                    r.emplace_back(std::string(row[i], lengths[i]));
                }
            }
        }
        mysql_free_result(res);
    }
    while (mysql_more_results(m_mysql)) {
        const int next = mysql_next_result(m_mysql);
        if (next > 0) {
            fail();
        }
        if (MYSQL_RES* extra = mysql_store_result(m_mysql)) {
            mysql_free_result(extra);
        }
    }
    return out;
}

void DbConnection::selectDatabase(const std::string& database) {
    if (mysql_select_db(m_mysql, database.c_str()) != 0) {
        fail();
    }
}

bool DbConnection::idleAndAlive() {
    const my_socket fd = mysql_get_socket(m_mysql);
    if (fd < 0) {
        return false;
    }
    // An idle connection has nothing to read; a closed or killed one is readable (EOF or an
    // error packet) or reports a hang-up.
    pollfd p{static_cast<int>(fd), POLLIN, 0};
    const int r = poll(&p, 1, 0);
    return r == 0;
}

namespace {

StatementReply failure(DbConnection& c, const ReplyLimits& limits) {
    MYSQL* m = c.handle();
    const unsigned code = mysql_errno(m);
    StatementReply reply;
    if (isUnavailableError(code)) {
        reply.status = 503;
        reply.connectionLost = true;
        reply.body = errorJson(std::string("database unavailable: ") + mysql_error(m));
    } else if (code == ER_STATEMENT_TIMEOUT) {
        reply.status = 504;
        reply.body = errorJson("the statement ran longer than the time limit of " +
                               std::to_string(limits.statementTimeoutSeconds) + " s and was stopped");
    } else if (code == ER_QUERY_INTERRUPTED) {
        reply.status = 504;
        reply.body = errorJson("the statement was stopped");
    } else {
        reply.status = 400;
        reply.body = errorJson(mysql_error(m));
    }
    // Anything left unread would break the next statement on this connection.
    reply.connectionLost = reply.connectionLost || (code >= CR_MIN_ERROR && code <= CR_MAX_ERROR);
    return reply;
}

StatementReply tooLarge(const ReplyLimits& limits) {
    StatementReply reply;
    reply.status = 400;
    const size_t mib = limits.maxReplyBytes / (1024 * 1024);
    reply.body = errorJson("the result is larger than the reply limit of " +
                           (mib > 0 ? std::to_string(mib) + " MiB" : std::to_string(limits.maxReplyBytes) + " bytes") +
                           "; ask for fewer rows or shorter columns");
    // The rest of the result is still on its way: the connection is closed rather than drained.
    reply.connectionLost = true;
    return reply;
}

} // namespace

StatementReply runStatement(DbConnection& c, std::string_view sql, const ReplyLimits& limits) {
    MYSQL* m = c.handle();
    if (mysql_real_query(m, sql.data(), sql.size()) != 0) {
        return failure(c, limits);
    }
    StatementReply reply;
    bool haveRows = false;
    MYSQL_RES* res = mysql_use_result(m);
    if (res != nullptr) {
        haveRows = true;
        const unsigned n = mysql_num_fields(res);
        std::optional<RowsJsonWriter> writer;
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            if (!writer) {
                const MYSQL_FIELD* fields = mysql_fetch_fields(res);
                std::vector<std::string> names;
                names.reserve(n);
                for (unsigned i = 0; i < n; ++i) {
                    names.emplace_back(fields[i].name, fields[i].name_length);
                }
                writer.emplace(std::move(names));
            }
            writer->addRow(row, mysql_fetch_lengths(res));
            if (writer->size() > limits.maxReplyBytes) {
                writer.reset();
                // The rest is not read: the socket is shut so that freeing the result does not
                // drain it and the server stops sending; the caller drops the connection.
                shutdown(static_cast<int>(mysql_get_socket(m)), SHUT_RDWR);
                mysql_free_result(res);
                return tooLarge(limits);
            }
        }
        if (mysql_errno(m) != 0) {
            StatementReply failed = failure(c, limits);
            failed.connectionLost = true;
            mysql_free_result(res);
            return failed;
        }
        mysql_free_result(res);
        reply.body = writer ? writer->finish() : std::string(kNoRowsBody);
        if (reply.body.size() > limits.maxReplyBytes) {
            return tooLarge(limits);
        }
    } else if (mysql_field_count(m) != 0) {
        return failure(c, limits);
    } else {
        reply.body = writeResultJson(mysql_affected_rows(m), mysql_insert_id(m));
    }
    // CALL answers with more results; read them all so the connection stays usable.
    while (mysql_more_results(m)) {
        const int next = mysql_next_result(m);
        if (next > 0) {
            return failure(c, limits);
        }
        if (next < 0) {
            break;
        }
        if (MYSQL_RES* extra = mysql_store_result(m)) {
            mysql_free_result(extra);
        } else if (mysql_field_count(m) != 0) {
            return failure(c, limits);
        } else if (!haveRows) {
            reply.body = writeResultJson(mysql_affected_rows(m), mysql_insert_id(m));
        }
    }
    return reply;
}

} // namespace brivento::server
