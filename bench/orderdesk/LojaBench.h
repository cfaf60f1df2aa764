#pragma once
// The bench shop of the order desk benchmarks: one shop filled with many orders, their customers,
// delivery records and cart lines, built inside the data server; and the query plan of a listing.
// Used by bench_panel and bench_reports, each with its own data server (LocalDataServer).

#include "data/SqlGateway.h"

#include <QByteArray>
#include <QString>

// Sends sql; throws std::runtime_error on an error reply.
void Executa(const SqlGateway& gw, const QString& sql);

// Customers, orders, delivery records and cart lines for one shop, built inside the data server by
// doubling INSERT ... SELECT statements: up to `hoje` orders (at most 1,024) within the last
// `minutos` minutes, the others spread over the last ~500 days; the statuses taken in turn, two of
// seven cancelled; payment method 1, product 1 on every line.
void Preenche(const SqlGateway& gw, int merchantId, int pedidos, int linhasPorPedido, int hoje = 300,
              int minutos = 600);

// Runs sql with the mariadb client on the socket of the bench's own server (found through the
// fixture's folder envDir), as the OS user that started it; its output, or empty with erro set.
QByteArray MariaDb(const QString& envDir, int shopCode, const QString& sql, QString* erro);

// Prints MariaDB's plan of sql for the shop (the mariadb client on the socket of the bench's own
// server, found through the fixture's folder envDir).
void MostraPlano(const QString& envDir, int shopCode, const QString& sql);
