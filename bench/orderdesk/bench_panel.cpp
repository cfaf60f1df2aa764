// The orders panel under load (not run by ctest):
//   build/bench/orderdesk/bench_panel [other-shops] [requests]
// Starts its own data server in a temporary folder, fills one shop with 100,000 orders and 300,000
// cart lines beside other shops of 2,000 orders each (200 by default), then prints:
//   - the p50/p95/max time of the panel's listing ("Hoje", "24h", a status filter) through HTTP,
//     as the desk sends it (goal: p95 <= 20 ms);
//   - the user-interface thread's cost of a refresh of 500 listed orders (the swap into a table
//     shown by a grid; goal <= 5 ms).

#include "LojaBench.h"
#include "TestServer.h"
#include "data/SqlGateway.h"
#include "data/uTabelas.h"
#include "orderdesk/PedidosSql.h"
#include "ui/Grade.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

struct Figuras {
    double p50, p95, max;
};

Figuras Mede(const SqlGateway& gw, const QString& sql, int vezes) {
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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int outras = argc > 1 ? std::atoi(argv[1]) : 200;
    const int vezes = argc > 2 ? std::atoi(argv[2]) : 200;

    QTemporaryDir env;
    if (!IniciaServidor(env.path()))
        return 1;
    int rc = 0;
    try {
        QElapsedTimer preparo;
        preparo.start();
        for (int i = 0; i < outras; ++i) {
            const TestShop outra = CreateTestShop("Outra loja");
            Preenche(SqlGateway(QString::fromStdString(outra.url)), outra.code, 2000, 3);
        }
        const TestShop shop = CreateTestShop("Loja grande");
        const SqlGateway gw(QString::fromStdString(shop.url));
        Preenche(gw, shop.code, 100000, 3);
        std::printf("preparo: %d outras lojas de 2.000 pedidos, 1 loja de 100.000 pedidos e 300.000 linhas em %.1f s\n",
                    outras, preparo.elapsed() / 1000.0);

        const QDateTime agora = QDateTime::currentDateTime();
        FiltroPedidos hoje;
        FiltroPedidos h24;
        h24.periodo = PeriodoPedidos::Ultimas24h;
        FiltroPedidos status;
        status.periodo = PeriodoPedidos::Ultimas24h;
        status.emPreparo = status.pronto = status.entregue = status.cancelado = false;
        const struct {
            const char* nome;
            QString sql;
        } casos[] = {{"Hoje", OrderListSql(hoje, shop.code, agora)},
                     {"24h", OrderListSql(h24, shop.code, agora)},
                     {"24h, só Saiu para entrega", OrderListSql(status, shop.code, agora)}};
        for (const auto& c : casos) {
            const int linhas = gw.InjectSQL(c.sql).rows().count();
            const Figuras f = Mede(gw, c.sql, vezes);
            std::printf("listagem %-28s %4d linhas  p50 %6.2f ms  p95 %6.2f ms  máx %6.2f ms  (%d pedidos)\n", c.nome,
                        linhas, f.p50, f.p95, f.max, vezes);
            MostraPlano(env.path(), shop.code, c.sql);
        }

        // The refresh's cost on the user-interface thread: 500 orders swapped into the table a grid shows.
        const QString quinhentos = OrderListHeadSql(shop.code) + "ORDER BY mt_order.id DESC LIMIT 500";
        const SqlReply r = gw.InjectSQL(quinhentos);
        auto tabela = NovaTabela(QStringLiteral("mt_order"));
        QTableView grade;
        auto* modelo = new ui::ColunasGrade(*tabela, {{"id", "Pedido Nº"}, {"imp_cliente", "Nome"}, {"status", "Status"}},
                                            {}, &grade);
        ui::PreparaGrade(&grade, modelo, *tabela);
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
        std::printf("troca de 500 pedidos na tabela da grade (com a pintura): p50 %.2f ms  p95 %.2f ms  máx %.2f ms\n",
                    ms[ms.size() / 2], ms[size_t(ms.size() * 0.95)], ms.back());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    ParaServidor(env.path());
    return rc;
}
