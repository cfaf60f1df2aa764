// The statements of a save, in their order, against a recording gateway: what is checked, read,
// written and moved, and nothing else.

#include "data/SqlGateway.h"
#include "orders/OrderStorage.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>

namespace {

// Records what would be sent inside the transaction; an INSERT INTO mt_order is given the id 77, a
// SELECT gets the rows set for the start of its text.
class RecordingGateway : public SqlGateway {
public:
    // The pair type is the map's own element type, with a const key, so the list can initialise
    // m_selects directly.
    RecordingGateway(std::initializer_list<std::pair<const QString, QString>> selects) : m_selects(selects) {}
    QString BeginTransaction() const override {
        sent << "BEGIN";
        return QStringLiteral("t");
    }
    TransactionReply InjectSQLInTransaction(const QString&, const QString& sql) const override {
        // Recorded before any reply is chosen, so sent keeps the exact order of the calls, with
        // BEGIN, COMMIT and ROLLBACK in the same list.
        sent << sql;
        TransactionReply r;
        // The first key that starts the statement wins, in the map's sorted order. The starts used
        // in these tests do not overlap, so at most one can match.
        for (const auto& [start, rows] : m_selects) {
            if (sql.startsWith(start)) {
                r.reply = SqlReply::Rows(rows);
                return r;
            }
        }
        // The space after mt_order keeps other tables whose names begin the same way from
        // matching. Every other statement without set rows reports 5, so an order id taken from
        // the wrong insert would show up as 5 instead of 77.
        r.insertId = sql.startsWith(QLatin1String("INSERT INTO mt_order ")) ? 77 : 5;
        r.reply = SqlReply::Rows(QStringLiteral("[{\"affected_rows\":\"1\",\"insert_id\":\"%1\"}]").arg(r.insertId));
        return r;
    }
    void CommitTransaction(const QString&) const override { sent << "COMMIT"; }
    // Recorded like the rest, so a save that rolls back cannot match an expected list ending in
    // COMMIT.
    void RollbackTransaction(const QString&) const override { sent << "ROLLBACK"; }
    // Mutable because the gateway's methods are const and the tests hold their gateways as const
    // objects.
    mutable QStringList sent;

private:
    std::map<QString, QString> m_selects;
};

// Every product, district and payment method the checks ask about is still offered.
const QString kChecks = QStringLiteral("SELECT '");
// The kinds match the labels in the check statement: p for products, b for the district, f for the
// payment method. There is no k row, so no order with the same key is found. Products 13 and 15
// are left out because their lines are cancelled before they are stored, and the checks do not ask
// about them.
const QString kAllOffered = QStringLiteral(
    R"([{"kind":"p","id":"11"},{"kind":"p","id":"12"},{"kind":"p","id":"14"},{"kind":"b","id":"4"},)"
    R"({"kind":"f","id":"1"}])");

Money money(const char* text) {
    return ParseMoney(QString::fromUtf8(text)).value();
}

// The values reappear in the statements: 3 as merchant_id, the name as input_type and the time as
// the dates. The apostrophe in the name must come out doubled in the SQL text.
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
    // The id is used for the check that the district is still offered. The delivery row stores the
    // district's name, not this id.
    o.districtId = 4;
    o.districtName = QStringLiteral("Centro");
    o.deliveryFee = money("5,00");
    o.notes = QStringLiteral("sem cebola");
    o.customer.clientId = 9;
    o.customer.clientAddressId = 21;
    o.customer.clientPhoneId = 31;
    // The live lines come to 16,04 + 12,00 = 28,04. With the 5,00 fee, the 0,50 surcharge and the
    // 1,00 discount the total is 32,54.
    o.addLine(11, QStringLiteral("Queijo (kg)"), Quantity::fromThousandths(1235), money("12,99"));
    o.addLine(12, QStringLiteral("Refri"), Quantity::units(2), money("6,00"));
    o.addLine(13, QStringLiteral("Doce"), Quantity::units(1), money("4,00"));
    // Index 2 is the third line, product 13. It was never stored, so it appears in no statement:
    // not in the checks, the stock or the cart, and qty_items is 2.
    o.cancelLine(2);
    o.payment =
        OrderPayment{1, QStringLiteral("Dinheiro"), money("1,00"), money("0,50"), money("50,00"), Money()};
    // Has to follow the lines and the payment, since it works from both: 50,00 − 32,54 = 17,46,
    // the troco in the expected insert.
    o.updateChange();
    return o;
}

TEST(OrderStatements, NewOrderTakesItsIdFromItsInsertAndMovesTheStockOfItsLiveLinesInOneStatement) {
    const RecordingGateway g({{kChecks, kAllOffered}});
    Order o = deliveryOrder();
    // The key is looked up before anything is written and then stored in order_key by the insert.
    o.key = QStringLiteral("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(SaveOrder(g, o, context(true)).id, 77);
    // SaveOrder also writes the new id into the order passed to it, besides returning it.
    EXPECT_EQ(o.id, 77);
    // Adjacent literals join into one statement and a comma ends it. The order row goes first
    // because the delivery and cart rows need its id, 77. The stock statement joins the products
    // to a small table of quantities, so one UPDATE moves both: a stock of 10 for product 11 would
    // become 10 − 1.235 = 8.765. COALESCE makes a missing stock count as zero.
    const QStringList expected = {
        "BEGIN",
        "SELECT 'k' AS kind, id FROM mt_order WHERE merchant_id = 3 AND order_key = "
        "'0123456789abcdef0123456789abcdef' UNION ALL "
        "SELECT 'p' AS kind, id FROM mt_product WHERE merchant_id = 3 AND active = 'Sim' AND id IN (11, 12) "
        "UNION ALL SELECT 'b' AS kind, id FROM mt_district WHERE merchant_id = 3 AND active = 'Sim' AND id = "
        "4 "
        "UNION ALL SELECT 'f' AS kind, id FROM mt_payment WHERE merchant_id = 3 AND active = 'Sim' AND id = "
        "1",
        "INSERT INTO mt_order (id, merchant_id, client_id, payment_id, status, tipo_saida, date_created, "
        "last_modified, check_bot, input_type, desconto, acrescimo, pago, troco, subtotal, valor_total, "
        "qty_items, delivery_fee, order_key) VALUES (NULL, 3, 9, 1, 'Pendente', 'Entrega', '2026-12-16 "
        "10:20:30', "
        "'2026-12-16 10:20:30', 'n', 'Ana D''Ávila', 1, 0.5, 50, 17.46, 28.04, 32.54, 2, 5, "
        "'0123456789abcdef0123456789abcdef')",
        "INSERT INTO mt_delivery_info (id, client_id, client_address_id, client_phone_id, order_id, phone, "
        "address, "
        "district_name, obs, client_name, date_created, num_mesa) VALUES (NULL, 9, 21, 31, 77, "
        "'11987654321', "
        "'Rua \\ 1', 'Centro', 'sem cebola', 'Zé d''Água', '2026-12-16 10:20:30', '')",
        "UPDATE mt_product JOIN (SELECT 11 AS id, 1.235 AS qtd UNION ALL SELECT 12, 2) AS moved ON moved.id "
        "= "
        "mt_product.id SET mt_product.qtd = ROUND(COALESCE(mt_product.qtd, 0) - moved.qtd, 6)",
        "INSERT INTO mt_cart (id, order_id, date_created, product_id, descricao_produto, valor_unit, qtd, "
        "total) "
        "VALUES (NULL, 77, '2026-12-16 10:20:30', 11, 'Queijo (kg)', 12.99, 1.235, 16.04),"
        "(NULL, 77, '2026-12-16 10:20:30', 12, 'Refri', 6, 2, 12)",
        "COMMIT",
    };
    // The whole list is compared, so a statement that is extra, absent or out of order fails the
    // test as well as a wrong text.
    EXPECT_EQ(g.sent, expected);
}

TEST(OrderStatements, ShopWithoutStockCountingMovesNoStock) {
    const RecordingGateway g({{kChecks, kAllOffered}});
    Order o = deliveryOrder();
    SaveOrder(g, o, context(false));
    for (const QString& s : g.sent)
        EXPECT_FALSE(s.startsWith(QLatin1String("UPDATE mt_product"))) << s.toStdString();
    // BEGIN, the checks, the inserts of the order, its delivery data and its cart lines, and
    // COMMIT. The count also catches a statement the loop does not look for.
    EXPECT_EQ(g.sent.size(), 6);
}

// An edit that cancels a stored line, keeps one and adds one: the stored order is read and locked
// first; the stored cancelled line's stock comes back, the new line's goes out, the kept line moves
// nothing, and all live lines are written again after the old ones are deleted.
TEST(OrderStatements, EditedCartRewritesTheLinesAndMovesStockForTheChangesOnly) {
    Order o;
    // An order that already has an id is updated instead of inserted, and no order_key is looked
    // up.
    o.id = 40;
    o.deliveryType = DeliveryType::Table;
    o.nameOnOrder = QStringLiteral("Mesa 3");
    o.table = QStringLiteral("003");
    o.customer.clientId = 1;
    o.customer.clientAddressId = 1;
    o.customer.clientPhoneId = 1;
    o.status = QStringLiteral("Em preparo");
    // The stored total is given as 6,50, since 0,5 × 12,99 = 6,495 rounds up to it.
    o.addStoredLine(500, 11, QStringLiteral("Queijo (kg)"), Quantity::fromThousandths(500), money("12,99"),
                    money("6,50"));
    o.addStoredLine(501, 12, QStringLiteral("Refri"), Quantity::units(1), money("6,00"), money("6,00"));
    // The only product the check asks about, with IN (14): product 12 is live as well, but its
    // line was already stored.
    o.addLine(14, QStringLiteral("Água"), Quantity::units(1), money("3,00"));
    o.addLine(15, QStringLiteral("Bala"), Quantity::units(1), money("0,10")); // cancelled before storing
    // This line had left the stock when it was stored, so cancelling it gives 0.5 back. It is sent
    // as -0.5, and subtracting that from the stock adds it.
    o.cancelLine(0);
    o.cancelLine(3);
    // The flag decides whether the cart is rewritten. When it is false, the DELETE, the stock
    // UPDATE and the cart INSERT are not sent.
    o.cartModified = true;
    // The live lines are 6,00 + 3,00 = 9,00, paid exactly.
    o.payment = OrderPayment{3, QStringLiteral("Cartão"), Money(), Money(), money("9,00"), Money()};

    const QString kState = QStringLiteral("SELECT mt_order.status AS status");
    // One row for each stored cart line, with the order's own columns repeated on both. The
    // quantities agree with the lines above, and 12.50 is 6.50 + 6.00. The null bill columns mean
    // that no bill is linked to the order.
    const QString stored = QStringLiteral(
        R"([{"status":"Em preparo","client_id":"1","valor_total":"12.50","payment_name":"Cartão","cart_id":"500",)"
        R"("product_id":"11","qtd":"0.5","bill_id":null,"bill_client_id":null,"bill_status":null},)"
        R"({"status":"Em preparo","client_id":"1","valor_total":"12.50","payment_name":"Cartão","cart_id":"501",)"
        R"("product_id":"12","qtd":"1","bill_id":null,"bill_client_id":null,"bill_status":null}])");
    const RecordingGateway g({{kChecks, kAllOffered}, {kState, stored}});
    // The id stays 40, although the cart insert's reply carries an insert id of 5.
    EXPECT_EQ(SaveOrder(g, o, context(true)).id, 40);
    // The DELETE has to come before the INSERT, because it removes every cart row of order 40 and
    // would take the new ones too. FOR UPDATE holds the rows read until the transaction ends, so
    // another save cannot change them in between. The order's UPDATE leaves out date_created and
    // input_type, which keep their values from the first save.
    const QStringList expected = {
        "BEGIN",
        "SELECT 'p' AS kind, id FROM mt_product WHERE merchant_id = 3 AND active = 'Sim' AND id IN (14)",
        "SELECT mt_order.status AS status, mt_order.client_id AS client_id, mt_order.valor_total AS "
        "valor_total, "
        "mt_payment.name AS payment_name, mt_cart.id AS cart_id, mt_cart.product_id AS product_id, "
        "mt_cart.qtd AS "
        "qtd, mt_bill_receive.id AS bill_id, mt_bill_receive.client_id AS bill_client_id, "
        "mt_bill_receive.status "
        "AS bill_status FROM mt_order LEFT JOIN mt_payment ON mt_payment.id = mt_order.payment_id LEFT JOIN "
        "mt_cart ON mt_cart.order_id = mt_order.id LEFT JOIN mt_list_bill_receive ON "
        "mt_list_bill_receive.order_id "
        "= mt_order.id LEFT JOIN mt_bill_receive ON mt_bill_receive.id = "
        "mt_list_bill_receive.bill_receive_id "
        "WHERE mt_order.id = 40 AND mt_order.merchant_id = 3 ORDER BY mt_cart.id FOR UPDATE",
        "UPDATE mt_order SET merchant_id = 3, client_id = 1, payment_id = 3, status = 'Em preparo', "
        "tipo_saida = "
        "'Mesa', last_modified = '2026-12-16 10:20:30', desconto = 0, acrescimo = 0, pago = 9, troco = 0, "
        "subtotal = 9, valor_total = 9, qty_items = 2, delivery_fee = 0 WHERE id = 40",
        "UPDATE mt_delivery_info SET client_id = 1, client_address_id = 1, client_phone_id = 1, phone = '', "
        "address = '', district_name = '', obs = '', client_name = 'Mesa 3', num_mesa = '003' WHERE order_id "
        "= 40",
        "DELETE FROM mt_cart WHERE order_id = 40",
        "UPDATE mt_product JOIN (SELECT 11 AS id, -0.5 AS qtd UNION ALL SELECT 14, 1) AS moved ON moved.id = "
        "mt_product.id SET mt_product.qtd = ROUND(COALESCE(mt_product.qtd, 0) - moved.qtd, 6)",
        "INSERT INTO mt_cart (id, order_id, date_created, product_id, descricao_produto, valor_unit, qtd, "
        "total) "
        "VALUES (NULL, 40, '2026-12-16 10:20:30', 12, 'Refri', 6, 1, 6),"
        "(NULL, 40, '2026-12-16 10:20:30', 14, 'Água', 3, 1, 3)",
        "COMMIT",
    };
    EXPECT_EQ(g.sent, expected);

    // Without a cart change the order and its delivery data are written, and the stock stays.
    Order quietOrder = o;
    quietOrder.cartModified = false;
    // A second gateway, so its list starts empty and the count below covers this save alone.
    const RecordingGateway quiet({{kChecks, kAllOffered}, {kState, stored}});
    SaveOrder(quiet, quietOrder, context(true));
    // Three fewer than the nine statements of the full edit.
    EXPECT_EQ(quiet.sent.size(), 6);
    for (const QString& s : quiet.sent)
        EXPECT_FALSE(s.startsWith(QLatin1String("UPDATE mt_product")) ||
                     s.startsWith(QLatin1String("DELETE")))
            << s.toStdString();
}

// The bot's customer: a typed address is matched as written (no pattern characters), a new customer
// ordering without delivery gets the placeholder address.
TEST(OrderStatements, BotCustomerTexts) {
    BotCustomer bot;
    bot.name = QStringLiteral("Zé d'Água");
    bot.notes = QStringLiteral("sem cebola");
    // The percent sign would match any text under LIKE. The lookup compares with =, so it stands
    // for itself, and only the apostrophe needs doubling.
    bot.address = QStringLiteral("D'Ávila 5%");
    bot.districtId = 3;
    EXPECT_EQ(BotTypedAddressSql(50, bot.address, bot.districtId),
              QStringLiteral(
                  "SELECT id FROM mt_client_address WHERE client_id = 50 AND address = 'D''Ávila 5%' AND "
                  "district_id = 3"));
    EXPECT_EQ(BotClientInsertSql(bot, 7),
              QStringLiteral("INSERT INTO mt_client (id, name, obs, merchant_id) VALUES "
                             "(NULL, 'Zé d''Água', 'sem cebola', 7)"));
    // The false becomes 'n' in the major column, whereas the placeholder address below is written
    // with 's'.
    EXPECT_EQ(
        BotAddressInsertSql(50, bot, false),
        QStringLiteral("INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES "
                       "(NULL, 50, 'D''Ávila 5%', 3, 'n')"));
    // The arguments are the client, 12, and the merchant, 7. The district is picked inside the
    // insert: the merchant's lowest id whose name is not 'S/B'. If there is none, the subquery
    // gives NULL.
    EXPECT_EQ(BotPlaceholderAddressInsertSql(12, 7),
              QStringLiteral(
                  "INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES "
                  "(NULL, 12, 'S/E', (SELECT id FROM mt_district WHERE merchant_id = 7  AND name NOT LIKE "
                  "'S/B' ORDER BY id LIMIT 1), 's')"));
}

} // namespace
