/*
 * Runs the desk's real windows inside a test and puts a slow HTTP hop between them and the data
 * server. A test builds a ModalWatcher and a Desk, and Login drives the login form while the
 * watcher's timers dismiss message boxes as events are processed. A SlowRelay accepts on one
 * background thread and serves each connection on a thread of its own, so delayed requests can
 * overlap. Its destructor ends the accepting before it joins the connection threads, and so may
 * wait out a delay still in progress.
 */
#include "ShellTestSupport.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

ModalWatcher::ModalWatcher(std::function<void(QWidget*)> handler) : other(std::move(handler)) {
    App();
    // Two timers: a handler that opens a message box (in a nested event loop) still has its box
    // closed by the other timer.
    connect(&m_boxes, &QTimer::timeout, this, [this] { tickBoxes(); });
    connect(&m_others, &QTimer::timeout, this, [this] { tickOthers(); });
    m_boxes.start(15);
    m_others.start(15);
}

// The text is recorded before the box closes. With stacked boxes, one is closed per tick, the
// active one first.
void ModalWatcher::tickBoxes() {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        messages << box->text();
        box->done(QMessageBox::Ok);
    }
}

// The handler is called again on later ticks for as long as the window stays visible, so it must
// bear being called more than once for the same window.
void ModalWatcher::tickOthers() {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->isVisible() && !qobject_cast<QMessageBox*>(w) && other)
        other(w);
}

Desk::Desk(const char* connectionLine) {
    App();
    // An empty string is not nullptr: it still creates the file, holding just a line end. The file
    // closes with this block, so its content is written before the main window is given the
    // folder.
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

// Member order alone would destroy tabelas before frmPrincipal, which was handed a reference to it
// in Inicializa. The folder goes last, after these resets.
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
    // The spy must exist before the key press, or a signal emitted during the press would be
    // missed.
    QSignalSpy spy(frmPrincipal.get(), &TfrmPrincipal::loginConcluido);
    QTest::keyClick(frmPrincipal->edtSenha, Qt::Key_Return);
    if (!WaitFor([&] { return spy.count() > 0; }, 30000))
        throw std::runtime_error("the login did not end");
    (void)watcher;
    return spy.at(0).at(0).value<SqlReply>();
}

// Uses a new gateway on shop.url as given, independent of any Desk and its login.
SqlReply RunSql(const TestShop& shop, const QString& sql) {
    SqlGateway gateway(QString::fromStdString(shop.url));
    return gateway.InjectSQL(sql);
}

struct SlowRelay::Impl {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor{io};
    std::thread thread;
    std::mutex mutex;
    std::vector<std::thread> connections;
    unsigned short target = 0;
    std::chrono::milliseconds delay{};
    int port = 0;
    std::atomic<int> requests{0};

    void accept() {
        acceptor.async_accept([this](boost::beast::error_code ec, boost::asio::ip::tcp::socket socket) {
            if (ec)
                return;
            std::lock_guard lock(mutex);
            // The thread takes over the socket. Finished threads stay in the list until the
            // destructor joins them.
            connections.emplace_back([this, s = std::move(socket)]() mutable { serve(std::move(s)); });
            // One async_accept takes one connection, so it is armed again here.
            accept();
        });
    }

    // One request: held for delay, then passed to the data server; its answer goes back as it came.
    void serve(boost::asio::ip::tcp::socket client) {
        namespace http = boost::beast::http;
        boost::beast::error_code ec;
        boost::beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::read(client, buffer, request, ec);
        if (ec)
            return;
        // Counted once fully read and before the delay, so a test can see a request that is still
        // being held.
        ++requests;
        std::this_thread::sleep_for(delay);
        http::response<http::string_body> reply;
        {
            boost::asio::ip::tcp::socket server(client.get_executor());
            server.connect({boost::asio::ip::make_address("127.0.0.1"), target}, ec);
            request.keep_alive(false);
            if (!ec)
                http::write(server, request, ec);
            boost::beast::flat_buffer serverBuffer;
            if (!ec)
                http::read(server, serverBuffer, reply, ec);
        }
        // A failed connect, write or read all end here, and the client gets a 502 with an empty
        // body instead of a dropped connection.
        if (ec) {
            reply = {};
            reply.result(http::status::bad_gateway);
        }
        reply.version(request.version());
        reply.keep_alive(false);
        // Sets the length header to match the body, which the replaced 502 reply would otherwise
        // lack.
        reply.prepare_payload();
        http::write(client, reply, ec);
        client.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
    }
};

SlowRelay::SlowRelay(const std::string& targetBase, std::chrono::milliseconds delay)
    : m(std::make_unique<Impl>()) {
    const size_t colon = targetBase.rfind(':');
    if (colon == std::string::npos)
        throw std::runtime_error("the relay's target has no port: " + targetBase);
    m->target = static_cast<unsigned short>(std::stoi(targetBase.substr(colon + 1)));
    m->delay = delay;
    const boost::asio::ip::tcp::endpoint local(boost::asio::ip::make_address("127.0.0.1"), 0);
    m->acceptor.open(local.protocol());
    m->acceptor.bind(local);
    m->acceptor.listen();
    // Binding to port 0 lets the system choose a free port, known only after the bind.
    m->port = m->acceptor.local_endpoint().port();
    // An accept must be pending before the thread starts, because run() returns at once when there
    // is no work.
    m->accept();
    m->thread = std::thread([impl = m.get()] { impl->io.run(); });
}

SlowRelay::~SlowRelay() {
    // Once the io thread is joined nothing can add to connections, so the loop below needs no
    // lock.
    m->io.stop();
    if (m->thread.joinable())
        m->thread.join();
    for (auto& c : m->connections)
        if (c.joinable())
            c.join();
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
