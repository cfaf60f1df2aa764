// Reports and bills logic without a data server: periods from date values, date texts, the range
// check, reading replies, CSV.

#include "backoffice/BillsSql.h"
#include "backoffice/ReportsSql.h"
#include "data/uJson.h"

#include <gtest/gtest.h>

namespace {

// Reads a date such as "2024-02-29". Text that is not a valid ISO date gives an invalid QDate, not
// an error.
QDate D(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// One row of the period table: the button's period, the day taken as today, and the first and last
// day expected. Dates stay as text until D() reads them; nome labels a failure.
struct CasoPeriodo {
    const char* nome;
    ReportPeriod periodo;
    const char* hoje;
    const char* inicio;
    const char* fim;
};

// Today is passed in, so leap years and year ends can be tested on any day. "Last 15 days" goes
// back 15 days and includes today, which makes 16: from 2024-03-10 it starts on 2024-02-24. Thirty
// days back from 30 March is 29 February in 2024 but 28 February in 2023.
const CasoPeriodo kPeriodos[] = {
    {"hoje", ReportPeriod::Today, "2024-03-01", "2024-03-01", "2024-03-01"},
    {"ontem_dia_bissexto", ReportPeriod::Yesterday, "2024-03-01", "2024-02-29", "2024-02-29"},
    {"ontem_fim_de_fevereiro", ReportPeriod::Yesterday, "2023-03-01", "2023-02-28", "2023-02-28"},
    {"ontem_virada_do_ano", ReportPeriod::Yesterday, "2025-01-01", "2024-12-31", "2024-12-31"},
    {"ultimos_15_dias_16_dias_inteiros", ReportPeriod::Last15Days, "2024-03-10", "2024-02-24", "2024-03-10"},
    {"ultimos_15_dias_passa_o_mes_de_31", ReportPeriod::Last15Days, "2024-08-05", "2024-07-21", "2024-08-05"},
    {"ultimos_30_dias_bissexto", ReportPeriod::Last30Days, "2024-03-30", "2024-02-29", "2024-03-30"},
    {"ultimos_30_dias_nao_bissexto", ReportPeriod::Last30Days, "2023-03-30", "2023-02-28", "2023-03-30"},
};

TEST(ReportPeriods, ButtonsSetWholeDaysBackFromToday) {
    for (const CasoPeriodo& c : kPeriodos) {
        const DateRange i = RangeOfPeriod(c.periodo, D(c.hoje));
        EXPECT_EQ(i.inicio, D(c.inicio)) << c.nome;
        EXPECT_EQ(i.fim, D(c.fim)) << c.nome;
    }
}

TEST(ReportPeriods, MonthRunsFromItsFirstToItsLastDay) {
    const struct {
        const char* dia;
        const char* primeiro;
        const char* ultimo;
    } casos[] = {{"2024-02-10", "2024-02-01", "2024-02-29"}, {"2023-02-28", "2023-02-01", "2023-02-28"},
                 {"2024-04-30", "2024-04-01", "2024-04-30"}, {"2024-12-31", "2024-12-01", "2024-12-31"},
                 {"2025-01-01", "2025-01-01", "2025-01-31"}};
    // The days chosen include the first and the last of a month, where an error of one day would
    // slip into the neighbouring month, and December, where the range must stay within its own
    // year.
    for (const auto& c : casos) {
        const DateRange m = MonthOf(D(c.dia));
        EXPECT_EQ(m.inicio, D(c.primeiro)) << c.dia;
        EXPECT_EQ(m.fim, D(c.ultimo)) << c.dia;
    }
}

TEST(ReportPeriods, RangeEndsAreQuotedWholeDays) {
    // The quotes are part of the returned text, so it goes into a statement as it is. The end is
    // the last second of the day, which keeps that whole day in the range.
    EXPECT_EQ(RangeStartSql(D("2024-02-29")).toStdString(), "'2024-02-29 00:00:00'");
    EXPECT_EQ(RangeEndSql(D("2024-02-29")).toStdString(), "'2024-02-29 23:59:59'");
}

TEST(ReportPeriods, StartAfterEndIsRefused) {
    // CheckRange returns the message to show, or an empty text when the range is good. Equal dates
    // are a valid range of one day, and a missing date is refused too.
    EXPECT_EQ(CheckRange({D("2024-03-02"), D("2024-03-01")}), kStartAfterEnd);
    EXPECT_TRUE(CheckRange({D("2024-03-01"), D("2024-03-01")}).isEmpty());
    EXPECT_TRUE(CheckRange({D("2023-12-31"), D("2024-01-01")}).isEmpty());
    EXPECT_FALSE(CheckRange({QDate(), D("2024-01-01")}).isEmpty());
}

TEST(ReportFilters, AllItemsBecomeTheMatchAllPattern) {
    const DateRange dia{D("2024-01-05"), D("2024-01-05")};
    // The "all" entries become '%%', which matches any name, so the statement keeps the same shape
    // with or without a filter. A chosen payment is matched whole, while a customer's name is
    // matched anywhere within it. Apostrophes are doubled so that they do not end the SQL text.
    EXPECT_TRUE(SalesSql(7, dia, kAllPayments).contains("AND mt_payment.name LIKE '%%' GROUP BY"));
    EXPECT_TRUE(SalesSql(7, dia, QStringLiteral("Pix d'Ana")).contains("LIKE 'Pix d''Ana' GROUP BY"));
    EXPECT_TRUE(BestSellersSql(7, dia, kAllCategories).contains("AND mt_category.name LIKE '%%' ORDER BY"));
    EXPECT_TRUE(BillListSql(7, kBillAll, std::nullopt).contains("status LIKE '%%' ORDER BY"));
    EXPECT_TRUE(BillListSql(7, kBillOpen, QStringLiteral("O'Hara"))
                    .contains("status LIKE 'Em aberto' AND mt_client.name LIKE '%O''Hara%' ORDER BY"));
}

TEST(RevenueBoard, NullValuesReadAsZero) {
    const Revenue f = ReadRevenue(SqlReply::Rows(QStringLiteral(
        R"([{"total_todo":"150.50","subtotal_todo":"140.00","qtd_pedidos_todo":"3","ticket_medio_todo":"46.6667",)"
        R"("total_hoje":null,"subtotal_hoje":null,"qtd_pedidos_hoje":"0","ticket_medio_hoje":null,)"
        R"("total_mes":"100.00","subtotal_mes":"90.00","qtd_pedidos_mes":"2","ticket_medio_mes":"45.0000",)"
        R"("total_ontem":"50.50","subtotal_ontem":"50.00","qtd_pedidos_ontem":"1","ticket_medio_ontem":"50.0000"}])")));
    EXPECT_EQ(f.todo.total, Money::fromCents(15050));
    // 46.6667 is rounded to 46.67, which is 4667 cents. The null sums and averages of a day
    // without orders read as zero money.
    EXPECT_EQ(f.todo.ticketMedio, Money::fromCents(4667)) << "the average to the nearest cent";
    EXPECT_EQ(f.todo.pedidos, 3);
    EXPECT_EQ(f.hoje.total, Money());
    EXPECT_EQ(f.hoje.ticketMedio, Money());
    EXPECT_EQ(f.mes.pedidos, 2);
    EXPECT_EQ(f.ontem.subtotal, Money::fromCents(5000));
    // This query should answer with a row even when there are no sales, so a reply without one is
    // a DataError, and an error reply is passed on as a GatewayError.
    EXPECT_THROW(ReadRevenue(SqlReply::None()), DataError);
    EXPECT_THROW(ReadRevenue(SqlReply::Error(QStringLiteral("falhou"))), GatewayError);
}

TEST(SalesChart, EveryDayOfTheRangeWithDaysWithoutSalesAtZero) {
    const auto dias = ReadSalesPerDay(
        SqlReply::Rows(QStringLiteral(R"([{"dia":"2024-02-28","pedidos":"2","total":"30.00"},)"
                                      R"({"dia":"2024-03-01","pedidos":"1","total":"12.50"}])")),
        {D("2024-02-27"), D("2024-03-01")});
    // From 27 February to 1 March 2024 there are four days, 29 February among them. The reply has
    // rows for two; the others are filled in with zero, in date order, so the index is the
    // distance from the start. With no rows at all the three days asked for still come back.
    ASSERT_EQ(dias.size(), 4u);
    EXPECT_EQ(dias[0].pedidos, 0);
    EXPECT_EQ(dias[1].total, Money::fromCents(3000));
    EXPECT_EQ(dias[2].dia, D("2024-02-29"));
    EXPECT_EQ(dias[2].total, Money());
    EXPECT_EQ(dias[3].pedidos, 1);
    EXPECT_EQ(ReadSalesPerDay(SqlReply::None(), {D("2024-01-01"), D("2024-01-03")}).size(), 3u);
}

TEST(Csv, FieldsAreSeparatedAndQuotedForASpreadsheet) {
    const QString csv = CsvText({QStringLiteral("Forma de pagamento"), QStringLiteral("Valor Total")},
                                {{QStringLiteral("Dinheiro"), QStringLiteral("1.234,50")},
                                 {QStringLiteral("Vale; \"refeição\""), QStringLiteral("2,00")},
                                 {QStringLiteral("Linha\nquebrada"), QString()}});
    // Fields are separated by semicolons, so "1.234,50" needs no quotes in spite of its comma. A
    // semicolon, a quote or a line break puts the field in quotes, with inner quotes doubled. Each
    // row ends in CR LF, the last one too, and an empty field leaves nothing after its semicolon.
    EXPECT_EQ(csv.toStdString(), "Forma de pagamento;Valor Total\r\n"
                                 "Dinheiro;1.234,50\r\n"
                                 "\"Vale; \"\"refeição\"\"\";2,00\r\n"
                                 "\"Linha\nquebrada\";\r\n");
}

TEST(BillLines, QuantityCountsTheLinesPrinted) {
    // Several lines of two orders: the count is the lines on paper, not an order's qty_items.
    const auto linhas = ReadBillLines(SqlReply::Rows(QStringLiteral(
        R"([{"id":"1","order_id":"10","date_created":"2024-02-29 12:30:00","descricao_produto":"Pizza","valor_unit":"40.00","qtd":"1","total":"40.00"},)"
        R"({"id":"2","order_id":"10","date_created":"2024-02-29 12:30:00","descricao_produto":"Suco","valor_unit":"8.00","qtd":"2","total":"16.00"},)"
        R"({"id":"5","order_id":"11","date_created":"2024-03-01 19:00:00","descricao_produto":"Água","valor_unit":"3.00","qtd":"1","total":"3.00"}])")));
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[2].data, QDateTime(QDate(2024, 3, 1), QTime(19, 0)));
    // The three lines add up to 40 + 16 + 3 = 59.00, the bill's 5900 cents. Their quantities add
    // up to 4, so the "3" expected in the last row can only be the number of lines.
    const Printout p = BillLinesPrintout(
        Bill{4, QStringLiteral("Ana"), D("2024-02-29"), kBillOpen, Money::fromCents(5900)}, linhas);
    const PrintRow& last = p.rows().back();
    ASSERT_EQ(last.cells.size(), 1u);
    EXPECT_EQ(last.cells[0].text.toStdString(), "Qtde. Itens: 3");
}

} // namespace
