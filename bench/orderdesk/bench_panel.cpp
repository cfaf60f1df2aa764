// The orders panel under load (not run by ctest):
//   build/bench/orderdesk/bench_panel [other-shops] [requests]
// Starts its own data server in a temporary folder, fills one shop with 100,000 orders and 300,000
// cart lines beside other shops of 2,000 orders each (200 by default), then prints:
//   - the p50/p95/max time of the panel's listing ("Hoje", "24h", a status filter) through HTTP,
//     as the desk sends it (goal: p95 <= 20 ms);
//   - the user-interface thread's cost of a refresh of 500 listed orders (the swap into a table
//     shown by a grid; goal <= 5 ms);
//   - the real panel, opened offscreen on a shop of 500 orders listed today behind a relay that
//     holds every reply of the data server back by 700 ms: automatic refreshes, filter searches and
//     status changes, with the swap of each listing and the longest time the user-interface thread
//     went without handling its events (goal: swap <= 5 ms, never blocked more than 50 ms).

#include "LocalDataServer.h"
#include "LojaBench.h"
#include "TestServer.h"
#include "data/SqlGateway.h"
#include "data/uTabelas.h"
#include "orderdesk/PedidosSql.h"
#include "orderdesk/uPedidos.h"
#include "shell/BackgroundQuery.h"
#include "shell/Sessao.h"
#include "shell/uLoading.h"
#include "shell/uPermissaoAcesso.h"
#include "ui/Grid.h"
#include "whatsapp/SimulatedMessenger.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

struct Figures {
    double p50, p95, max;
};

Figures Measure(const SqlGateway& gw, const QString& sql, int vezes) {
    std::vector<double> ms;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer t;
        t.start();
        const SqlReply r = gw.InjectSQL(sql);
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (r.isError())
            throw std::runtime_error("listagem falhou: " + r.message().toStdString());
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    return {at(0.50), at(0.95), ms.back()};
}

// ---- the live panel behind a slow link ----

// A TCP relay on 127.0.0.1, on a thread of its own: requests pass at once, and every byte the data
// server sends back (and its closing) is held back by a fixed delay, so each reply reaches the desk
// that much later.
class SlowRelay : public QObject {
public:
    SlowRelay(quint16 destino, int atrasoMs)
        : m_target(destino), m_delay(atrasoMs), m_server(new QTcpServer(this)) {
        connect(m_server, &QTcpServer::newConnection, this, &SlowRelay::acceptConnections);
    }
    quint16 listen() { return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0; }

private:
    void acceptConnections() {
        while (QTcpSocket* desk = m_server->nextPendingConnection()) {
            auto* servidor = new QTcpSocket(desk); // goes with the desk's side
            servidor->connectToHost(QHostAddress::LocalHost, m_target);
            connect(desk, &QTcpSocket::readyRead, servidor,
                    [desk, servidor] { servidor->write(desk->readAll()); });
            connect(servidor, &QTcpSocket::readyRead, desk, [this, desk, servidor] {
                const QByteArray dados = servidor->readAll();
                QTimer::singleShot(m_delay, Qt::PreciseTimer, desk, [desk, dados] { desk->write(dados); });
            });
            connect(servidor, &QTcpSocket::disconnected, desk, [this, desk] {
                QTimer::singleShot(m_delay, Qt::PreciseTimer, desk, [desk] { desk->disconnectFromHost(); });
            });
            connect(desk, &QTcpSocket::disconnected, desk, &QObject::deleteLater);
        }
    }

    quint16 m_target;
    int m_delay;
    QTcpServer* m_server;
};

// The calling thread's clock as the kernel keeps it (/proc/thread-self/schedstat): wall time, and
// of it the time spent waiting in the run queue for a processor, which is the machine's load and not
// the program's doing (the benchmark shares two cores with other work). Where the kernel keeps no
// such figures, both times are the wall clock's.
class ThreadClock {
public:
    ThreadClock() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) { m_wall.start(); }
    ~ThreadClock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    struct Instant {
        qint64 wall = 0;   // ns
        qint64 queued = 0; // ns waited for a processor, since the thread started
    };
    Instant now() const {
        Instant i;
        i.wall = m_wall.nsecsElapsed();
        char buf[128];
        const ssize_t n = m_fd >= 0 ? ::pread(m_fd, buf, sizeof buf - 1, 0) : -1;
        if (n > 0) {
            buf[n] = '\0';
            unsigned long long cpu = 0, queued = 0;
            if (std::sscanf(buf, "%llu %llu", &cpu, &queued) == 2)
                i.queued = qint64(queued);
        }
        return i;
    }
    // The time from a to b, without the time waited for a processor, in ms.
    static double ownMs(const Instant& a, const Instant& b) {
        return ((b.wall - a.wall) - (b.queued - a.queued)) / 1e6;
    }
    static double wallMs(const Instant& a, const Instant& b) { return (b.wall - a.wall) / 1e6; }

private:
    int m_fd;
    QElapsedTimer m_wall;
};

// The application with a watch on its user-interface thread: the longest event handled (from the
// outermost notify to its return, without the time waited for a processor) and what it was.
class WatchedApp : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth++ > 0 || !m_measuring) {
            const bool r = QApplication::notify(receiver, event);
            --m_depth;
            return r;
        }
        const int tipo = int(event->type()); // the event may be gone after its delivery
        const QPointer<QObject> quem(receiver);
        const ThreadClock::Instant inicio = m_clock.now();
        const bool r = QApplication::notify(receiver, event);
        --m_depth;
        const ThreadClock::Instant fim = m_clock.now();
        const double ms = ThreadClock::ownMs(inicio, fim);
        if (ms > m_longest) {
            m_longest = ms;
            m_what = QStringLiteral("evento %1 para %2 (%3 ms no relógio)")
                         .arg(tipo)
                         .arg(quem ? QString::fromLatin1(quem->metaObject()->className()) + QLatin1Char(' ') +
                                         quem->objectName()
                                   : QStringLiteral("(objeto já liberado)"))
                         .arg(ThreadClock::wallMs(inicio, fim), 0, 'f', 1);
        }
        return r;
    }
    void measure(bool sim) {
        m_measuring = sim;
        if (sim) {
            m_longest = 0;
            m_what.clear();
        }
    }
    double longest() const { return m_longest; }
    QString what() const { return m_what; }
    const ThreadClock& clock() const { return m_clock; }

private:
    ThreadClock m_clock; // of the thread that creates the application: the user-interface thread
    int m_depth = 0;
    bool m_measuring = false;
    double m_longest = 0;
    QString m_what;
};

// A 1 ms heartbeat on the user-interface thread: the longest gap between two beats is the longest
// time the thread went without handling its events; counted on the wall clock, and without the time
// the thread only waited for a processor (working or blocked of its own accord).
class Heartbeat : public QObject {
public:
    explicit Heartbeat(const ThreadClock& clock) : m_clock(clock) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const ThreadClock::Instant now = m_clock.now();
            m_longestWall = std::max(m_longestWall, ThreadClock::wallMs(m_last, now));
            m_longestOwn = std::max(m_longestOwn, ThreadClock::ownMs(m_last, now));
            m_last = now;
        });
        reset();
        m_timer.start();
    }
    void reset() {
        m_last = m_clock.now();
        m_longestWall = m_longestOwn = 0;
    }
    double longestWall() const { return m_longestWall; }
    double longestOwn() const { return m_longestOwn; }

private:
    const ThreadClock& m_clock;
    QTimer m_timer;
    ThreadClock::Instant m_last;
    double m_longestWall = 0;
    double m_longestOwn = 0;
};

// Handles events until pred() holds (false after timeoutMs).
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

std::vector<double> Sorted(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The real orders panel, offscreen, on a shop of 500 orders listed today, through the relay: its
// opening, automatic refreshes (one new "Pendente" order arriving before most of them, with the
// new-order alert on), filter searches (some started while an automatic refresh is on its way) and
// status changes. Returns false when a step did not happen in time.
bool LivePanel(WatchedApp& app, int atrasoMs) {
    const TestShop shop = CreateTestShop("Loja do painel");
    const SqlGateway direto(QString::fromStdString(shop.url));
    Preenche(direto, shop.code, 500, 3, 500, 10);

    QThread linha;
    auto* relay = new SlowRelay(quint16(QUrl(QString::fromStdString(shop.url)).port()), atrasoMs);
    relay->moveToThread(&linha);
    linha.start();
    quint16 porta = 0;
    QMetaObject::invokeMethod(
        relay, [relay] { return relay->listen(); }, Qt::BlockingQueuedConnection, &porta);
    if (porta == 0)
        throw std::runtime_error("o relé não abriu uma porta");
    QUrl url(QString::fromStdString(shop.url));
    url.setPort(porta);

    // The desk as the program wires it, signed in to the shop, its data server behind the relay.
    bool ok = true;
    {
        TTabelas tabelas(std::make_unique<SqlGateway>(url.toString()));
        TfrmLoading frmLoading;
        Sessao sessao;
        sessao.FMerchantID = shop.code;
        sessao.operador.name = QStringLiteral("Gerente");
        TfrmPermissaoAcesso frmPermissaoAcesso(sessao);
        BackgroundQueries queries(tabelas, frmLoading, frmPermissaoAcesso, sessao);
        SimulatedMessenger messenger;
        const ThreadClock& clock = app.clock();
        Heartbeat pulso(clock);

        // Opening.
        QPointer<TfrmPedidos> painel;
        pulso.reset();
        app.measure(true);
        QElapsedTimer abertura;
        abertura.start();
        AbrePedidos(nullptr, queries, messenger, {QStringLiteral("Gerente")}, [&](TfrmPedidos& p) {
            painel = &p;
            p.tmAutoBuscaPedido->setInterval(100); // 15 ticks in 1.5 s instead of 15 s
            p.setAlertaNovosPedidos(true);
        });
        if (!WaitUntil(
                [&] { return painel && painel->isVisible() && painel->mt_order().recordCount() > 0; })) {
            std::fprintf(stderr, "o painel não abriu\n");
            return false;
        }
        WaitUntil([&] { return queries.running() == 0; });
        std::printf("painel ao vivo, cada resposta atrasada %d ms por um relé; %d pedidos listados\n",
                    atrasoMs, painel->mt_order().recordCount());
        std::printf(
            "  abertura: %.0f ms até a tela; maior bloqueio da thread de interface %.1f ms (%.1f ms no "
            "relógio, com a espera por processador); evento mais longo %.1f ms: %s\n",
            double(abertura.elapsed()), pulso.longestOwn(), pulso.longestWall(), app.longest(),
            qPrintable(app.what()));

        // What each listing costs the user-interface thread: from the table's reset to the end of
        // the hand-back (rows swapped in, selection, labels, alert).
        std::vector<double> trocas, trocasParede;
        std::optional<ThreadClock::Instant> troca;
        QObject::connect(&painel->mt_order(), &QAbstractItemModel::modelAboutToBeReset, painel,
                         [&] { troca = clock.now(); });
        int listas = 0;
        QObject::connect(painel, &TfrmPedidos::listaAtualizada, painel, [&](int) {
            if (troca) {
                const ThreadClock::Instant fim = clock.now();
                trocas.push_back(ThreadClock::ownMs(*troca, fim));
                trocasParede.push_back(ThreadClock::wallMs(*troca, fim));
            }
            troca.reset();
            ++listas;
        });
        int novos = 0;
        QObject::connect(painel, &TfrmPedidos::novosPedidos, painel,
                         [&](const QList<int>& ids) { novos += int(ids.size()); });

        pulso.reset();
        app.measure(true);
        QElapsedTimer fase;
        fase.start();

        // Automatic refreshes; before most of them a new "Pendente" order arrives (written from
        // another thread, straight to the data server).
        constexpr int kAutomaticas = 6;
        int automaticas = 0;
        for (int i = 0; i < kAutomaticas && ok; ++i) {
            std::thread novo;
            if (i % 3 != 2) {
                novo = std::thread([&direto, code = shop.code] {
                    const QString M = QString::number(code);
                    const SqlReply r = direto.InjectSQL("INSERT INTO mt_order (merchant_id, client_id, "
                                                        "payment_id, status, tipo_saida, date_created, "
                                                        "last_modified, input_type, valor_total, qty_items) "
                                                        "SELECT merchant_id, client_id, payment_id, "
                                                        "'Pendente', tipo_saida, NOW(), NOW(), 'Bot', "
                                                        "valor_total, qty_items FROM mt_order WHERE "
                                                        "merchant_id = " +
                                                        M + " ORDER BY id LIMIT 1");
                    if (r.hasRows())
                        direto.InjectSQL(
                            "INSERT INTO mt_delivery_info (client_id, order_id, phone, address, "
                            "district_name, "
                            "client_name, date_created) SELECT client_id, id, '11987654321', 'Rua A, 1', "
                            "'Centro', 'Cliente novo', date_created FROM mt_order WHERE id = " +
                            QString::number(InsertIdOf(r)));
                });
            }
            const int antes = listas;
            ok = WaitUntil([&] { return listas > antes; });
            if (novo.joinable())
                novo.join(); // long done: the listing took more than the relay's delay
            ++automaticas;
        }

        // Filter searches (each behind the waiting window), half of them started while an automatic
        // refresh is on its way, which then gives way to the search.
        const std::vector<std::function<void()>> acoes = {
            [&] { painel->cbEntregue->setChecked(false); },
            [&] { painel->cbEntregue->setChecked(true); },
            [&] { painel->cbPagamento->setCurrentIndex(1); },
            [&] { painel->cbPagamento->setCurrentIndex(0); },
            [&] { painel->rb24h->setChecked(true); },
            [&] { painel->rbHoje->setChecked(true); },
            [&] { painel->rbEntrega->setChecked(true); },
            [&] { painel->rbSaidaTodos->setChecked(true); },
        };
        int buscas = 0;
        for (size_t i = 0; i < acoes.size() && ok; ++i) {
            if (i % 2 == 1)
                ok = WaitUntil(
                    [&] { return painel->lbBuscaPedidos->text() == QStringLiteral("Buscando..."); });
            const int antes = listas;
            acoes[i]();
            ok = ok && WaitUntil([&] { return listas > antes && queries.running() == 0; });
            ++buscas;
        }

        // Status changes from the pop-up menu (the UPDATE, then the listing again).
        int mudancas = 0;
        for (QAction* item : {painel->Empreparo1, painel->Pronto1, painel->Pendente1}) {
            if (!ok)
                break;
            painel->grdPedidos->selectRow(3);
            const int antes = listas;
            item->trigger();
            ok = WaitUntil([&] { return listas > antes && queries.running() == 0; });
            ++mudancas;
        }
        app.measure(false);
        const double maior = pulso.longestOwn();
        const double longestWall = pulso.longestWall();
        if (!ok)
            std::fprintf(stderr, "um passo do painel ao vivo não terminou a tempo\n");

        const std::vector<double> t = Sorted(trocas);
        const std::vector<double> tp = Sorted(trocasParede);
        std::printf(
            "  em %.1f s: %d atualizações automáticas (%d pedidos novos anunciados), %d buscas por filtro, "
            "%d mudanças de status; %zu listagens trocadas na tela\n",
            fase.elapsed() / 1000.0, automaticas, novos, buscas, mudancas, t.size());
        if (!t.empty())
            std::printf("  troca de ~%d pedidos na tabela da grade, na thread de interface: p50 %.2f ms  máx "
                        "%.2f ms  "
                        "(meta ≤ 5 ms; no relógio, com a espera por processador: p50 %.2f ms  máx %.2f ms)\n",
                        painel->mt_order().recordCount(), t[t.size() / 2], t.back(), tp[tp.size() / 2],
                        tp.back());
        std::printf("  maior bloqueio da thread de interface: %.1f ms (meta ≤ 50 ms; %.1f ms no relógio, com "
                    "a espera "
                    "por processador); evento mais longo %.1f ms: %s\n",
                    maior, longestWall, app.longest(), qPrintable(app.what()));
        QFile carga(QStringLiteral("/proc/loadavg"));
        if (carga.open(QIODevice::ReadOnly))
            std::printf("  carga da máquina (/proc/loadavg): %s\n", carga.readAll().trimmed().constData());
        painel->close();
        WaitUntil([&] { return painel.isNull(); }, 5000);
        WaitUntil([&] { return queries.running() == 0; });
    }
    QMetaObject::invokeMethod(
        relay, [relay] { delete relay; }, Qt::BlockingQueuedConnection);
    linha.quit();
    linha.wait();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    WatchedApp app(argc, argv);
    const bool soPainel = argc > 1 && QByteArray(argv[1]) == "--painel";
    const int outras = argc > 1 && !soPainel ? std::atoi(argv[1]) : 200;
    const int vezes = argc > 2 ? std::atoi(argv[2]) : 200;

    int rc = 0;
    try {
        LocalDataServer servidor;
        if (!soPainel) {
            QElapsedTimer preparo;
            preparo.start();
            for (int i = 0; i < outras; ++i) {
                const TestShop outra = CreateTestShop("Outra loja");
                Preenche(SqlGateway(QString::fromStdString(outra.url)), outra.code, 2000, 3);
            }
            const TestShop shop = CreateTestShop("Loja grande");
            const SqlGateway gw(QString::fromStdString(shop.url));
            Preenche(gw, shop.code, 100000, 3);
            std::printf("preparo: %d outras lojas de 2.000 pedidos, 1 loja de 100.000 pedidos e 300.000 "
                        "linhas em %.1f s\n",
                        outras, preparo.elapsed() / 1000.0);

            const QDateTime now = QDateTime::currentDateTime();
            OrderFilter hoje;
            OrderFilter h24;
            h24.periodo = OrderPeriod::Last24h;
            OrderFilter status;
            status.periodo = OrderPeriod::Last24h;
            status.emPreparo = status.pronto = status.entregue = status.cancelado = false;
            const struct {
                const char* nome;
                QString sql;
            } casos[] = {{"Hoje", OrderListSql(hoje, shop.code, now)},
                         {"24h", OrderListSql(h24, shop.code, now)},
                         {"24h, só Saiu para entrega", OrderListSql(status, shop.code, now)}};
            for (const auto& c : casos) {
                const int linhas = gw.InjectSQL(c.sql).rows().count();
                const Figures f = Measure(gw, c.sql, vezes);
                std::printf(
                    "listagem %-28s %4d linhas  p50 %6.2f ms  p95 %6.2f ms  máx %6.2f ms  (%d pedidos)\n",
                    c.nome, linhas, f.p50, f.p95, f.max, vezes);
                MostraPlano(servidor.envDir(), shop.code, c.sql);
            }

            // The refresh's cost on the user-interface thread: 500 orders swapped into the table a grid
            // shows.
            const QString quinhentos = OrderListHeadSql(shop.code) + "ORDER BY mt_order.id DESC LIMIT 500";
            const SqlReply r = gw.InjectSQL(quinhentos);
            auto tabela = NovaTabela(QStringLiteral("mt_order"));
            QTableView grade;
            auto* modelo = new ui::GridColumns(
                *tabela, {{"id", "Pedido Nº"}, {"imp_cliente", "Nome"}, {"status", "Status"}}, {}, &grade);
            ui::setUpGrid(&grade, modelo, *tabela);
            grade.resize(1200, 700);
            grade.show();
            std::vector<double> ms;
            for (int i = 0; i < 50; ++i) {
                LoadedRows linhas = PrepareRows(*tabela, r.json()); // on the worker, in the desk
                QElapsedTimer t;
                t.start();
                tabela->swapIn(std::move(linhas));
                grade.viewport()->repaint();
                ms.push_back(t.nsecsElapsed() / 1e6);
            }
            std::sort(ms.begin(), ms.end());
            std::printf("troca de 500 pedidos na tabela da grade (com a pintura): p50 %.2f ms  p95 %.2f ms  "
                        "máx %.2f ms\n",
                        ms[ms.size() / 2], ms[size_t(ms.size() * 0.95)], ms.back());
        }
        if (!LivePanel(app, 700))
            rc = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    return rc;
}
