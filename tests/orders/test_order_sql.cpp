// The statements that store an order's rows, in their order, against a recording gateway.

#include "data/SqlGateway.h"
#include "orders/OrderStorage.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Records what would be sent inside the transaction; an INSERT INTO mt_order is given the id 77.
class RecordingGateway : public SqlGateway {
public:
    QString BeginTransaction() const override {
        sent << "BEGIN";
        return QStringLiteral("t");
    }
    TransactionReply InjectSQLInTransaction(const QString&, const QString& sql) const override {
        sent << sql;
        TransactionReply r;
        r.insertId = sql.startsWith(QLatin1String("INSERT INTO mt_order ")) ? 77 : 5;
        r.reply = SqlReply::Rows(QStringLiteral("[{\"affected_rows\":\"1\",\"insert_id\":\"%1\"}]").arg(r.insertId));
        return r;
    }
    void CommitTransaction(const QString&) const override { sent << "COMMIT"; }
    void RollbackTransaction(const QString&) const override { sent << "ROLLBACK"; }
    mutable QStringList sent;
};

Money money(const char* text) {
    return ParseMoney(QString::fromUtf8(text)).value();
}

OrderSaveContext context(bool countStock) {
    return OrderSaveContext{3, QStringLiteral("Ana D'Ávila"), QStringLiteral("2026-12-16 10:20:30"),
                            countStock};
}

// A delivery for the customer 9, a weighed line, a unit line and a cancelled one, paid in cash.
Order deliveryOrder() {
    Order o;
    o.deliveryType = DeliveryType::Delivery;
    o.nameOnOrder = QStringLiteral("Zé d'Água");
    o.phoneDigits = QStringLiteral("11987654321");
    o.address = QStringLiteral("Rua \\ 1");
    o.districtId = 4;
    o.districtName = QStringLiteral("Centro");
    o.deliveryFee = money("5,00");
    o.notes = QStringLiteral("sem cebola");
    o.customer.clientId = 9;
    o.customer.clientAddressId = 21;
    o.customer.clientPhoneId = 31;
    o.addLine(11, QStringLiteral("Queijo (kg)"), Quantity::fromThousandths(1235), money("12,99"));
    o.addLine(12, QStringLiteral("Refri"), Quantity::units(2), money("6,00"));
    o.addLine(13, QStringLiteral("Doce"), Quantity::units(1), money("4,00"));
    o.cancelLine(2);
    o.payment =
        OrderPayment{1, QStringLiteral("Dinheiro"), money("1,00"), money("0,50"), money("50,00"), Money()};
    o.updateChange();
    return o;
}

TEST(OrderStatements, NewOrderTakesItsIdFromItsInsertAndMovesStockOnlyForStoredLines) {
    const RecordingGateway g;
    SqlTransaction tx(g);
    EXPECT_EQ(StoreOrderRows(tx, deliveryOrder(), context(true)), 77);
    const QStringList expected = {
        "BEGIN",
        "INSERT INTO mt_order (id, merchant_id, client_id, payment_id, status, tipo_saida, date_created, "
        "last_modified, check_bot, input_type, desconto, acrescimo, pago, troco, subtotal, valor_total, "
        "qty_items, "
        "delivery_fee) VALUES (NULL, 3, 9, 1, 'Pendente', 'Entrega', '2026-12-16 10:20:30', '2026-12-16 "
        "10:20:30', "
        "'n', 'Ana D''Ávila', 1, 0.5, 50, 17.46, 28.04, 32.54, 2, 5)",
        "INSERT INTO mt_delivery_info (id, client_id, client_address_id, client_phone_id, order_id, phone, "
        "address, "
        "district_name, obs, client_name, date_created, num_mesa) VALUES (NULL, 9, 21, 31, 77, "
        "'11987654321', "
        "'Rua \\ 1', 'Centro', 'sem cebola', 'Zé d''Água', '2026-12-16 10:20:30', '')",
        "CALL UPT_PROD_QTY(11, 1.235, '-')",
        "CALL UPT_PROD_QTY(12, 2, '-')",
        "INSERT INTO mt_cart (id, order_id, date_created, product_id, descricao_produto, valor_unit, qtd, "
        "total) "
        "VALUES (NULL, 77, '2026-12-16 10:20:30', 11, 'Queijo (kg)', 12.99, 1.235, 16.04),"
        "(NULL, 77, '2026-12-16 10:20:30', 12, 'Refri', 6, 2, 12)",
    };
    EXPECT_EQ(g.sent, expected);
}

TEST(OrderStatements, ShopWithoutStockCountingMovesNoStock) {
    const RecordingGateway g;
    SqlTransaction tx(g);
    StoreOrderRows(tx, deliveryOrder(), context(false));
    for (const QString& s : g.sent)
        EXPECT_FALSE(s.startsWith(QLatin1String("CALL"))) << s.toStdString();
    EXPECT_EQ(g.sent.size(), 4);
}

// An edit that cancels a stored line, keeps one and adds one: the stored cancelled line's stock
// comes back, the new line's goes out, the kept line moves nothing, and all live lines are written
// again after the old ones are deleted.
TEST(OrderStatements, EditedCartRewritesTheLinesAndMovesStockForTheChangesOnly) {
    Order o;
    o.id = 40;
    o.deliveryType = DeliveryType::Table;
    o.nameOnOrder = QStringLiteral("Mesa 3");
    o.table = QStringLiteral("003");
    o.customer.clientId = 1;
    o.customer.clientAddressId = 1;
    o.customer.clientPhoneId = 1;
    o.status = QStringLiteral("Em preparo");
    o.addStoredLine(500, 11, QStringLiteral("Queijo (kg)"), Quantity::fromThousandths(500), money("12,99"),
                    money("6,50"));
    o.addStoredLine(501, 12, QStringLiteral("Refri"), Quantity::units(1), money("6,00"), money("6,00"));
    o.addLine(14, QStringLiteral("Água"), Quantity::units(1), money("3,00"));
    o.addLine(15, QStringLiteral("Bala"), Quantity::units(1), money("0,10")); // cancelled before storing
    o.cancelLine(0);
    o.cancelLine(3);
    o.cartModified = true;
    o.payment = OrderPayment{3, QStringLiteral("Cartão"), Money(), Money(), money("9,00"), Money()};

    const RecordingGateway g;
    SqlTransaction tx(g);
    EXPECT_EQ(StoreOrderRows(tx, o, context(true)), 40);
    const QStringList expected = {
        "BEGIN",
        "UPDATE mt_order SET merchant_id = 3, client_id = 1, payment_id = 3, status = 'Em preparo', "
        "tipo_saida = "
        "'Mesa', last_modified = '2026-12-16 10:20:30', desconto = 0, acrescimo = 0, pago = 9, troco = 0, "
        "subtotal = 9, valor_total = 9, qty_items = 2, delivery_fee = 0 WHERE id = 40",
        "UPDATE mt_delivery_info SET client_id = 1, client_address_id = 1, client_phone_id = 1, phone = '', "
        "address = '', district_name = '', obs = '', client_name = 'Mesa 3', num_mesa = '003' WHERE order_id "
        "= 40",
        "DELETE FROM mt_cart WHERE order_id = 40",
        "CALL UPT_PROD_QTY(11, 0.5, '+')",
        "CALL UPT_PROD_QTY(14, 1, '-')",
        "INSERT INTO mt_cart (id, order_id, date_created, product_id, descricao_produto, valor_unit, qtd, "
        "total) "
        "VALUES (NULL, 40, '2026-12-16 10:20:30', 12, 'Refri', 6, 1, 6),"
        "(NULL, 40, '2026-12-16 10:20:30', 14, 'Água', 3, 1, 3)",
    };
    EXPECT_EQ(g.sent, expected);

    // Without a cart change only the order and its delivery data are written.
    o.cartModified = false;
    const RecordingGateway quiet;
    SqlTransaction tx2(quiet);
    StoreOrderRows(tx2, o, context(true));
    EXPECT_EQ(quiet.sent.size(), 3);
}

} // namespace
