#include "ServerClient.h"

#include <httplib.h>
#include <rapidjson/document.h>

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brivento::test {

namespace {

struct UrlParts {
    std::string base; // scheme://host:port
    std::string target;
};

UrlParts split(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (slash == std::string::npos) {
        return {url, "/"};
    }
    return {url.substr(0, slash), url.substr(slash)};
}

HttpReply from(const httplib::Result& r) {
    if (!r) {
        return {};
    }
    return {r->status, r->body};
}

} // namespace

std::string deskFormEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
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
    const UrlParts p = split(url);
    httplib::Client client(p.base);
    client.set_read_timeout(60);
    client.set_keep_alive(false);
    return from(client.Post(p.target.c_str(), body, contentType.c_str()));
}

HttpReply request(const std::string& method, const std::string& url) {
    const UrlParts p = split(url);
    httplib::Client client(p.base);
    if (method == "GET") {
        return from(client.Get(p.target.c_str()));
    }
    if (method == "PUT") {
        return from(client.Put(p.target.c_str(), "", "text/plain"));
    }
    if (method == "DELETE") {
        return from(client.Delete(p.target.c_str()));
    }
    if (method == "PATCH") {
        return from(client.Patch(p.target.c_str(), "", "text/plain"));
    }
    if (method == "OPTIONS") {
        return from(client.Options(p.target.c_str()));
    }
    throw std::invalid_argument("method " + method);
}

int connectTo(const std::string& base, const char* sourceAddress) {
    const size_t colon = base.rfind(':');
    const int port = std::stoi(base.substr(colon + 1));
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
    }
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
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<size_t>(n);
    }
    std::string response;
    char buf[8192];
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
        reply.status = std::stoi(response.substr(9, 3));
        const size_t headEnd = response.find("\r\n\r\n");
        reply.body = headEnd == std::string::npos ? std::string() : response.substr(headEnd + 4);
    }
    return reply;
}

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

std::string beginAndRollBack(const std::string& url) {
    const std::string token = beginTx(url);
    endTx(url, token, "rollback");
    return token;
}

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
