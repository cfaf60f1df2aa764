/*
 * Blocking client through which tests talk to the server over HTTP. Two routes lead out:
 * exchange() builds and parses a request with Beast for the posting and SQL helpers, while
 * sendRaw() writes the given bytes to a plain socket from connectTo(), so a test can send what an
 * HTTP library would refuse to build. Nothing is kept between calls, and what links the steps of a
 * transaction is the token from beginTx(), which the caller hands to txSql() and then endTx().
 * JSON answers go through parseRows() and value(), and fixtureDatabase() opens a database
 * connection without HTTP.
 */
#include "ServerClient.h"

#include "EmbeddedMariaDb.h"
#include "TestServer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <rapidjson/document.h>

#include <limits>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brivento::test {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

// Host and port stay text because the resolver takes them so; target keeps the query string with
// the path.
struct UrlParts {
    std::string host;
    std::string port;
    std::string target;
};

// http://host:port/target
UrlParts split(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t hostBegin = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t slash = url.find('/', hostBegin);
    const std::string hostPort =
        url.substr(hostBegin, slash == std::string::npos ? std::string::npos : slash - hostBegin);
    const size_t colon = hostPort.rfind(':');
    UrlParts p;
    p.host = hostPort.substr(0, colon);
    p.port = colon == std::string::npos ? "80" : hostPort.substr(colon + 1);
    p.target = slash == std::string::npos ? "/" : url.substr(slash);
    return p;
}

// One request on a new connection (closed afterwards); status 0 when no answer came within a minute.
HttpReply exchange(const std::string& url, http::verb method, const std::string& body,
                   const std::string& contentType) {
    const UrlParts p = split(url);
    HttpReply reply;
    try {
        boost::asio::io_context io;
        tcp::resolver resolver(io);
        beast::tcp_stream stream(io);
        stream.connect(resolver.resolve(p.host, p.port));
        // The blocking reads below honour the socket's own time-out.
        timeval tv{60, 0};
        setsockopt(stream.socket().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        http::request<http::string_body> req(method, p.target, 11);
        req.set(http::field::host, p.host + ":" + p.port);
        req.set(http::field::connection, "close");
        if (!contentType.empty()) {
            req.set(http::field::content_type, contentType);
        }
        req.body() = body;
        // An empty POST must still announce Content-Length: 0, so the method counts here as well
        // as the body; a GET without a body goes out with no length header.
        if (!body.empty() || method == http::verb::post || method == http::verb::put ||
            method == http::verb::patch) {
            req.prepare_payload();
        }
        http::write(stream, req);
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        // Beast caps the body of a response by default, and a larger answer would throw and come
        // back as status 0. Lifting the cap lets big result sets through.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        http::read(stream, buffer, parser);
        const auto& res = parser.get();
        reply.status = static_cast<int>(res.result_int());
        reply.body = res.body();
        reply.contentType = std::string(res[http::field::content_type]);
        // The reply is already copied, and the peer may have closed first. The overload with an
        // error code keeps a failed shutdown from throwing, which would replace a good reply with
        // the empty one below.
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    } catch (const std::exception&) {
        // A refused connection, a failed lookup and a malformed answer all end here, and a fresh
        // reply is returned so that no half-filled one escapes.
        return HttpReply{};
    }
    return reply;
}

} // namespace

// Form encoding works on bytes, so UTF-8 letters become one escape per byte: "a+b é" gives
// "a%2Bb+%C3%A9". A literal plus must be escaped because a bare one stands for a space.
std::string deskFormEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned matters: byte 0xC3 must give 12 and 3 as indexes into kHex, and a signed char would
    // shift to a negative index.
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
            c == '-' || c == '.' || c == '_') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

HttpReply postSql(const std::string& url, const std::string& sql) {
    return postBody(url, "sql=" + deskFormEncode(sql));
}

HttpReply postBody(const std::string& url, const std::string& body, const std::string& contentType) {
    return exchange(url, http::verb::post, body, contentType);
}

// An unknown method name throws before any connection is made, so a typo in a test is not mistaken
// for a server that gave no answer.
HttpReply request(const std::string& method, const std::string& url) {
    const http::verb verb = http::string_to_verb(method);
    if (verb == http::verb::unknown) {
        throw std::invalid_argument("method " + method);
    }
    const bool textBody = verb == http::verb::put || verb == http::verb::patch;
    return exchange(url, verb, "", textBody ? "text/plain" : "");
}

// Returns an open socket that the caller must close, or -1 on failure. Only the port is taken from
// base; the connection goes to the loopback address whatever host base names.
int connectTo(const std::string& base, const char* sourceAddress) {
    const size_t colon = base.rfind(':');
    const int port = std::stoi(base.substr(colon + 1));
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
    // Binding before connecting sets the address the server sees as the peer. The port stays 0, so
    // the system picks a free one.
    if (sourceAddress != nullptr) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, sourceAddress, &source.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

HttpReply sendRaw(const std::string& base, const std::string& bytes, const char* sourceAddress) {
    HttpReply reply;
    const int fd = connectTo(base, sourceAddress);
    if (fd < 0) {
        return reply;
    }
    timeval tv{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error instead of a SIGPIPE that would end the test program.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<size_t>(n);
    }
    std::string response;
    char buf[8192];
    // Reads until the server closes or stays silent for 30 seconds; whatever arrived by then is
    // still parsed.
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            break;
        }
        response.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    // "HTTP/1.x NNN ..." then headers, a blank line, the body.
    if (response.rfind("HTTP/", 0) == 0 && response.size() > 12) {
        // In "HTTP/1.1 404 Not Found" the code sits at offset 9, three digits long. The body is
        // what follows the blank line, as received, with no chunked decoding, and contentType is
        // left unset.
        reply.status = std::stoi(response.substr(9, 3));
        const size_t headEnd = response.find("\r\n\r\n");
        reply.body = headEnd == std::string::npos ? std::string() : response.substr(headEnd + 4);
    }
    return reply;
}

// Columns keep the order of the JSON members, and a JSON null becomes an empty optional, distinct
// from an empty string. A number or boolean throws, so this also checks that the server sends
// values as text.
std::vector<Row> parseRows(const std::string& body) {
    rapidjson::Document doc;
    doc.Parse(body.c_str(), body.size());
    if (doc.HasParseError() || !doc.IsArray()) {
        throw std::runtime_error("not a JSON array of rows: " + body.substr(0, 300));
    }
    std::vector<Row> rows;
    for (const auto& obj : doc.GetArray()) {
        Row row;
        for (auto m = obj.MemberBegin(); m != obj.MemberEnd(); ++m) {
            std::optional<std::string> v;
            if (m->value.IsString()) {
                v = std::string(m->value.GetString(), m->value.GetStringLength());
            } else if (!m->value.IsNull()) {
                throw std::runtime_error("a value that is neither string nor null in: " +
                                         body.substr(0, 300));
            }
            row.emplace_back(std::string(m->name.GetString(), m->name.GetStringLength()), v);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Null and absent differ: a null column returns an empty optional, a missing one throws. With
// duplicate names the first wins.
std::optional<std::string> value(const Row& row, const std::string& key) {
    for (const auto& [k, v] : row) {
        if (k == key) {
            return v;
        }
    }
    throw std::runtime_error("no column " + key);
}

std::string beginTx(const std::string& url) {
    const HttpReply r = postBody(url, "tx=begin");
    rapidjson::Document doc;
    doc.Parse(r.body.c_str(), r.body.size());
    // The order of the tests matters, since HasMember() may only be asked of an object. Any
    // mismatch yields an empty token.
    if (r.status != 200 || doc.HasParseError() || !doc.IsObject() || !doc.HasMember("tx_token") ||
        !doc["tx_token"].IsString()) {
        return {};
    }
    return doc["tx_token"].GetString();
}

HttpReply txSql(const std::string& url, const std::string& token, const std::string& sql) {
    return postBody(url, "tx_token=" + token + "&sql=" + deskFormEncode(sql));
}

HttpReply endTx(const std::string& url, const std::string& token, const std::string& action) {
    return postBody(url, "tx=" + action + "&tx_token=" + token);
}

// Gives a token whose transaction has already been ended; the reply to the rollback is not
// checked.
std::string beginAndRollBack(const std::string& url) {
    const std::string token = beginTx(url);
    endTx(url, token, "rollback");
    return token;
}

std::unique_ptr<brivento::server::DbConnection> fixtureDatabase(const std::string& schema) {
    using namespace brivento::server;
    // The probe serves to supply the endpoint and the admin account, and is destroyed on return
    // while the connection passes to the caller.
    EmbeddedMariaDb probe(EmbeddedOptions{TestServerDataDir(), false}, [](const std::string&) {});
    return DbConnection::open(probe.endpoint(), probe.adminAccount(), schema);
}

std::string addDistrict(const std::string& url, const std::string& name, int merchantId) {
    const HttpReply r = postSql(url, "INSERT INTO mt_district (command, name, tax, merchant_id) VALUES (1, " +
                                         quoted(name) + ", 0, " + std::to_string(merchantId) + ")");
    // The new id comes from insert_id in the first row of the answer. A refused insert gives an
    // empty string, but a 200 without rows throws.
    return r.status == 200 ? value(parseRows(r.body).at(0), "insert_id").value_or("") : std::string();
}

// Doubles each apostrophe so it stays inside the SQL literal: D'Oeste becomes 'D''Oeste'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') {
            out.push_back('\'');
        }
        out.push_back(c);
    }
    return out + "'";
}

} // namespace brivento::test
