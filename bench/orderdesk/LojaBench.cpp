/*
 * Fills a shop with synthetic orders and shows how MariaDB would run a query on them. The filling
 * goes through the gateway in dependency order: customers first, then orders selected from the
 * customers, then delivery records and cart lines selected from the orders. Plans take another
 * road: MostraPlano puts EXPLAIN before the query and MariaDb runs it with the command-line client
 * on the server's socket. A statement refused by the gateway throws, while a client failure comes
 * back as text.
 */
#include "LojaBench.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

void Executa(const SqlGateway& gw, const QString& sql) {
    const SqlReply r = gw.InjectSQL(sql);
    if (r.isError())
        throw std::runtime_error("SQL recusado: " + r.message().toStdString() + "\n" + sql.left(300).toStdString());
}

// Expects a freshly created shop: the INSERT ... SELECT statements read whole tables without a
// merchant condition, so rows already there would be multiplied too.
void Preenche(const SqlGateway& gw, int merchantId, int pedidos, int linhasPorPedido, int hoje, int minutos) {
    const QString M = QString::number(merchantId);
    Executa(gw, "INSERT INTO mt_client (name, merchant_id) VALUES ('Cliente', " + M + ")");
    // Each pass copies the whole table, so one customer becomes 2, 4 and finally 1,024. The first
    // batch of orders takes one customer each, which is why hoje may not exceed that number.
    for (int i = 0; i < 10; ++i)
        Executa(gw, "INSERT INTO mt_client (name, merchant_id) SELECT CONCAT('Cliente ', id), merchant_id FROM mt_client");
    Executa(gw, "INSERT INTO mt_client_phone (client_id, phone, major) SELECT id, CONCAT('119', LPAD(id, 8, '0')), 's' FROM mt_client");
    Executa(gw, "INSERT INTO mt_client_address (client_id, address, district_id, major) SELECT id, 'Rua A, 1', 1, 's' FROM mt_client");
    hoje = std::min(hoje, pedidos);
    Executa(gw, QStringLiteral(
        "INSERT INTO mt_order (merchant_id, client_id, payment_id, status, tipo_saida, date_created, last_modified, "
        "input_type, valor_total, qty_items) SELECT %1, id, 1, ELT(1 + MOD(id, 7), 'Pendente', 'Em preparo', 'Pronto', "
        "'Saiu para entrega', 'Entregue', 'Cancelado', 'Cancelado pelo cliente'), ELT(1 + MOD(id, 3), 'Entrega', "
        "'Retirada', 'Mesa'), NOW() - INTERVAL MOD(id, %3) MINUTE, NOW(), IF(MOD(id, 2), 'Bot', 'Caixa'), 25.5, 3 "
        "FROM mt_client ORDER BY id LIMIT %2").arg(M).arg(hoje).arg(minutos));
    int total = hoje;
    // Each pass copies the orders so far, 1, 2, 4... days further back, so every block of `hoje`
    // orders lands on a day of its own. With 300 and 100,000, the total goes 300, 600, 1,200 up to
    // 76,800, and the last pass adds only the missing 23,200. hoje must be at least 1, since
    // doubling nothing never reaches the target.
    for (int k = 0; total < pedidos; ++k) {
        const int mais = std::min(total, pedidos - total);
        Executa(gw, QStringLiteral(
            "INSERT INTO mt_order (merchant_id, client_id, payment_id, status, tipo_saida, date_created, last_modified, "
            "input_type, valor_total, qty_items) SELECT merchant_id, client_id, payment_id, status, tipo_saida, "
            "date_created - INTERVAL %1 DAY, last_modified, input_type, valor_total, qty_items FROM mt_order "
            "ORDER BY id LIMIT %2").arg(1 << k).arg(mais));
        total += mais;
    }
    Executa(gw, "INSERT INTO mt_delivery_info (client_id, order_id, phone, address, district_name, client_name, "
                "date_created) SELECT o.client_id, o.id, '11987654321', 'Rua A, 1', 'Centro', c.name, o.date_created "
                "FROM mt_order o, mt_client c WHERE c.id = o.client_id");
    // One line per order in each pass: 100,000 orders and 3 passes give 300,000 lines.
    for (int i = 0; i < linhasPorPedido; ++i)
        Executa(gw, "INSERT INTO mt_cart (order_id, date_created, descricao_produto, valor_unit, product_id, qtd, total) "
                    "SELECT id, date_created, 'X-Burger', 8.5, 1, 1, 8.5 FROM mt_order");
}

// From MariaDB itself (the data server accepts no EXPLAIN), as the OS user that started the server.
QByteArray MariaDb(const QString& envDir, int shopCode, const QString& sql, QString* erro) {
    QFile dataDirFile(QDir(envDir).filePath(QStringLiteral("data_dir")));
    if (!dataDirFile.open(QIODevice::ReadOnly)) {
        *erro = QStringLiteral("sem data_dir");
        return {};
    }
    const QString dataDir = QString::fromUtf8(dataDirFile.readAll()).trimmed();
    // Qt lists sockets as system files, so without QDir::System the search would not find it.
    QDirIterator it(dataDir, {QStringLiteral("mysqld.sock")}, QDir::System | QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext()) {
        *erro = QStringLiteral("sem mysqld.sock");
        return {};
    }
    QProcess client;
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--socket=") + it.next(), QStringLiteral("--batch"), QStringLiteral("shop_%1").arg(shopCode),
                  QStringLiteral("-e"), sql});
    if (!client.waitForFinished(120000) || client.exitCode() != 0) {
        *erro = QString::fromUtf8(client.readAllStandardError().trimmed());
        return {};
    }
    return client.readAllStandardOutput();
}

void MostraPlano(const QString& envDir, int shopCode, const QString& sql) {
    QString erro;
    const QByteArray plano = MariaDb(envDir, shopCode, QStringLiteral("EXPLAIN ") + sql, &erro);
    if (!erro.isEmpty()) {
        std::printf("    (EXPLAIN falhou: %s)\n", erro.toUtf8().constData());
        return;
    }
    // Columns: id select_type table type possible_keys key key_len ref rows Extra
    for (const QByteArray& line : plano.split('\n')) {
        const QList<QByteArray> c = line.split('\t');
        // Batch output is tab-separated and starts with the column names, which print as the
        // table's heading. The empty piece after the last newline has a single column and is
        // skipped here.
        if (c.size() >= 10)
            std::printf("    %-8s %-18s %-7s %-26s %8s  %s\n", c[1].constData(), c[2].constData(), c[3].constData(),
                        c[5].constData(), c[8].constData(), c[9].constData());
    }
}
