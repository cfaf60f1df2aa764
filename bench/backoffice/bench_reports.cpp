// The reports on a large shop (not run by ctest):
//   build/bench/backoffice/bench_reports [requests]
// Starts its own data server in a temporary folder, fills the bench shop of the orders panel
// benchmark (100,000 orders, 300,000 cart lines; LojaBench), then prints for each report's query
// over the last 30 days the p50/p95/max time the data server took (from its log; goal: <= 200 ms)
// and through HTTP on this machine (with the local round trip), the rows it returned and MariaDB's
// plan.

#include "LocalDataServer.h"
#include "LojaBench.h"
#include "TestServer.h"
#include "backoffice/ReportsSql.h"
#include "data/SqlGateway.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

struct Figuras {
    double p50, p95, max;
};

Figuras Ordena(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return {0, 0, 0};
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))], ms.back()};
}

// The times of the last n requests in the data server's log ("... 200 881B 7ms shop=1").
std::vector<double> TemposDoServidor(const QString& envDir, int n) {
    QFile dataDir(QDir(envDir).filePath(QStringLiteral("data_dir")));
    if (!dataDir.open(QIODevice::ReadOnly))
        return {};
    QFile log(QDir(QString::fromUtf8(dataDir.readAll()).trimmed()).filePath(QStringLiteral("serve.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression linha(QStringLiteral(" 200 \\d+B (\\d+)ms "));
    std::vector<double> ms;
    for (const QByteArray& l : log.readAll().split('\n')) {
        const auto m = linha.match(QString::fromUtf8(l));
        if (m.hasMatch())
            ms.push_back(m.captured(1).toDouble());
    }
    if (int(ms.size()) > n)
        ms.erase(ms.begin(), ms.end() - n);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int vezes = argc > 1 ? std::atoi(argv[1]) : 30;

    int rc = 0;
    try {
        const LocalDataServer servidor;
        const QString env = servidor.envDir();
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
        // Statistics as a shop's settle after its orders came in day by day (a bulk load leaves
        // them half-counted, and the plans would follow the load instead of the shop).
        QString erro;
        MariaDb(env, shop.code, QStringLiteral("ANALYZE TABLE mt_order, mt_cart, mt_product, mt_category"), &erro);
        if (!erro.isEmpty())
            std::printf("(ANALYZE falhou: %s)\n", erro.toUtf8().constData());
        std::printf("preparo: 1 loja de 100.000 pedidos e 300.000 linhas em %.1f s\n", preparo.elapsed() / 1000.0);

        const QDate hoje = QDate::currentDate();
        const DateRange dias30 = RangeOfPeriod(ReportPeriod::Last30Days, hoje);
        const struct {
            const char* nome;
            QString sql;
        } casos[] = {
            {"Vendas, 30 dias", SalesSql(shop.code, dias30, kAllPayments)},
            {"Vendas por dia, 30 dias", SalesPerDaySql(shop.code, dias30)},
            {"Mais vendidos, 30 dias", BestSellersSql(shop.code, dias30, kAllCategories)},
            {"Faturamento", RevenueSql(shop.code, hoje)},
            {"Faturamento por dia, mês", SalesPerDaySql(shop.code, MonthOf(hoje))},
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
            const Figuras http = Ordena(ms);
            const Figuras servidor = Ordena(TemposDoServidor(env, vezes));
            std::printf("%-26s %4d linhas  servidor p50 %5.0f ms  p95 %5.0f ms  máx %5.0f ms   HTTP p50 %7.2f ms  "
                        "p95 %7.2f ms  (%d vezes)\n",
                        c.nome, linhas, servidor.p50, servidor.p95, servidor.max, http.p50, http.p95, vezes);
            MostraPlano(env, shop.code, c.sql);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    return rc;
}
