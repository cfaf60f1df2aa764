#include "ShellTestSupport.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

ModalWatcher::ModalWatcher(std::function<void(QWidget*)> handler) : other(std::move(handler)) {
    App();
    // Two timers: a handler that opens a message box (in a nested event loop) still has its box
    // closed by the other timer.
    connect(&m_boxes, &QTimer::timeout, this, [this] { tickBoxes(); });
    connect(&m_others, &QTimer::timeout, this, [this] { tickOthers(); });
    m_boxes.start(15);
    m_others.start(15);
}

void ModalWatcher::tickBoxes() {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        messages << box->text();
        box->done(QMessageBox::Ok);
    }
}

void ModalWatcher::tickOthers() {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->isVisible() && !qobject_cast<QMessageBox*>(w) && other)
        other(w);
}

Desk::Desk(const char* connectionLine) {
    App();
    if (connectionLine) {
        QFile f(dir.filePath(QStringLiteral("connection.dat")));
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write connection.dat");
        f.write(QByteArray(connectionLine) + "\n");
    }
    // The program's order: main window, data module, waiting window, permission window.
    frmPrincipal = std::make_unique<TfrmPrincipal>(dir.path());
    tabelas = std::make_unique<TTabelas>();
    frmLoading = std::make_unique<TfrmLoading>();
    frmPermissaoAcesso = std::make_unique<TfrmPermissaoAcesso>(frmPrincipal->sessao());
    queries = std::make_unique<BackgroundQueries>(*tabelas, *frmLoading, *frmPermissaoAcesso,
                                                  frmPrincipal->sessao());
    frmPrincipal->Inicializa(*tabelas, *queries, *frmPermissaoAcesso);
}

Desk::~Desk() {
    queries.reset(); // waits for running workers first
    frmPermissaoAcesso.reset();
    frmLoading.reset();
    frmPrincipal.reset();
    tabelas.reset();
}

SqlReply Desk::Login(const QString& merchant, const QString& user, const QString& password,
                    ModalWatcher& watcher) {
    frmPrincipal->edtMerchant->setText(merchant);
    frmPrincipal->edtUsuario->setText(user);
    frmPrincipal->edtSenha->setText(password);
    QSignalSpy spy(frmPrincipal.get(), &TfrmPrincipal::loginConcluido);
    QTest::keyClick(frmPrincipal->edtSenha, Qt::Key_Return);
    if (!WaitFor([&] { return spy.count() > 0; }, 30000))
        throw std::runtime_error("the login did not end");
    (void)watcher;
    return spy.at(0).at(0).value<SqlReply>();
}

SqlReply RunSql(const TestShop& shop, const QString& sql) {
    SqlGateway gateway(QString::fromStdString(shop.url));
    return gateway.InjectSQL(sql);
}

struct SlowRelay::Impl {
    httplib::Server server;
    std::thread thread;
    std::string target;
    std::chrono::milliseconds delay{};
    int port = 0;
    std::atomic<int> requests{0};
};

SlowRelay::SlowRelay(const std::string& targetBase, std::chrono::milliseconds delay)
    : m(std::make_unique<Impl>()) {
    m->target = targetBase;
    m->delay = delay;
    m->server.Post(".*", [impl = m.get()](const httplib::Request& req, httplib::Response& res) {
        ++impl->requests;
        std::this_thread::sleep_for(impl->delay);
        httplib::Client client(impl->target);
        client.set_read_timeout(30, 0);
        auto reply = client.Post(req.target, req.body, req.get_header_value("Content-Type"));
        if (!reply) {
            res.status = 502;
            return;
        }
        res.status = reply->status;
        res.set_content(reply->body, reply->get_header_value("Content-Type"));
    });
    m->port = m->server.bind_to_any_port("127.0.0.1");
    if (m->port <= 0)
        throw std::runtime_error("the relay cannot listen");
    m->thread = std::thread([impl = m.get()] { impl->server.listen_after_bind(); });
    while (!m->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

SlowRelay::~SlowRelay() {
    m->server.stop();
    if (m->thread.joinable())
        m->thread.join();
}

std::string SlowRelay::urlFor(const TestShop& shop) const {
    const std::string base = TestServerBase();
    std::string url = shop.url;
    if (url.rfind(base, 0) != 0)
        throw std::runtime_error("shop url does not start with the server base");
    return "http://127.0.0.1:" + std::to_string(m->port) + url.substr(base.size());
}

int SlowRelay::requests() const {
    return m->requests.load();
}
