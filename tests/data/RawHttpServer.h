/*
 * Lets a test see what a client really sent and decide the bytes it gets back. The constructor
 * binds the socket and starts acceptLoop, which gives each connection to a thread running serve;
 * that thread reads one request, stores it, replies through the responder and closes. m_mutex
 * guards the lists these threads share with the test, while the stop flag and the connection count
 * are atomic. The destructor shuts the sockets down to wake blocked threads and joins them all, so
 * none outlives the object.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for the gateway tests: records the exact bytes of every request
// and answers each with a canned reply. One thread accepts; each connection is served on its own
// thread. mode Silent accepts connections and never answers (for time-outs).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class RawHttpServer {
public:
    using Responder = std::function<std::string(const std::string& request)>;

    // The responder runs on the connection threads, possibly several at once, so any state it
    // captures needs its own protection. A silent server never calls it.
    explicit RawHttpServer(Responder responder, bool silent = false)
        : m_responder(std::move(responder)), m_silent(silent) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname reads back below.
        addr.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 64) != 0)
            throw std::runtime_error("RawHttpServer: bind/listen failed");
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~RawHttpServer() {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        // Joined first, so that no new worker or socket can be added while the rest is taken down.
        m_acceptor.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(m_mutex);
            for (int fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
            // The workers are joined outside the lock, since serve needs it to remove its socket;
            // joining under it would deadlock.
            workers.swap(m_workers);
        }
        for (auto& t : workers)
            t.join();
    }

    int port() const { return m_port; }
    std::string url(const std::string& path = "/sql") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::vector<std::string> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    int connections() const { return m_connections; }

private:
    void acceptLoop() {
        while (!m_stop) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            ++m_connections;
            std::lock_guard lock(m_mutex);
            m_open.push_back(fd);
            m_workers.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        std::string request;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
            const size_t end = request.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            size_t length = 0;
            const size_t cl = request.find("Content-Length: ");
            // A match inside the body does not count; 16 is the length of "Content-Length: ".
            if (cl != std::string::npos && cl < end)
                length = std::stoul(request.substr(cl + 16));
            // With the blank line found at 100 and a length of 20, the request is complete at 124
            // bytes.
            if (request.size() >= end + 4 + length)
                break;
        }
        {
            std::lock_guard lock(m_mutex);
            // Stored before the reply goes out, so a client that has its answer finds its request
            // recorded.
            m_requests.push_back(request);
        }
        if (m_silent) {
            while (!m_stop && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
        } else {
            const std::string reply = m_responder(request);
            size_t sent = 0;
            while (sent < reply.size()) {
                // MSG_NOSIGNAL turns a client that has gone into an error return instead of a
                // SIGPIPE that would end the tests.
                const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
        }
        {
            std::lock_guard lock(m_mutex);
            // Removed before closing, or the destructor could shut down a reused descriptor
            // number.
            std::erase(m_open, fd);
        }
        ::close(fd);
    }

    Responder m_responder;
    bool m_silent;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    std::vector<int> m_open;
    std::vector<std::string> m_requests;
};

// A whole HTTP/1.0 reply.
inline std::string HttpReply(int status, const std::string& body, const std::string& headers = "") {
    // Each extra header must bring its own line end.
    return "HTTP/1.0 " + std::to_string(status) + " X\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
