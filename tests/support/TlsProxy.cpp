/*
 * Runs a private nginx on a loopback port as the TLS front of the tests' data server, with a
 * certificate signed by an authority created on the spot. The constructor works in a fixed order:
 * keys and certificates, the filled-in site recipe, the main configuration, the process, then a
 * wait until the port accepts connections. The steps share their files through the object's
 * temporary folder, where nginx also logs. The URL methods put the proxy's address in place of the
 * data server's.
 */
#include "TlsProxy.h"

#include "TestServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A file that cannot be opened gives an empty string, not an error: a log nginx never wrote adds
// nothing to a message, and a missing recipe fails at the first replaceOnce.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The text must match exactly, blanks included, and only its first occurrence changes. A reworded
// recipe stops the test here instead of starting nginx with a site line left unfilled.
void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::runtime_error("the TLS recipe no longer has the line \"" + from + "\"");
    }
    text.replace(at, from.size(), to);
}

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) {
        throw std::runtime_error("certificate extension refused");
    }
    // X509_add_ext stores a copy, so ext still belongs to this function and is freed below.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for name, signed by issuer (itself when issuer is null: the authority).
Cert makeCertificate(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    Cert cert(X509_new(), X509_free);
    // The field counts from zero: 2 means X.509 v3, the version that may carry extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    X509* const signer = issuer != nullptr ? issuer : cert.get();
    // The authority is its own signer, so its subject must be filled in before this copy.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (issuer == nullptr) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost");
    }
    // The signature covers the fields and extensions set above, so it comes last.
    X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256());
    return cert;
}

void writePem(const std::string& path, X509* cert) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr || PEM_write_X509(f, cert) != 1) {
        throw std::runtime_error("cannot write " + path);
    }
    std::fclose(f);
}

void writePem(const std::string& path, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    // The null cipher writes the key unencrypted, so nginx loads it without a passphrase.
    if (f == nullptr || PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        throw std::runtime_error("cannot write " + path);
    }
    std::fclose(f);
}

// The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads it
// back. The socket is closed so that nginx can bind that number.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(a.sin_port);
}

bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

std::string pathOf(const TestShop& shop) {
    const std::string base = TestServerBase();
    if (shop.url.rfind(base, 0) != 0) {
        throw std::runtime_error("the shop's url does not start with the data server's address");
    }
    return shop.url.substr(base.size());
}

} // namespace

// A constructor that throws gets no destructor call, so the failures after the spawn must have
// nginx reaped before they throw. m_dir is already built by then and still removes its folder.
TlsProxy::TlsProxy() {
    if (!m_dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const std::string dir = m_dir.path().toStdString();
    const std::string nginx = "/usr/sbin/nginx";
    if (access(nginx.c_str(), X_OK) != 0) {
        throw std::runtime_error("nginx is not installed (scripts/install-deps.sh installs nginx-light)");
    }

    Key caKey(EVP_RSA_gen(2048), EVP_PKEY_free);
    Key serverKey(EVP_RSA_gen(2048), EVP_PKEY_free);
    const Cert ca = makeCertificate("Autoridade de teste Brivento", caKey.get(), nullptr, nullptr, 1);
    const Cert server = makeCertificate("localhost", serverKey.get(), ca.get(), caKey.get(), 2);
    writePem(dir + "/ca.pem", ca.get());
    writePem(dir + "/servidor.pem", server.get());
    writePem(dir + "/servidor.key", serverKey.get());

    // The README's recipe with this test's site lines.
    std::string site = readFile(BRIVENTO_TLS_RECIPE);
    m_port = freePort();
    replaceOnce(site, "listen 443 ssl;", "listen 127.0.0.1:" + std::to_string(m_port) + " ssl;");
    replaceOnce(site, "server_name dados.exemplo.com.br;", "server_name localhost;");
    replaceOnce(site, "ssl_certificate     /etc/brivento/tls/servidor.pem;",
                "ssl_certificate     " + dir + "/servidor.pem;");
    replaceOnce(site, "ssl_certificate_key /etc/brivento/tls/servidor.key;",
                "ssl_certificate_key " + dir + "/servidor.key;");
    replaceOnce(site, "proxy_pass http://127.0.0.1:8080;", "proxy_pass " + TestServerBase() + ";");
    writeFile(dir + "/brivento-tls.conf", site);

    // With the daemon off, the spawned process stays the nginx master, so m_pid is the process to
    // watch and to signal.
    std::string conf = "worker_processes 1;\ndaemon off;\npid " + dir + "/nginx.pid;\nerror_log " + dir +
                       "/error.log warn;\n";
    if (geteuid() == 0) {
        conf += "user root;\n"; // the workers read this test's folder
    }
    conf += "events { worker_connections 256; }\nhttp {\n";
    // nginx creates these folders at start, and its built-in locations may be closed to an
    // ordinary user.
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
        conf += std::string("  ") + temp + "_temp_path " + dir + "/" + temp + ";\n";
    }
    conf += "  include " + dir + "/brivento-tls.conf;\n}\n";
    writeFile(dir + "/nginx.conf", conf);

    // The -e option names the log for errors met before the configuration is read.
    const std::vector<std::string> args = {
        nginx, "-p", dir + "/", "-e", dir + "/error.log", "-c", dir + "/nginx.conf"};
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = dir + "/nginx.out";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added: standard output must already point to nginx.out when
    // standard error is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, nginx.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error code directly. A zero does not prove that nginx runs, so the
    // loop below also watches for an early exit.
    if (rc != 0) {
        throw std::runtime_error("cannot start nginx");
    }
    m_pid = pid;
    // 200 rounds of 50 ms make the 10 s named in the last message. The process is checked before
    // the port, so a refused configuration is reported at once with its logs.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            m_pid = -1;
            throw std::runtime_error("nginx stopped at start:\n" + readFile(out) +
                                     readFile(dir + "/error.log"));
        }
        if (accepts(m_port)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string log = readFile(dir + "/error.log");
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    m_pid = -1;
    throw std::runtime_error("nginx did not listen within 10 s:\n" + log);
}

TlsProxy::~TlsProxy() {
    // The guard matters: kill with -1 would signal every process this user may signal. Waiting for
    // the exit keeps the folder in place until nginx is gone, because members are destroyed after
    // this body.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

std::string TlsProxy::urlFor(const TestShop& shop) const {
    return "https://localhost:" + std::to_string(m_port) + pathOf(shop);
}

std::string TlsProxy::urlByAddressFor(const TestShop& shop) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + pathOf(shop);
}

std::string TlsProxy::caFile() const {
    return m_dir.filePath(QStringLiteral("ca.pem")).toStdString();
}
