// The reports on a large shop (not run by ctest):
//   build/bench/backoffice/bench_reports [requests]
// Starts its own data server in a temporary folder, fills the bench shop of the orders panel
// benchmark (100,000 orders, 300,000 cart lines; LojaBench), then prints for each report's query
// over the last 30 days the p50/p95/max time through HTTP on this machine (the data server's time
// plus the local round trip; goal: <= 200 ms), the rows it returned and MariaDB's plan.

#include "LojaBench.h"
#include "TestServer.h"
#include "backoffice/RelatoriosSql.h"
#include "data/SqlGateway.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int vezes = argc > 1 ? std::atoi(argv[1]) : 30;

    QTemporaryDir env;
    if (!IniciaServidor(env.path()))
        return 1;
    int rc = 0;
    try {
        QElapsedTimer preparo;
        preparo.start();
        const TestShop shop = CreateTestShop("Loja grande");
        const SqlGateway gw(QString::fromStdString(shop.url));
        const QString M = QString::number(shop.code);
        // The product of every cart line, in a category, for the best sellers.
        Executa(gw, "INSERT INTO mt_category (id, name, merchant_id) VALUES (1, 'Lanches', " + M + ")");
        Executa(gw, "INSERT INTO mt_product (id, name, category_id, value, merchant_id) VALUES (1, 'X-Burger', 1, 8.5, " +
                        M + ")");
        Preenche(gw, shop.code, 100000, 3);
        std::printf("preparo: 1 loja de 100.000 pedidos e 300.000 linhas em %.1f s\n", preparo.elapsed() / 1000.0);

        const QDate hoje = QDate::currentDate();
        const Intervalo dias30 = IntervaloDoPeriodo(Periodo::Ultimos30Dias, hoje);
        const struct {
            const char* nome;
            QString sql;
        } casos[] = {
            {"Vendas, 30 dias", VendasSql(shop.code, dias30, kTodosPagamentos)},
            {"Vendas por dia, 30 dias", VendasPorDiaSql(shop.code, dias30)},
            {"Mais vendidos, 30 dias", MaisVendidosSql(shop.code, dias30, kTodasCategorias)},
            {"Faturamento", FaturamentoSql(shop.code, hoje)},
            {"Faturamento por dia, mês", VendasPorDiaSql(shop.code, MesDe(hoje))},
        };
        for (const auto& c : casos) {
            std::vector<double> ms;
            int linhas = 0;
            for (int i = 0; i < vezes; ++i) {
                QElapsedTimer t;
                t.start();
                const SqlReply r = gw.InjectSQL(c.sql);
                ms.push_back(t.nsecsElapsed() / 1e6);
                if (r.isError())
                    throw std::runtime_error(std::string(c.nome) + ": " + r.message().toStdString());
                linhas = r.rows().count();
            }
            std::sort(ms.begin(), ms.end());
            std::printf("%-26s %4d linhas  p50 %7.2f ms  p95 %7.2f ms  máx %7.2f ms  (%d vezes)\n", c.nome, linhas,
                        ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))], ms.back(),
                        vezes);
            MostraPlano(env.path(), shop.code, c.sql);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    ParaServidor(env.path());
    return rc;
}
