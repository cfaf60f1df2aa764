// The gateway over https against a local TLS server with a certificate made for the test: the
// certificate is verified (an unknown authority fails the call; the same server works once its
// certificate is trusted).

#include "data/SqlGateway.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

// A self-signed certificate for the names in altNames, written as cert.pem and key.pem in dir.
void makeCertificate(const std::string& dir, const char* altNames) {
    const char* commonName = "Brivento teste";
    EVP_PKEY* key = EVP_RSA_gen(2048);
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] :
         {std::pair{NID_subject_alt_name, altNames}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    FILE* f = std::fopen((dir + "/cert.pem").c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
    f = std::fopen((dir + "/key.pem").c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(cert);
    EVP_PKEY_free(key);
}

class TlsServer {
public:
    explicit TlsServer(const std::string& dir)
        : m_server((dir + "/cert.pem").c_str(), (dir + "/key.pem").c_str()) {
        m_server.Post("/sql", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("[{\"sql\":\"" + req.get_param_value("sql") + "\"}]",
                            "application/json; charset=utf-8");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~TlsServer() {
        m_server.stop();
        m_thread.join();
    }
    QString url() const { return QString("https://127.0.0.1:%1/sql").arg(m_port); }

private:
    httplib::SSLServer m_server;
    int m_port = 0;
    std::thread m_thread;
};

class GatewayTls : public testing::Test {
protected:
    virtual const char* altNames() const { return "IP:127.0.0.1,DNS:localhost"; }
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        makeCertificate(m_dir.path().toStdString(), altNames());
        m_server = std::make_unique<TlsServer>(m_dir.path().toStdString());
    }
    QTemporaryDir m_dir;
    std::unique_ptr<TlsServer> m_server;
};

TEST_F(GatewayTls, AnUntrustedCertificateFailsTheCall) {
    SqlGateway gateway(m_server->url());
    const SqlReply r = gateway.InjectSQL("SELECT 1");
    EXPECT_TRUE(r.isError());
    EXPECT_EQ(r.httpStatus(), 0); // refused before any reply
}

TEST_F(GatewayTls, ATrustedCertificateCarriesTheCall) {
    SqlGateway gateway(m_server->url());
    gateway.setCaFile(m_dir.filePath("cert.pem"));
    EXPECT_EQ(gateway.InjectSQL(QString::fromUtf8("SELECT 'ação'")),
              SqlReply::Rows(QString::fromUtf8("[{\"sql\":\"SELECT 'ação'\"}]")));
}

class GatewayTlsOtherName : public GatewayTls {
protected:
    const char* altNames() const override { return "DNS:outra-loja.invalid"; }
};

TEST_F(GatewayTlsOtherName, ACertificateForAnotherHostFails) {
    SqlGateway gateway(m_server->url());
    gateway.setCaFile(m_dir.filePath("cert.pem"));
    const SqlReply r = gateway.InjectSQL("SELECT 1");
    EXPECT_TRUE(r.isError());
    EXPECT_EQ(r.httpStatus(), 0);
}

} // namespace
