// Reports and bills against the real data server: which orders count, filters, receiving, and that a
// cancelled order is charged nowhere.

#include "TestServer.h"
#include "backoffice/BillsSql.h"
#include "backoffice/ReportsSql.h"
#include "bot/QtPrint.h"
#include "data/SqlGateway.h"
#include "data/uJson.h"
#include "orders/OrderStorage.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Builds one small shop on the real data server for each test and compares what the report and
// bill queries return with values worked out by hand from that shop's rows. The path is the same
// throughout: an SQL builder makes the query, the gateway runs it, and the rows are either joined
// into text by Linhas or turned into typed values by the Read functions. The tests share only the
// fixture's seed data, so a changed row there moves the expected numbers of several tests. Tests
// that receive a bill or cancel an order change that shop for the rest of their own body.
QDate D(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// A shop with orders on both sides of 29 February 2024 midnight, one cancelled by the customer,
// one cancelled by the shop, and three bills.
class LojaRelatorios : public ::testing::Test {
protected:
    // Seeds the shop before each test. A refused insert stops here through ASSERT, and GoogleTest
    // then skips the test body, so no report runs on half a shop.
    void SetUp() override {
        shop = CreateTestShop("Lanchonete Relatórios");
        gw.setUrl(QString::fromStdString(shop.url));
        M = QString::number(shop.code);
        // Only payment 3 is added: methods 1 and 2 come with the created shop, and the sales test
        // reads them back as "Dinheiro" and "A prazo". Order 1 has a subtotal of 45 and a total of
        // 50 on purpose, so a report that mixes up the two columns gives a different number.
        // Orders 2, 4 and 5 sit one second before or exactly on midnight to pin the edges of the
        // date ranges.
        for (const QString& sql : {
                 "INSERT INTO mt_payment (id, name, merchant_id) VALUES (3, 'Pix', " + M + ")",
                 "INSERT INTO mt_category (id, name, merchant_id) VALUES (1, 'Pizzas', " + M + "), (2, 'Bebidas', " + M + ")",
                 "INSERT INTO mt_product (id, name, category_id, value, merchant_id) VALUES (1, 'Pizza', 1, 40, " + M +
                     "), (2, 'Suco', 2, 5, " + M + ")",
                 "INSERT INTO mt_client (id, name, merchant_id) VALUES (50, 'Ana Lima', " + M + "), (51, 'Bruno Reis', " + M + ")",
                 "INSERT INTO mt_order (id, merchant_id, client_id, payment_id, status, tipo_saida, date_created, "
                 "subtotal, valor_total, qty_items) VALUES "
                 "(1, " + M + ", 50, 1, 'Entregue', 'Entrega', '2024-02-29 10:00:00', 45, 50, 2),"
                 "(2, " + M + ", 50, 2, 'Pendente', 'Retirada', '2024-02-29 23:59:59', 30, 30, 1),"
                 "(3, " + M + ", 50, 1, 'Cancelado pelo cliente', 'Entrega', '2024-02-29 15:00:00', 100, 100, 1),"
                 "(4, " + M + ", 50, 1, 'Pendente', 'Mesa', '2024-03-01 00:00:00', 20, 20, 1),"
                 "(5, " + M + ", 51, 1, 'Pendente', 'Mesa', '2024-02-28 23:59:59', 7, 7, 1),"
                 "(6, " + M + ", 50, 2, 'Cancelado', 'Entrega', '2024-03-01 09:00:00', 12, 12, 1)",
                 QStringLiteral("INSERT INTO mt_cart (id, order_id, date_created, product_id, descricao_produto, "
                                "valor_unit, qtd, total) VALUES "
                                "(1, 1, '2024-02-29 10:00:00', 1, 'Pizza', 40, 1, 40),"
                                "(2, 1, '2024-02-29 10:00:00', 2, 'Suco', 5, 2, 10),"
                                "(3, 2, '2024-02-29 23:59:59', 1, 'Pizza', 60, 0.5, 30),"
                                "(4, 3, '2024-02-29 15:00:00', 1, 'Pizza', 40, 3, 120),"
                                "(5, 4, '2024-03-01 00:00:00', 2, 'Suco', 5, 4, 20),"
                                "(6, 5, '2024-02-28 23:59:59', 2, 'Suco', 7, 1, 7),"
                                "(7, 6, '2024-03-01 09:00:00', 2, 'Suco', 12, 1, 12)"),
                 "INSERT INTO mt_bill_receive (id, client_id, date_created, status, merchant_id) VALUES "
                 "(1, 50, '2024-02-29 10:00:00', 'Em aberto', " + M + "),"
                 "(2, 51, '2024-02-20 10:00:00', 'Recebida', " + M + "),"
                 "(3, 50, '2024-01-10 10:00:00', 'Recebida', " + M + ")",
                 QStringLiteral("INSERT INTO mt_list_bill_receive (order_id, bill_receive_id) VALUES (2, 1), (6, 1), (5, 2), (4, 3)"),
             })
            ASSERT_FALSE(gw.InjectSQL(sql).isError()) << sql.toStdString();
    }

    // Column values of every row of a SELECT, joined by "|", one string per row.
    QStringList Linhas(const QString& sql, const std::vector<const char*>& cols) {
        const SqlReply reply = gw.InjectSQL(sql);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
        // list. After an error the run goes on, but the failure is already recorded with the SQL
        // and the reply.
        EXPECT_FALSE(reply.isError()) << sql.toStdString() << " " << Describe(reply).toStdString();
        QStringList out;
        const JsonRows rows = reply.rows();
        for (int i = 0; i < rows.count(); ++i) {
            QStringList v;
            // A column the reply does not give as text shows up as "null" in the joined row, so a
            // missing value is visible in the comparison and does not shift the columns after it.
            for (const char* c : cols)
                v << JsonText(rows[i], c, QStringLiteral("null"));
            out << v.join('|');
        }
        return out;
    }

    TestShop shop;
    SqlGateway gw;
    // The shop's code as text, ready to be joined into the SQL strings.
    QString M;
};

// On 29 February cash has order 1 (50.00) and "A prazo" has order 2 (30.00); order 3, worth 100,
// is cancelled and adds nothing. Over two days cash gains order 4, so 50 + 20 = 70. "Pix" is
// registered but has no order, so it gives no row at all rather than a row of zeros. Order 5, at
// 23:59:59, still belongs to 28 February.
TEST_F(LojaRelatorios, SalesByPaymentLeaveCancelledOrdersAndUnusedMethodsOut) {
    const struct {
        const char* nome;
        DateRange intervalo;
        QString pagamento;
        QStringList esperado;
    } casos[] = {
        {"leap_day_all",
         {D("2024-02-29"), D("2024-02-29")},
         kAllPayments,
         {"Dinheiro|1|50.00", "A prazo|1|30.00"}},
        {"two_days_cash",
         {D("2024-02-29"), D("2024-03-01")},
         QStringLiteral("Dinheiro"),
         {"Dinheiro|2|70.00"}},
        {"unused_method", {D("2024-02-01"), D("2024-03-31")}, QStringLiteral("Pix"), {}},
        {"day_before_ends_at_midnight",
         {D("2024-02-28"), D("2024-02-28")},
         kAllPayments,
         {"Dinheiro|1|7.00"}},
    };
    for (const auto& c : casos) {
        const QStringList rows = Linhas(SalesSql(shop.code, c.intervalo, c.pagamento),
                                        {"payment_name", "qtd_pedidos", "valor_total"});
        EXPECT_EQ(rows, c.esperado) << c.nome << ": " << rows.join(", ").toStdString();
    }
    // The same query read into typed rows: 50.00 + 30.00 gives 8000 cents, which also checks that
    // ReadSales keeps both rows.
    const auto linhas =
        ReadSales(gw.InjectSQL(SalesSql(shop.code, {D("2024-02-29"), D("2024-02-29")}, kAllPayments)));
    EXPECT_EQ(SalesTotal(linhas), Money::fromCents(8000));
}

// Pizza adds the lines of orders 1 and 2: quantity 1 + 0.5 = 1.5 and value 40 + 30 = 70. The three
// pizzas of cancelled order 3 would otherwise put pizza first. "Suco" sold 2 units for 10, so it
// leads by quantity although it earned less.
TEST_F(LojaRelatorios, BestSellersSumTheirLinesAndTheCategoryTotal) {
    const DateRange dia{D("2024-02-29"), D("2024-02-29")};
    EXPECT_EQ(
        Linhas(BestSellersSql(shop.code, dia, kAllCategories),
               {"category_name", "product_name", "qtd", "total", "total_geral"}),
        (QStringList{"Bebidas|Suco|2|10.00|80.00", "Pizzas|Pizza|1.5|70.00|80.00"})); // by quantity first
    // With a category chosen, total_geral covers that category alone: 10.00 here, against 80.00
    // for the whole day above.
    EXPECT_EQ(Linhas(BestSellersSql(shop.code, dia, QStringLiteral("Bebidas")),
                     {"product_name", "qtd", "total", "total_geral"}),
              (QStringList{"Suco|2|10.00|10.00"}));
}

TEST_F(LojaRelatorios, RevenueBoardCountsYesterdayTodayMonthAndAllTime) {
    // The reference day is passed in, not taken from the clock, so "yesterday" is 29 February
    // whenever the test runs.
    const Revenue f = ReadRevenue(gw.InjectSQL(RevenueSql(shop.code, D("2024-03-01"))));
    EXPECT_EQ(f.ontem.total, Money::fromCents(8000));
    EXPECT_EQ(f.ontem.pedidos, 2);
    // The average ticket comes from the subtotals, not the totals: (45 + 30) / 2 = 37.50. From the
    // totals it would be 40.00.
    EXPECT_EQ(f.ontem.ticketMedio, Money::fromCents(3750));
    EXPECT_EQ(f.hoje.total, Money::fromCents(2000));
    EXPECT_EQ(f.hoje.pedidos, 1);
    EXPECT_EQ(f.mes.subtotal, Money::fromCents(2000));
    // All four orders that were not cancelled: 50 + 30 + 20 + 7 = 107.
    EXPECT_EQ(f.todo.total, Money::fromCents(10700));
    EXPECT_EQ(f.todo.pedidos, 4);

    // The range is given to the reader as well as to the query, because a day without orders must
    // still get its entry. 2 March has no order, yet it is the fourth element, with a count of
    // zero.
    const auto dias =
        ReadSalesPerDay(gw.InjectSQL(SalesPerDaySql(shop.code, {D("2024-02-28"), D("2024-03-02")})),
                        {D("2024-02-28"), D("2024-03-02")});
    ASSERT_EQ(dias.size(), 4u);
    EXPECT_EQ(dias[0].total, Money::fromCents(700));
    EXPECT_EQ(dias[1].total, Money::fromCents(8000));
    EXPECT_EQ(dias[2].pedidos, 1);
    EXPECT_EQ(dias[3].pedidos, 0);
}

// Both std::nullopt and a null QString leave the name unfiltered. A given name matches anywhere
// and ignores case: "run" finds "Bruno" and "ana" finds "Ana Lima". The value of a bill is the sum
// of its orders that were not cancelled.
TEST_F(LojaRelatorios, BillListFiltersByStatusAndPartOfTheName) {
    const std::vector<const char*> cols{"bill_id", "client_name", "status", "valor_total"};
    const struct {
        const char* nome;
        QString situacao;
        std::optional<QString> cliente;
        QStringList esperado;
    } casos[] = {
        // The cancelled order 6 is on bill 1 but not charged: its value is order 2's alone.
        {"open", kBillOpen, std::nullopt, {"1|Ana Lima|Em aberto|30.00"}},
        {"all_open_first_then_newest",
         kBillAll,
         QString(),
         {"1|Ana Lima|Em aberto|30.00", "2|Bruno Reis|Recebida|7.00", "3|Ana Lima|Recebida|20.00"}},
        {"part_of_the_name", kBillAll, QStringLiteral("run"), {"2|Bruno Reis|Recebida|7.00"}},
        {"received_of_a_name", kBillReceived, QStringLiteral("ana"), {"3|Ana Lima|Recebida|20.00"}},
        {"nobody", kBillAll, QStringLiteral("Zé"), {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Linhas(BillListSql(shop.code, c.situacao, c.cliente), cols), c.esperado) << c.nome;
}

// Bill 4 holds only order 3, which is cancelled. With nothing left to charge, it drops out of the
// list even with no filter on status, and its order query returns no row.
TEST_F(LojaRelatorios, ABillWhoseOrdersWereAllCancelledIsNotListed) {
    ASSERT_FALSE(gw.InjectSQL("INSERT INTO mt_bill_receive (id, client_id, date_created, status, merchant_id) VALUES "
                              "(4, 51, '2024-03-01 10:00:00', 'Em aberto', " + M + ")")
                     .isError());
    ASSERT_FALSE(gw.InjectSQL(QStringLiteral("INSERT INTO mt_list_bill_receive (order_id, bill_receive_id) VALUES (3, 4)"))
                     .isError());
    EXPECT_EQ(Linhas(BillListSql(shop.code, kBillAll, std::nullopt), {"bill_id"}),
              (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(gw.InjectSQL(BillOrdersSql(4)).isNone());
}

// Receiving returns the amount charged, and that amount has to agree with the value the received
// list shows for bill 1 afterwards.
TEST_F(LojaRelatorios, ReceivingABillTakesItOffTheOpenList) {
    const OrderSaveContext ctx{shop.code, QStringLiteral("admin"), QStringLiteral("2024-03-02 10:00:00"),
                               false};
    EXPECT_EQ(ReceiveBill(gw, 1, ctx).value, Money::fromCents(3000))
        << "order 2; the cancelled order 6 is not charged";
    EXPECT_TRUE(gw.InjectSQL(BillListSql(shop.code, kBillOpen, std::nullopt)).isNone());
    EXPECT_EQ(Linhas(BillListSql(shop.code, kBillReceived, std::nullopt), {"bill_id", "valor_total"}),
              (QStringList{"1|30.00", "2|7.00", "3|20.00"}));
    // The customer may open a new bill once the old one is received.
    EXPECT_FALSE(gw.InjectSQL("INSERT INTO mt_bill_receive (client_id, date_created, status, merchant_id) VALUES "
                           "(50, NOW(), 'Em aberto', " + M + ")")
                     .isError());
}

// A received bill is final: its order cancelled afterwards, the list and the receipt show the value
// it was received with, and its orders and lines are those it collected.
TEST_F(LojaRelatorios, AReceivedBillShowsWhatItCollectedAfterItsOrderIsCancelled) {
    const OrderSaveContext ctx{shop.code, QStringLiteral("admin"), QStringLiteral("2024-03-02 10:00:00"),
                               false};
    // The bill has to be received before order 2 is cancelled. In the opposite order, nothing on
    // bill 1 would be left to charge.
    ReceiveBill(gw, 1, ctx);
    const StatusChange cancel = CancelOrder(gw, 2, ctx);
    EXPECT_EQ(cancel.notices,
              QStringList{QStringLiteral("O pedido 2 já foi recebido na conta 1: a conta continua com "
                                         "o valor recebido.")});
    EXPECT_EQ(Linhas(BillListSql(shop.code, kBillAll, std::nullopt), {"bill_id", "status", "valor_total"}),
              (QStringList{"1|Recebida|30.00", "2|Recebida|7.00", "3|Recebida|20.00"}));
    EXPECT_EQ(Linhas(BillOrdersSql(1), {"order_id", "valor_total"}), (QStringList{"2|30.00"}));
    const auto linhas = ReadBillLines(gw.InjectSQL(BillLinesSql(1)));
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].total, Money::fromCents(3000));
    // A bill received before values were stored shows its live orders: order 4 of bill 3 cancelled.
    CancelOrder(gw, 4, ctx);
    // Bill 3 was inserted as received directly by SQL, so it never went through ReceiveBill. Its
    // only order is now cancelled, and it leaves the list, while bill 1 keeps its 30.00.
    EXPECT_EQ(
        Linhas(BillListSql(shop.code, kBillReceived, QStringLiteral("Ana")), {"bill_id", "valor_total"}),
        (QStringList{"1|30.00"}));
}

TEST_F(LojaRelatorios, ABillsOrdersAndLinesLeaveTheCancelledOrderOut) {
    EXPECT_EQ(Linhas(BillOrdersSql(1), {"order_id", "tipo_saida", "valor_total"}),
              (QStringList{"2|Retirada|30.00"}));
    EXPECT_EQ(Linhas(BillOrderCartSql(1), {"id", "descricao_produto"}), (QStringList{"1|Pizza", "2|Suco"}));
    const auto linhas = ReadBillLines(gw.InjectSQL(BillLinesSql(1)));
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].pedido, 2);
    // Quantities are compared in thousandths: half a pizza is 500.
    EXPECT_EQ(linhas[0].qtd, Quantity::fromThousandths(500));
}

// The accent in the name checks that text survives the way to the data server and back.
TEST_F(LojaRelatorios, ShopHeadingIsReadForTheBillReceipt) {
    const ShopInfo loja = ReadShopInfo(gw.InjectSQL(BillShopSql(shop.code)));
    EXPECT_EQ(loja.nome.toStdString(), "Lanchonete Relatórios");
}

} // namespace
