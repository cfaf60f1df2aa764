#pragma once
// Talking to a running data server in tests, the way the desk does.

#include "MariaDb.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivento::test {

struct HttpReply {
    int status = 0; // 0: no answer at all
    std::string body;
    std::string contentType;
};

// The desk's form encoding: A-Z a-z 0-9 * - . _ stay, a blank becomes '+', every other byte %XX.
std::string deskFormEncode(const std::string& text);

// POST of "sql=" + the encoded text to the connection line url (http://host:port/path?key=...).
HttpReply postSql(const std::string& url, const std::string& sql);
// POST of a raw body.
HttpReply postBody(const std::string& url, const std::string& body,
                   const std::string& contentType = "application/x-www-form-urlencoded");
// Any method without a body.
HttpReply request(const std::string& method, const std::string& url);
// A TCP connection to base (http://127.0.0.1:PORT), from sourceAddress when given (another
// loopback address such as 127.0.0.2); -1 on failure.
int connectTo(const std::string& base, const char* sourceAddress = nullptr);
// Raw bytes over a fresh TCP connection to base (http://127.0.0.1:PORT); reads until the server closes.
HttpReply sendRaw(const std::string& base, const std::string& bytes, const char* sourceAddress = nullptr);

using Row = std::vector<std::pair<std::string, std::optional<std::string>>>;
// A reply's rows, keys in order (duplicates kept), values as strings or nullopt for null.
std::vector<Row> parseRows(const std::string& body);
// The value of the first key of that name in a row (throws when missing).
std::optional<std::string> value(const Row& row, const std::string& key);

// Transactions: tx=begin, answering the new token (empty when refused); a statement inside; the
// end (action "commit" or "rollback").
std::string beginTx(const std::string& url);
HttpReply txSql(const std::string& url, const std::string& token, const std::string& sql);
HttpReply endTx(const std::string& url, const std::string& token, const std::string& action);
// Opens a transaction, rolls it back and returns its token.
std::string beginAndRollBack(const std::string& url);

// A session of the fixture's MariaDB as its administrator (through its socket), in schema when
// given: for what a test must see or do beside the data server.
std::unique_ptr<brivento::server::DbConnection> fixtureDatabase(const std::string& schema = {});

// Adds a district (tax 0) through url and returns its id; empty when refused.
std::string addDistrict(const std::string& url, const std::string& name, int merchantId);

// A text as an SQL literal the way the desk writes it (single quotes doubled).
std::string quoted(const std::string& text);

} // namespace brivento::test
