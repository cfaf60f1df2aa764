/*
 * Builds the SQL texts of the reports, turns the server's replies into amounts and counts, and
 * lays the results out as a printout or as CSV. Nothing here sends a query: the caller runs the
 * text and hands the reply to the matching reader. Builder and reader are tied by the column
 * aliases alone, so an alias renamed in a query must be renamed in its reader too. The functions
 * keep no state between calls, and today's date comes in as a parameter, never from the clock.
 */
#include "backoffice/ReportsSql.h"

#include "data/uFormat.h"
#include "data/uFunctions.h"
#include "data/uJson.h"

#include <map>

// Steps back with addDays, so month ends need no care: for 2026-03-10, Last15Days starts on
// 2026-02-23 and ends on 2026-03-10.
DateRange RangeOfPeriod(ReportPeriod periodo, const QDate& hoje) {
    switch (periodo) {
    case ReportPeriod::Today:
        return {hoje, hoje};
    case ReportPeriod::Yesterday:
        return {hoje.addDays(-1), hoje.addDays(-1)};
    case ReportPeriod::Last15Days:
        return {hoje.addDays(-15), hoje};
    case ReportPeriod::Last30Days:
        return {hoje.addDays(-30), hoje};
    }
    // Reached only by a value outside the enumerators; it counts as today.
    return {hoje, hoje};
}

// The last day is the day before the next month's first, which gets month lengths and leap years
// right: 2026-02-10 goes to 2026-02-01, then 2026-03-01, then back to 2026-02-28.
DateRange MonthOf(const QDate& dia) {
    const QDate primeiro(dia.year(), dia.month(), 1);
    return {primeiro, primeiro.addMonths(1).addDays(-1)};
}

QString RangeStartSql(const QDate& dia) {
    return Quoted(dia.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
}

// BETWEEN includes both ends, so the time must be the day's last second; a bare date would mean
// midnight and drop that day's orders.
QString RangeEndSql(const QDate& dia) {
    return Quoted(dia.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59"));
}

// Validity is tested first because an invalid QDate sorts before the valid ones: a missing start
// date would pass the comparison below. A range of one day is accepted.
QString CheckRange(const DateRange& intervalo) {
    if (!intervalo.inicio.isValid() || !intervalo.fim.isValid())
        return QStringLiteral("Informe a data inicial e a data final.");
    return intervalo.inicio > intervalo.fim ? kStartAfterEnd : QString();
}

QString ReportPaymentsSql(int merchantId) {
    return QStringLiteral("SELECT * FROM\tmt_payment WHERE merchant_id = ") + QString::number(merchantId) +
           QStringLiteral(" ORDER BY id ASC");
}

QString ReportCategoriesSql(int merchantId) {
    return QStringLiteral("SELECT * FROM\tmt_category WHERE merchant_id = ") + QString::number(merchantId) +
           QStringLiteral(" ORDER BY id ASC");
}

// The outer query finds the payment methods that have a matching order, so a method without sales
// gets no row. The two subqueries then count and sum the orders of the method in that row, tied to
// it through the alias pp_id. The date, status and merchant conditions stand in all three places
// and must change together, or the figures stop agreeing with the rows listed.
QString SalesSql(int merchantId, const DateRange& intervalo, const QString& pagamento) {
    const QString M = QString::number(merchantId);
    const QString start = RangeStartSql(intervalo.inicio);
    const QString end = RangeEndSql(intervalo.fim);
    // For "no filter" the pattern is made of wildcards alone, so the LIKE stays in the query and
    // lets any name through; otherwise the chosen name is the pattern.
    const QString filtro = Quoted(pagamento == kAllPayments ? QStringLiteral("%%") : pagamento);
    return "SELECT DISTINCT    mt_payment.id AS pp_id,    mt_payment.name AS payment_name,   "
           "(SELECT COUNT(mt_order.id) FROM mt_order    WHERE mt_order.payment_id = mt_payment.id    "
           "AND mt_order.status <> 'Cancelado'    AND mt_order.status <> 'Cancelado pelo cliente'    "
           "AND mt_order.date_created BETWEEN " +
           start + " AND " + end + " " + "   AND mt_order.merchant_id = " + M + " " +
           "   AND mt_payment.id = pp_id) AS qtd_pedidos, " +
           "  (SELECT SUM(mt_order.valor_total) FROM mt_order " +
           "   WHERE mt_order.payment_id = mt_payment.id " + "   AND mt_order.status <> 'Cancelado' " +
           "   AND mt_order.status <> 'Cancelado pelo cliente' " + "   AND mt_order.date_created BETWEEN " +
           start + " AND " + end + " " + "   AND mt_order.merchant_id = " + M + " " +
           "   AND mt_payment.id = pp_id) AS valor_total " + "FROM mt_order, mt_payment " +
           "WHERE mt_order.payment_id = mt_payment.id " + "AND  mt_order.status <> 'Cancelado' " +
           "AND  mt_order.status <> 'Cancelado pelo cliente' " + "AND mt_order.date_created BETWEEN " +
           start + " AND " + end + " " + "AND mt_order.merchant_id = " + M + " " +
           "AND mt_payment.name LIKE " + filtro + " " + "GROUP BY mt_payment.name " +
           "ORDER BY mt_payment.id ASC";
}

// The subqueries list the same tables as the outer query, so inside them mt_product means their
// own copy; the alias p_product_id is what ties qtd and total to the outer row's product.
// total_geral leaves that condition out on purpose of its meaning: it is the sum over all products
// the filter admits, repeated on each row.
QString BestSellersSql(int merchantId, const DateRange& intervalo, const QString& categoria) {
    const QString M = QString::number(merchantId);
    const QString start = RangeStartSql(intervalo.inicio);
    const QString end = RangeEndSql(intervalo.fim);
    const QString filtro = Quoted(categoria == kAllCategories ? QStringLiteral("%%") : categoria);
    // FROM and join shared by the two money sums; the quantity subquery spells out its own, so a
    // change to the join belongs there as well.
    const QString soma =
        " FROM mt_order, mt_cart, mt_product, mt_category WHERE mt_order.id = mt_cart.order_id ";
    // The final ORDER BY goes by column position: quantity, then value, both descending, then
    // product name and category name. A column added before these shifts the numbers.
    return "SELECT DISTINCT    mt_product.id AS p_product_id,    mt_category.name AS category_name,    "
           "mt_product.name AS product_name,    (SELECT SUM(mt_cart.qtd) FROM mt_order, mt_cart, mt_product, "
           "mt_category WHERE mt_order.id = mt_cart.order_id    AND mt_cart.product_id = mt_product.id AND "
           "mt_product.category_id = mt_category.id    AND mt_order.date_created BETWEEN " +
           start + " AND " + end + " " +
           "   AND  mt_order.status <> 'Cancelado' AND  mt_order.status <> 'Cancelado pelo cliente' " +
           "   AND mt_product.id = p_product_id AND mt_category.name LIKE " + filtro + " " +
           "   AND mt_order.merchant_id = " + M + ") AS qtd, " + "   (SELECT SUM(mt_cart.total)" + soma +
           "   AND mt_cart.product_id = mt_product.id AND mt_product.category_id = mt_category.id " +
           "   AND mt_order.date_created BETWEEN " + start + " AND " + end + " " +
           "   AND  mt_order.status <> 'Cancelado' AND  mt_order.status <> 'Cancelado pelo cliente' " +
           "   AND mt_product.id = p_product_id AND mt_category.name LIKE " + filtro + " " +
           "   AND mt_order.merchant_id = " + M + ") AS total, " + "   (SELECT SUM(mt_cart.total)" + soma +
           "   AND mt_cart.product_id = mt_product.id AND mt_product.category_id = mt_category.id " +
           "   AND mt_order.date_created BETWEEN " + start + " AND " + end + " " +
           "   AND  mt_order.status <> 'Cancelado' AND  mt_order.status <> 'Cancelado pelo cliente' " +
           "   AND mt_category.name LIKE " + filtro + " " + "   AND mt_order.merchant_id = " + M +
           ") AS total_geral " + "FROM mt_order, mt_cart, mt_product, mt_category " +
           "WHERE mt_order.id = mt_cart.order_id " + "AND mt_cart.product_id = mt_product.id " +
           "AND mt_product.category_id = mt_category.id " + "AND mt_order.date_created BETWEEN " + start +
           " AND " + end + " " + "AND mt_order.status <> 'Cancelado' " +
           "AND mt_order.status <> 'Cancelado pelo cliente' " + "AND mt_order.merchant_id = " + M + " " +
           "AND mt_category.name LIKE " + filtro + " " + "ORDER BY 4 DESC, 5 DESC, 3 ASC, 2 ASC";
}

// The board's sixteen values in one pass over the shop's orders (conditional aggregates), instead of
// one subquery per value: the same row, read from the date index alone.
QString RevenueSql(int merchantId, const QDate& hoje) {
    const QString M = QString::number(merchantId);
    // The all-time values need no date condition, so they are plain aggregates; the loop below
    // appends the same four for each period, giving four times four.
    QString sql = QStringLiteral("SELECT SUM(valor_total) AS total_todo, SUM(subtotal) AS subtotal_todo, "
                                 "COUNT(id) AS qtd_pedidos_todo, AVG(subtotal) AS ticket_medio_todo");
    const DateRange ontem{hoje.addDays(-1), hoje.addDays(-1)};
    // The names become alias suffixes, as in total_hoje, and ReadRevenue asks for exactly these.
    const std::pair<const char*, DateRange> faixas[] = {
        {"hoje", {hoje, hoje}}, {"mes", MonthOf(hoje)}, {"ontem", ontem}};
    for (const auto& [nome, faixa] : faixas) {
        // The CASE has no ELSE, so an order outside the period yields NULL, which SUM, COUNT and
        // AVG skip. An ELSE 0 would make COUNT take in the shop's other orders and pull the
        // average down.
        const QString quando = "CASE WHEN date_created BETWEEN " + RangeStartSql(faixa.inicio) + " AND " +
                               RangeEndSql(faixa.fim) + " THEN ";
        const QString n = QLatin1String(nome);
        sql += ", SUM(" + quando + "valor_total END) AS total_" + n + ", SUM(" + quando +
               "subtotal END) AS subtotal_" + n + ", COUNT(" + quando + "id END) AS qtd_pedidos_" + n +
               ", AVG(" + quando + "subtotal END) AS ticket_medio_" + n;
    }
    // One prefix covers both "Cancelado" and "Cancelado pelo cliente", given a collation that
    // ignores case.
    return sql + " FROM mt_order WHERE status NOT LIKE 'CANCELADO%' AND merchant_id = " + M;
}

// The day is formatted as yyyy-mm-dd because ReadSalesPerDay parses it as an ISO date and matches
// it to the calendar. Days without orders give no row here; that reader fills them in.
QString SalesPerDaySql(int merchantId, const DateRange& intervalo) {
    return QStringLiteral("SELECT DATE_FORMAT(date_created, '%Y-%m-%d') AS dia, COUNT(id) AS pedidos, "
                          "SUM(valor_total) AS total FROM mt_order WHERE merchant_id = ") +
           QString::number(merchantId) +
           QStringLiteral(" AND status NOT LIKE 'CANCELADO%' AND date_created BETWEEN ") +
           RangeStartSql(intervalo.inicio) + QStringLiteral(" AND ") + RangeEndSql(intervalo.fim) +
           QStringLiteral(" GROUP BY dia ORDER BY dia ASC");
}

// Builds each key from a base and a period suffix, "ticket_medio_" and "mes" giving
// ticket_medio_mes, so one lambda reads all four cards.
Revenue ReadRevenue(const SqlReply& reply) {
    const JsonRows rows = reply.orThrow().rows();
    if (rows.count() == 0)
        throw DataError("revenue reply without a row");
    const JsonRow& r = rows[0];
    auto cartao = [&](const QString& sufixo) {
        // Returns the bytes by value; constData() below points into that temporary, which lives
        // until the full expression ends, so the pointer must not be kept in a variable.
        auto key = [&](const char* base) { return (QLatin1String(base) + sufixo).toLatin1(); };
        auto valor = [&](const char* base) { return Money::fromDouble(JsonFloat(r, key(base).constData())); };
        return RevenueCard{valor("subtotal_"), valor("total_"), JsonInt(r, key("qtd_pedidos_").constData()),
                           valor("ticket_medio_")};
    };
    return Revenue{cartao(QStringLiteral("ontem")), cartao(QStringLiteral("hoje")),
                   cartao(QStringLiteral("mes")), cartao(QStringLiteral("todo"))};
}

// Indexes the reply by date, then walks the calendar rather than the rows. For the 1st to the 3rd
// with a row for the 2nd alone, the result has three entries, the first and last at zero. Rows
// dated outside the range are never looked up.
std::vector<DaySales> ReadSalesPerDay(const SqlReply& reply, const DateRange& intervalo) {
    std::map<QDate, DaySales> porDia;
    const JsonRows rows = reply.orThrow().rows();
    for (int i = 0; i < rows.count(); ++i) {
        const QDate dia = QDate::fromString(JsonText(rows[i], "dia"), Qt::ISODate);
        porDia[dia] =
            DaySales{dia, JsonInt(rows[i], "pedidos"), Money::fromDouble(JsonFloat(rows[i], "total"))};
    }
    std::vector<DaySales> dias;
    // The isValid test is what ends the loop for an invalid start: adding days to an invalid date
    // leaves it invalid, and it would compare below a valid end for ever. A start after the end
    // gives an empty list.
    for (QDate d = intervalo.inicio; d.isValid() && d <= intervalo.fim; d = d.addDays(1)) {
        const auto it = porDia.find(d);
        dias.push_back(it != porDia.end() ? it->second : DaySales{d, 0, Money()});
    }
    return dias;
}

// Keeps the reply's row order, which SalesSql sets by payment id; an error reply throws before any
// row is read.
std::vector<SalesRow> ReadSales(const SqlReply& reply) {
    std::vector<SalesRow> linhas;
    const JsonRows rows = reply.orThrow().rows();
    for (int i = 0; i < rows.count(); ++i)
        linhas.push_back(SalesRow{JsonText(rows[i], "payment_name"), JsonInt(rows[i], "qtd_pedidos"),
                                  Money::fromDouble(JsonFloat(rows[i], "valor_total"))});
    return linhas;
}

// Adds up Money values, not doubles, so no rounding creeps in between rows; an empty list totals
// zero.
Money SalesTotal(const std::vector<SalesRow>& linhas) {
    Money total;
    for (const SalesRow& l : linhas)
        total += l.total;
    return total;
}

QString ReaisText(Money value) {
    return QStringLiteral("R$ ") + value.text();
}

Printout SalesReportPrintout(const DateRange& intervalo, const std::vector<SalesRow>& linhas,
                             const ShopInfo& loja) {
    Printout out;
    // Takes the cell by value and returns the changed copy, so a cell can be marked for wrapping
    // inside the row's braces.
    auto wrapped = [](PrintCell c) {
        c.wrap = true;
        return c;
    };
    out.text(QStringLiteral("Relatório de venda"), Qt::AlignHCenter, true)
        .rule()
        .field(QStringLiteral("Data Inicial:"), DateText(intervalo.inicio))
        .field(QStringLiteral("Data Final:"), DateText(intervalo.fim))
        .rule()
        .row({printCell(QStringLiteral("Pagamento"), 2, 40, Qt::AlignLeft, true),
              printCell(QStringLiteral("Qtd."), 40, 50, Qt::AlignRight, true),
              printCell(QStringLiteral("Total"), 50, 71, Qt::AlignRight, true)})
        .rule();
    // The columns repeat the heading's positions so that figures stand under their titles; the
    // name stops at 38 instead of 40, leaving a gap before the count when a long name wraps.
    for (const SalesRow& l : linhas)
        out.row({wrapped(printCell(l.pagamento, 2, 38, Qt::AlignLeft, false)),
                 printCell(QString::number(l.pedidos), 40, 50, Qt::AlignRight, false),
                 printCell(l.total.text(), 50, 71, Qt::AlignRight, false)});
    out.rule().field(QStringLiteral("Total Geral:"), ReaisText(SalesTotal(linhas))).rule();
    printShopMessage(out, loja);
    return out;
}

QString CsvText(const QStringList& heads, const std::vector<QStringList>& rows) {
    auto line = [](const QStringList& fields) {
        QStringList out;
        // Copies each field, since quoting changes it. Inner quotes are doubled before the outer
        // pair is added, so the outer pair is not doubled itself: Pizza "G"; 2 becomes "Pizza
        // ""G""; 2".
        for (QString f : fields) {
            if (f.contains(QLatin1Char(';')) || f.contains(QLatin1Char('"')) ||
                f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r')))
                f = QLatin1Char('"') + f.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            out << f;
        }
        return out.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    };
    QString csv = line(heads);
    for (const QStringList& r : rows)
        csv += line(r);
    return csv;
}

// Titles and values are both gathered by walking colunas, which keeps them aligned; a table
// without records gives the heading line alone.
QString CsvOfTable(const MemTable& table, const CsvColumns& colunas) {
    QStringList heads;
    for (const auto& c : colunas)
        heads << c.second;
    std::vector<QStringList> rows;
    for (int r = 0; r < table.recordCount(); ++r) {
        QStringList row;
        for (const auto& c : colunas)
            row << table.displayText(r, c.first);
        rows.push_back(row);
    }
    return CsvText(heads, rows);
}

// The array holds pointers into f, so the cards are not copied. The names carry accents as UTF-8
// bytes, hence fromUtf8. Amounts go out without the "R$ " prefix.
QString RevenueCsv(const Revenue& f) {
    const std::pair<const char*, const RevenueCard*> cartoes[] = {
        {"Ontem", &f.ontem}, {"Hoje", &f.hoje}, {"Neste mês", &f.mes}, {"Em todo período", &f.todo}};
    std::vector<QStringList> rows;
    for (const auto& [nome, c] : cartoes)
        rows.push_back({QString::fromUtf8(nome), c->subtotal.text(), c->total.text(),
                        QString::number(c->pedidos), c->ticketMedio.text()});
    return CsvText({QStringLiteral("Período"), QStringLiteral("Subtotal"), QStringLiteral("Total"),
                    QStringLiteral("Pedidos"), QStringLiteral("Ticket Médio")},
                   rows);
}

ShopInfo ShopInfoOf(const MemTable& merchant) {
    if (merchant.isEmpty())
        return {};
    // With no current row the first one is used; the isEmpty test above guarantees that it exists.
    const int r = merchant.currentRow() >= 0 ? merchant.currentRow() : 0;
    // The values are matched by position, so their order here must follow that of ShopInfo.
    return ShopInfo{
        merchant.asString(r, QStringLiteral("name")),     merchant.asString(r, QStringLiteral("street")),
        merchant.asString(r, QStringLiteral("district")), merchant.asString(r, QStringLiteral("phone1")),
        merchant.asString(r, QStringLiteral("phone2")),   merchant.asString(r, QStringLiteral("msg_cupom"))};
}
