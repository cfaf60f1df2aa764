#pragma once
// nginx as the TLS proxy of the README's recipe (server/nginx/brivento-tls.conf), started by a test
// in front of the fixture's data server: a certificate authority made for the test signs the
// certificate of "localhost", and the recipe's site lines are filled with this test's own
// certificate, port and data server. nginx (Debian's nginx-light) must be installed
// (scripts/install-deps.sh); the proxy is stopped when the object goes.

#include <QTemporaryDir>

#include <string>

struct TestShop;

class TlsProxy {
public:
    // Throws std::runtime_error when nginx is missing or does not start (with its error log).
    TlsProxy();
    ~TlsProxy();
    TlsProxy(const TlsProxy&) = delete;
    TlsProxy& operator=(const TlsProxy&) = delete;

    // The shop's connection line through the proxy: https://localhost:PORT/sql?key=...
    std::string urlFor(const TestShop& shop) const;
    // The same by the address 127.0.0.1, which the certificate does not name.
    std::string urlByAddressFor(const TestShop& shop) const;
    // The PEM certificate of the test's authority (what a desk trusts).
    std::string caFile() const;
    int port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    int m_port = 0;
    int m_pid = -1;
};
