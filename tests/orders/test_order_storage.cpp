// Orders stored against the real data server: whole, with their ids from their own INSERTs and
// stock moved with exactly the lines stored; a failure at any statement leaves nothing behind.

#include "TestServer.h"
#include "data/SqlGateway.h"
#include "data/uJson.h"
#include "orders/OrderStorage.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace {

Money money(const char* text) {
    return ParseMoney(QString::fromUtf8(text)).value();
}

// Fails the statement number failAt (from 1) inside a transaction by sending a text the server
// refuses; loses the answer of the next lostCommits commits after the server stored them (as an
// answer that never came, or as the data server's "tx":"unknown" when unknownCommit), then is out of
// reach for the next outOfReachAfterLoss transactions.
class FailingGateway : public SqlGateway {
public:
    using SqlGateway::SqlGateway;
    QString BeginTransaction() const override {
        if (unreachableBegins > 0) {
            --unreachableBegins;
            throw GatewayError("Falha de conexão com o servidor de dados");
        }
        return SqlGateway::BeginTransaction();
    }
    TransactionReply InjectSQLInTransaction(const QString& token, const QString& sql) const override {
        return SqlGateway::InjectSQLInTransaction(token, ++count == failAt ? sql + " broken here" : sql);
    }
    void CommitTransaction(const QString& token) const override {
        SqlGateway::CommitTransaction(token);
        if (lostCommits > 0) {
            --lostCommits;
            unreachableBegins = outOfReachAfterLoss;
            if (unknownCommit)
                throw TransactionError("Não se sabe se a gravação foi concluída: Lost connection", 503, true);
            throw GatewayError("A resposta do servidor de dados não chegou");
        }
    }
    int failAt = 0;
    mutable int count = 0;
    mutable int lostCommits = 0;
    bool unknownCommit = false;
    int outOfReachAfterLoss = 0;
    mutable int unreachableBegins = 0;
};

class OrderStorage : public testing::Test {
protected:
    void SetUp() override {
        m_shop = CreateTestShop("Pedidos Inteiros");
        m_gateway = std::make_unique<FailingGateway>(QString::fromStdString(m_shop.url));
        const QString m = QString::number(m_shop.code);
        const int category =
            insert("INSERT INTO mt_category (command, name, merchant_id) VALUES (1, 'Lanches', " + m + ")");
        m_cheese =
            insert("INSERT INTO mt_product (name, value, category_id, qtd, type_unit, merchant_id) VALUES "
                   "('Queijo', 12.99, " +
                   QString::number(category) + ", 10, 'KG', " + m + ")");
        m_soda =
            insert("INSERT INTO mt_product (name, value, category_id, qtd, type_unit, merchant_id) VALUES "
                   "('Refri', 6, " +
                   QString::number(category) + ", 10, 'UN', " + m + ")");
    }
    int insert(const QString& sql) { return InsertIdOf(m_gateway->InjectSQL(sql)); }
    QString one(const QString& sql) {
        const SqlReply reply = m_gateway->InjectSQL(sql);
        return reply.orThrow().isNone() ? QStringLiteral("sql_vazio") : JsonText(reply.rows()[0], "v");
    }
    OrderSaveContext context() const {
        return OrderSaveContext{m_shop.code, QStringLiteral("admin"), QStringLiteral("2026-12-16 10:20:30"),
                                true};
    }
    // A counter order for "Consumidor": weighed cheese, two sodas and a cancelled soda, paid in cash.
    Order counterOrder() const {
        Order o;
        o.deliveryType = DeliveryType::PickUp;
        o.nameOnOrder = QStringLiteral("Consumidor");
        o.customer.clientId = 1;
        o.customer.clientAddressId = 1;
        o.customer.clientPhoneId = 1;
        o.addLine(m_cheese, QStringLiteral("Queijo"), Quantity::fromThousandths(1235), money("12,99"));
        o.addLine(m_soda, QStringLiteral("Refri"), Quantity::units(2), money("6,00"));
        o.addLine(m_soda, QStringLiteral("Refri"), Quantity::units(1), money("6,00"));
        o.cancelLine(2);
        o.payment = OrderPayment{1, QStringLiteral("Dinheiro"), Money(), Money(), money("30,00"), Money()};
        o.updateChange();
        return o;
    }
    int save(const Order& o) {
        Order saving = o;
        return SaveOrder(*m_gateway, saving, context()).id;
    }
    QString stockOf(int product) {
        return one("SELECT qtd AS v FROM mt_product WHERE id = " + QString::number(product));
    }

    TestShop m_shop;
    std::unique_ptr<FailingGateway> m_gateway;
    int m_cheese = 0;
    int m_soda = 0;
};

TEST_F(OrderStorage, NewOrderIsStoredWholeUnderItsOwnId) {
    // Another order of the same customer stored first: the id must not be guessed from MAX(id).
    const int first = save(counterOrder());
    const int id = save(counterOrder());
    ASSERT_GT(id, first);
    const QString o = QString::number(id);
    EXPECT_EQ(one("SELECT CONCAT(subtotal, '|', valor_total, '|', pago, '|', troco, '|', qty_items, '|', "
                  "tipo_saida) "
                  "AS v FROM mt_order WHERE id = " +
                  o),
              QStringLiteral("28.04|28.04|30.00|1.96|2|Retirada"));
    EXPECT_EQ(one("SELECT COUNT(*) AS v FROM mt_delivery_info WHERE order_id = " + o), QStringLiteral("1"));
    EXPECT_EQ(
        one("SELECT GROUP_CONCAT(CONCAT(product_id, 'x', qtd, '=', total) ORDER BY id) AS v FROM mt_cart "
            "WHERE order_id = " +
            o),
        QString("%1x1.235=16.04,%2x2=12.00").arg(m_cheese).arg(m_soda));
    // Stock moved for the stored lines of both orders, not for the cancelled ones.
    EXPECT_EQ(stockOf(m_cheese), QStringLiteral("7.53"));
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("6"));
}

// A failure at each statement in turn: the reply is examined, the transaction rolled back, and
// neither order rows nor lines nor stock movements remain.
TEST_F(OrderStorage, FailureAtAnyStatementLeavesNothing) {
    const int statements = 5; // checks, order, delivery data, stock, cart
    for (int failAt = 1; failAt <= statements; ++failAt) {
        m_gateway->failAt = failAt;
        m_gateway->count = 0;
        EXPECT_THROW(save(counterOrder()), TransactionError) << "failing statement " << failAt;
        EXPECT_EQ(one("SELECT COUNT(*) AS v FROM mt_order"), QStringLiteral("0")) << failAt;
        EXPECT_EQ(one("SELECT COUNT(*) AS v FROM mt_delivery_info"), QStringLiteral("0")) << failAt;
        EXPECT_EQ(one("SELECT COUNT(*) AS v FROM mt_cart"), QStringLiteral("0")) << failAt;
        EXPECT_EQ(stockOf(m_cheese), QStringLiteral("10")) << failAt;
        EXPECT_EQ(stockOf(m_soda), QStringLiteral("10")) << failAt;
    }
    m_gateway->failAt = 0;
    EXPECT_GT(save(counterOrder()), 0) << "and a retry stores the order once";
    EXPECT_EQ(one("SELECT COUNT(*) AS v FROM mt_order"), QStringLiteral("1"));
}

TEST_F(OrderStorage, EditCancellingAStoredLineGivesItsStockBack) {
    const int id = save(counterOrder());
    ASSERT_EQ(stockOf(m_soda), QStringLiteral("8"));
    // Open it again as the form does: the stored lines with their cart ids.
    Order edited = counterOrder();
    edited.id = id;
    edited.lines.clear();
    edited.lastItem = 0;
    const SqlReply rows =
        m_gateway->InjectSQL("SELECT id, product_id, descricao_produto, valor_unit, qtd, total FROM "
                             "mt_cart WHERE order_id = " +
                             QString::number(id) + " ORDER BY id");
    const JsonRows cart = rows.orThrow().rows();
    for (int r = 0; r < cart.count(); ++r) {
        edited.addStoredLine(JsonInt(cart[r], "id"), JsonInt(cart[r], "product_id"),
                             JsonText(cart[r], "descricao_produto"),
                             Quantity::fromDouble(JsonFloat(cart[r], "qtd")),
                             Money::fromDouble(JsonFloat(cart[r], "valor_unit")),
                             Money::fromDouble(JsonFloat(cart[r], "total")));
    }
    ASSERT_EQ(edited.lines.size(), 2u);
    edited.cancelLine(1); // the two sodas
    edited.cartModified = true;
    edited.payment.paid = edited.total();
    edited.updateChange();
    EXPECT_EQ(save(edited), id);
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("10"));
    EXPECT_EQ(stockOf(m_cheese), QStringLiteral("8.765")) << "the kept line moves nothing";
    EXPECT_EQ(
        one("SELECT GROUP_CONCAT(product_id) AS v FROM mt_cart WHERE order_id = " + QString::number(id)),
        QString::number(m_cheese));
    EXPECT_EQ(
        one("SELECT CONCAT(subtotal, '|', qty_items) AS v FROM mt_order WHERE id = " + QString::number(id)),
        QStringLiteral("16.04|1"));
}

// A real customer with two phones and one address; the order comes with the first phone.
struct Customer {
    int id = 0;
    int mainPhone = 0;
    int otherPhone = 0;
    int address = 0;
};

class CustomerStorage : public OrderStorage {
protected:
    Customer newCustomer(const QString& name) {
        Customer c;
        c.id = insert("INSERT INTO mt_client (name, obs, merchant_id) VALUES ('" + name + "', 'antigo', " +
                      QString::number(m_shop.code) + ")");
        const QString id = QString::number(c.id);
        c.mainPhone = insert("INSERT INTO mt_client_phone (client_id, phone, major) VALUES (" + id +
                             ", '11900000001', 's')");
        c.otherPhone = insert("INSERT INTO mt_client_phone (client_id, phone, major) VALUES (" + id +
                              ", '11900000002', 'n')");
        c.address = insert("INSERT INTO mt_client_address (client_id, address, district_id, major) VALUES (" +
                           id + ", 'Rua Velha, 1', 1, 's')");
        return c;
    }
    Order deliveryFor(const Customer& c) const {
        Order o = counterOrder();
        o.deliveryType = DeliveryType::Delivery;
        o.nameOnOrder = QStringLiteral("Joana");
        o.customer = OrderCustomer{c.id,
                                   c.address,
                                   c.mainPhone,
                                   1,
                                   QStringLiteral("Joana"),
                                   QStringLiteral("Rua Velha, 1"),
                                   QStringLiteral("11900000001")};
        o.phoneDigits = QStringLiteral("11900000001");
        o.address = QStringLiteral("Rua Velha, 1");
        o.districtId = 1;
        o.districtName = QStringLiteral("S/B");
        o.notes = QStringLiteral("portão azul");
        return o;
    }
    int saveWithCustomer(Order& o) { return SaveOrder(*m_gateway, o, context()).id; }
    // "phone:major" of the customer's phones (or addresses), by id.
    QString marks(const char* table, const Customer& c, const char* column) {
        return one(
            QString(
                "SELECT GROUP_CONCAT(CONCAT(%1, ':', major) ORDER BY id) AS v FROM %2 WHERE client_id = %3")
                .arg(column, table)
                .arg(c.id));
    }
};

TEST_F(CustomerStorage, AddedPhoneAndAddressBecomeTheOnlyMainOnesAndTheOrderUsesThem) {
    const Customer c = newCustomer("Joana");
    const Customer neighbour = newCustomer("Vizinha");
    Order o = deliveryFor(c);
    o.phoneDigits = QStringLiteral("11988887777");
    o.address = QStringLiteral("Rua Nova, 2");
    o.customerChanges.phone = CustomerChange::Add;
    o.customerChanges.address = CustomerChange::Add;
    const int id = saveWithCustomer(o);

    EXPECT_EQ(marks("mt_client_phone", c, "phone"),
              QStringLiteral("11900000001:n,11900000002:n,11988887777:s"));
    EXPECT_EQ(marks("mt_client_address", c, "address"), QStringLiteral("Rua Velha, 1:n,Rua Nova, 2:s"));
    EXPECT_EQ(marks("mt_client_phone", neighbour, "phone"), QStringLiteral("11900000001:s,11900000002:n"))
        << "another customer's rows are never touched";
    // The order points at the rows just added, by the ids their INSERTs were given.
    EXPECT_EQ(
        one("SELECT CONCAT(p.phone, '|', a.address) AS v FROM mt_delivery_info d JOIN mt_client_phone p ON "
            "p.id = d.client_phone_id JOIN mt_client_address a ON a.id = d.client_address_id WHERE "
            "d.order_id = " +
            QString::number(id)),
        QStringLiteral("11988887777|Rua Nova, 2"));
    EXPECT_EQ(one("SELECT CONCAT(name, '|', obs) AS v FROM mt_client WHERE id = " + QString::number(c.id)),
              QStringLiteral("Joana|portão azul"))
        << "the notes always follow the order; the name only when asked";

    // Adding digits the customer already has takes that row instead of a second one.
    Order again = deliveryFor(c);
    again.phoneDigits = QStringLiteral("11900000002");
    again.customerChanges.phone = CustomerChange::Add;
    saveWithCustomer(again);
    EXPECT_EQ(again.customer.clientPhoneId, c.otherPhone);
    EXPECT_EQ(marks("mt_client_phone", c, "phone"),
              QStringLiteral("11900000001:n,11900000002:s,11988887777:n"));
}

TEST_F(CustomerStorage, UpdatedPhoneChangesTheRowAndATableOrderLeavesThePhoneAlone) {
    const Customer c = newCustomer("Joana");
    Order o = deliveryFor(c);
    o.phoneDigits = QStringLiteral("11955554444");
    o.customerChanges.phone = CustomerChange::Update;
    o.customerChanges.name = CustomerChange::Update;
    o.nameOnOrder = QStringLiteral("Joana Silva");
    saveWithCustomer(o);
    EXPECT_EQ(marks("mt_client_phone", c, "phone"), QStringLiteral("11955554444:s,11900000002:n"));
    EXPECT_EQ(one("SELECT name AS v FROM mt_client WHERE id = " + QString::number(c.id)),
              QStringLiteral("Joana Silva"));

    Order table = deliveryFor(c);
    table.deliveryType = DeliveryType::Table;
    table.table = QStringLiteral("002");
    table.phoneDigits = QStringLiteral("11933332222");
    table.customer.clientPhoneId = c.mainPhone;
    table.customerChanges.phone = CustomerChange::Add;
    saveWithCustomer(table);
    EXPECT_EQ(marks("mt_client_phone", c, "phone"), QStringLiteral("11955554444:s,11900000002:n"));
}

// An order whose phone row belongs to another customer is refused before anything is marked, and
// the whole save is rolled back.
TEST_F(CustomerStorage, PhoneOfAnotherCustomerIsRefusedAndNothingIsStored) {
    const Customer c = newCustomer("Joana");
    const Customer other = newCustomer("Outra");
    Order o = deliveryFor(c);
    o.customer.clientPhoneId = other.otherPhone;
    EXPECT_THROW(saveWithCustomer(o), DataError);
    EXPECT_EQ(marks("mt_client_phone", other, "phone"), QStringLiteral("11900000001:s,11900000002:n"));
    EXPECT_EQ(marks("mt_client_phone", c, "phone"), QStringLiteral("11900000001:s,11900000002:n"));
    EXPECT_EQ(one("SELECT obs AS v FROM mt_client WHERE id = " + QString::number(c.id)),
              QStringLiteral("antigo"));
    EXPECT_EQ(one("SELECT COUNT(*) AS v FROM mt_order"), QStringLiteral("0"));
}

class BillStorage : public CustomerStorage {
protected:
    Order onAccount(const Customer& c) const {
        Order o = deliveryFor(c);
        o.payment = OrderPayment{2, QStringLiteral("A prazo"), Money(), Money(), o.total(), Money()};
        return o;
    }
    // "bill:status:order,order" of the customer's bills.
    QString bills(const Customer& c) {
        return one(
            "SELECT GROUP_CONCAT(CONCAT(b.id, ':', b.status, ':', COALESCE((SELECT GROUP_CONCAT(l.order_id "
            "ORDER BY l.order_id) FROM mt_list_bill_receive l WHERE l.bill_receive_id = b.id), '')) ORDER BY "
            "b.id SEPARATOR ' ') AS v FROM mt_bill_receive b WHERE b.client_id = " +
            QString::number(c.id));
    }
};

TEST_F(BillStorage, OnAccountOrdersShareTheOpenBillAndLeaveItWhenPaidOtherwiseOrCancelled) {
    const Customer c = newCustomer("Joana");
    Order first = onAccount(c);
    Order second = onAccount(c);
    const int a = SaveOrder(*m_gateway, first, context()).id;
    const int b = SaveOrder(*m_gateway, second, context()).id;
    const QString bill = bills(c).section(QLatin1Char(':'), 0, 0);
    EXPECT_EQ(bills(c), QString("%1:Em aberto:%2,%3").arg(bill).arg(a).arg(b));

    second.payment.paymentId = 1;
    second.payment.paymentName = QStringLiteral("Dinheiro");
    SaveOrder(*m_gateway, second, context());
    EXPECT_EQ(bills(c), QString("%1:Em aberto:%2").arg(bill).arg(a)) << "paid otherwise: off the bill";

    first.status = QStringLiteral("Cancelado");
    SaveOrder(*m_gateway, first, context());
    EXPECT_EQ(bills(c), QString()) << "a bill left without orders is deleted";
}

TEST_F(BillStorage, OrderOnAReceivedBillIsNeitherChargedAgainNorTakenOff) {
    const Customer c = newCustomer("Joana");
    Order o = onAccount(c);
    const int id = SaveOrder(*m_gateway, o, context()).id;
    m_gateway->InjectSQL("UPDATE mt_bill_receive SET status = 'Recebida' WHERE client_id = " +
                         QString::number(c.id));
    const QString received = bills(c);
    ASSERT_TRUE(received.contains(QString(":Recebida:%1").arg(id))) << received.toStdString();
    SaveOrder(*m_gateway, o, context());
    EXPECT_EQ(bills(c), received) << "edited, still on account: not charged to a new bill";
    o.payment.paymentId = 1;
    o.payment.paymentName = QStringLiteral("Dinheiro");
    SaveOrder(*m_gateway, o, context());
    EXPECT_EQ(bills(c), received) << "a received bill is never changed";
}

// Two desks save on-account orders for one customer without a bill at the same moment: one bill,
// both orders on it, each order with its own lines.
TEST_F(BillStorage, TwoDesksAtOnceForOneCustomerOpenOneBillAndKeepTheirOwnIds) {
    const Customer c = newCustomer("Joana");
    const SqlGateway other(QString::fromStdString(m_shop.url));
    auto run = [&](const SqlGateway& g) {
        Order o = onAccount(c);
        return SaveOrder(g, o, context()).id;
    };
    auto first = std::async(std::launch::async, run, std::cref(other));
    auto second = std::async(std::launch::async, run, std::cref(*m_gateway));
    const int a = first.get();
    const int b = second.get();
    ASSERT_NE(a, b);
    const QString bill = bills(c).section(QLatin1Char(':'), 0, 0);
    EXPECT_EQ(bills(c), QString("%1:Em aberto:%2,%3").arg(bill).arg(std::min(a, b)).arg(std::max(a, b)));
    for (const int id : {a, b}) {
        EXPECT_EQ(one("SELECT COUNT(*) AS v FROM mt_delivery_info WHERE order_id = " + QString::number(id)),
                  "1");
        EXPECT_EQ(one("SELECT COUNT(*) AS v FROM mt_cart WHERE order_id = " + QString::number(id)), "2");
    }
}

// A failure at every statement of a whole save in turn - customer, order, lines, stock, bill -
// leaves nothing and the order as typed; the retry then stores it once.
TEST_F(BillStorage, FailureAtAnyStepOfAWholeSaveLeavesNothingAndTheRetryStoresOnce) {
    const Customer c = newCustomer("Joana");
    Order typed = onAccount(c);
    typed.phoneDigits = QStringLiteral("11977776666");
    typed.customerChanges.phone = CustomerChange::Add;
    int failAt = 1;
    for (; failAt < 60; ++failAt) {
        m_gateway->failAt = failAt;
        m_gateway->count = 0;
        Order o = typed;
        try {
            SaveOrder(*m_gateway, o, context());
            break; // failAt is past the last statement
        } catch (const TransactionError&) {
        }
        EXPECT_EQ(o.id, 0) << failAt;
        EXPECT_EQ(o.customer.clientPhoneId, c.mainPhone) << failAt;
        EXPECT_EQ(one("SELECT COUNT(*) AS v FROM mt_order"), "0") << failAt;
        EXPECT_EQ(bills(c), QString()) << failAt;
        EXPECT_EQ(marks("mt_client_phone", c, "phone"), QStringLiteral("11900000001:s,11900000002:n"))
            << failAt;
        EXPECT_EQ(stockOf(m_soda), QStringLiteral("10")) << failAt;
    }
    EXPECT_GT(failAt, 10) << "every step was made to fail once";
    EXPECT_EQ(one("SELECT COUNT(*) AS v FROM mt_order"), "1");
    EXPECT_EQ(marks("mt_client_phone", c, "phone"),
              QStringLiteral("11900000001:n,11900000002:n,11977776666:s"));
}

// Texts with quotes, backslashes, emoji and 10 KB of notes are stored exactly as typed, in the
// order and in the customer's record.
TEST_F(CustomerStorage, AwkwardTextsAreStoredIntact) {
    const Customer c = newCustomer("Joana");
    Order o = deliveryFor(c);
    o.nameOnOrder = QString::fromUtf8("D'Ávila \\ \"Zé\" 🍔 '' \\'");
    o.customerChanges.name = CustomerChange::Update;
    o.address = QString::fromUtf8("Rua d'Água, 10 \\ fundos 🏠");
    o.customerChanges.address = CustomerChange::Add;
    QString notes;
    while (notes.size() < 10240)
        notes += QString::fromUtf8("sem 'cebola' \\ 🌶️; ");
    o.notes = notes;
    const int id = SaveOrder(*m_gateway, o, context()).id;
    const QString d = QString::number(id);
    EXPECT_EQ(one("SELECT client_name AS v FROM mt_delivery_info WHERE order_id = " + d), o.nameOnOrder);
    EXPECT_EQ(one("SELECT address AS v FROM mt_delivery_info WHERE order_id = " + d), o.address);
    EXPECT_EQ(one("SELECT obs AS v FROM mt_delivery_info WHERE order_id = " + d), notes);
    EXPECT_EQ(one("SELECT name AS v FROM mt_client WHERE id = " + QString::number(c.id)), o.nameOnOrder);
    EXPECT_EQ(one("SELECT obs AS v FROM mt_client WHERE id = " + QString::number(c.id)), notes);
    EXPECT_EQ(one("SELECT address AS v FROM mt_client_address WHERE id = " +
                  QString::number(o.customer.clientAddressId)),
              o.address);
}

// A product, district or payment method the shop took off its lists while the order was typed:
// the save is refused with a message naming it, and nothing of the order or the customer is stored.
TEST_F(CustomerStorage, WhatTheShopNoLongerOffersIsRefusedAndNothingIsStored) {
    const Customer c = newCustomer("Joana");
    const QString m = QString::number(m_shop.code);
    const int centro =
        insert("INSERT INTO mt_district (command, name, tax, active, merchant_id) VALUES (2, 'Centro', 5, 'Sim', " +
               m + ")");
    const struct {
        const char* name;
        QString takeOff;
        QString putBack;
        const char* named;
    } cases[] = {
        {"product_deactivated", "UPDATE mt_product SET active = 'Não' WHERE id = " + QString::number(m_soda),
         "UPDATE mt_product SET active = 'Sim' WHERE id = " + QString::number(m_soda), "\"Refri\""},
        {"district_deactivated", "UPDATE mt_district SET active = 'Não' WHERE id = " + QString::number(centro),
         "UPDATE mt_district SET active = 'Sim' WHERE id = " + QString::number(centro), "\"Centro\""},
        {"payment_deactivated", QStringLiteral("UPDATE mt_payment SET active = 'Não' WHERE id = 1"),
         QStringLiteral("UPDATE mt_payment SET active = 'Sim' WHERE id = 1"), "\"Dinheiro\""},
        // last: nothing puts it back
        {"product_removed", "DELETE FROM mt_product WHERE id = " + QString::number(m_cheese), QString(), "\"Queijo\""},
    };
    for (const auto& k : cases) {
        Order o = deliveryFor(c);
        o.districtId = centro;
        o.districtName = QStringLiteral("Centro");
        o.customerChanges.phone = CustomerChange::Add;
        o.phoneDigits = QStringLiteral("11977776666");
        m_gateway->InjectSQL(k.takeOff).orThrow();
        try {
            SaveOrder(*m_gateway, o, context());
            ADD_FAILURE() << k.name << ": stored";
        } catch (const OrderRefused& e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QString::fromUtf8(k.named)), -1) << k.name << ": " << e.what();
        }
        EXPECT_EQ(o.id, 0) << k.name;
        EXPECT_EQ(one("SELECT COUNT(*) AS v FROM mt_order"), QStringLiteral("0")) << k.name;
        EXPECT_EQ(marks("mt_client_phone", c, "phone"), QStringLiteral("11900000001:s,11900000002:n")) << k.name;
        EXPECT_EQ(stockOf(m_soda), QStringLiteral("10")) << k.name;
        if (!k.putBack.isEmpty())
            m_gateway->InjectSQL(k.putBack).orThrow();
    }
}

// Lines already stored stay with the order when their product is taken off the list later: an edit
// of that order is stored.
TEST_F(CustomerStorage, AStoredLineOfAProductTakenOffTheListStaysEditable) {
    Order o = counterOrder();
    const int id = SaveOrder(*m_gateway, o, context()).id;
    m_gateway->InjectSQL("UPDATE mt_product SET active = 'Não' WHERE id = " + QString::number(m_cheese)).orThrow();
    Order edit = o;
    for (OrderLine& l : edit.lines)
        l.id = l.id == 0 ? 1 : l.id; // as loaded back: every line stored
    edit.status = QStringLiteral("Em preparo");
    EXPECT_EQ(SaveOrder(*m_gateway, edit, context()).id, id);
    EXPECT_EQ(one("SELECT status AS v FROM mt_order WHERE id = " + QString::number(id)), QStringLiteral("Em preparo"));
}

} // namespace

namespace {

class CancelStorage : public BillStorage {
protected:
    QString statusOf(int id) { return one("SELECT status AS v FROM mt_order WHERE id = " + QString::number(id)); }
};

// Cancelling puts the stored lines' stock back and takes the order off the open bill; a second
// cancelled status moves nothing again; leaving the cancelled status takes the stock out again and
// puts the order back on account.
TEST_F(CancelStorage, CancellingGivesTheStockBackAndTakesTheOrderOffTheOpenBillOnce) {
    const Customer c = newCustomer("Joana");
    Order kept = onAccount(c);
    Order cancelled = onAccount(c);
    const int a = SaveOrder(*m_gateway, kept, context()).id;
    const int b = SaveOrder(*m_gateway, cancelled, context()).id;
    const QString bill = bills(c).section(QLatin1Char(':'), 0, 0);
    ASSERT_EQ(stockOf(m_cheese), QStringLiteral("7.53"));
    ASSERT_EQ(stockOf(m_soda), QStringLiteral("6"));

    CancelOrder(*m_gateway, b, context());
    EXPECT_EQ(statusOf(b), "Cancelado");
    EXPECT_EQ(stockOf(m_cheese), QStringLiteral("8.765"));
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("8"));
    EXPECT_EQ(bills(c), QString("%1:Em aberto:%2").arg(bill).arg(a));

    ChangeOrderStatus(*m_gateway, b, QStringLiteral("Cancelado pelo cliente"), context());
    EXPECT_EQ(statusOf(b), "Cancelado pelo cliente");
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("8")) << "the stock comes back once";

    ChangeOrderStatus(*m_gateway, b, QStringLiteral("Pendente"), context());
    EXPECT_EQ(stockOf(m_cheese), QStringLiteral("7.53"));
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("6"));
    EXPECT_EQ(bills(c), QString("%1:Em aberto:%2,%3").arg(bill).arg(a).arg(b));

    ChangeOrderStatus(*m_gateway, b, QStringLiteral("Em preparo"), context());
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("6")) << "between live statuses nothing moves";

    CancelOrder(*m_gateway, a, context());
    CancelOrder(*m_gateway, b, context());
    EXPECT_EQ(bills(c), QString()) << "a bill left without orders is deleted";
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("10"));
}

TEST_F(CancelStorage, AShopThatDoesNotCountStockOnlyLeavesTheBill) {
    const Customer c = newCustomer("Joana");
    Order o = onAccount(c);
    const int id = SaveOrder(*m_gateway, o, context()).id;
    OrderSaveContext semEstoque = context();
    semEstoque.countStock = false;
    CancelOrder(*m_gateway, id, semEstoque);
    EXPECT_EQ(statusOf(id), "Cancelado");
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("8"));
    EXPECT_EQ(bills(c), QString());
}

TEST_F(CancelStorage, AnOrderOfAnotherShopIsNotTouched) {
    const Customer c = newCustomer("Joana");
    Order o = onAccount(c);
    const int id = SaveOrder(*m_gateway, o, context()).id;
    OrderSaveContext outra = context();
    outra.merchantId = m_shop.code + 100000;
    EXPECT_THROW(CancelOrder(*m_gateway, id, outra), DataError);
    EXPECT_EQ(statusOf(id), "Pendente");
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("8"));
}

// A failure at each statement of a cancellation in turn leaves status, stock and bill as they were.
TEST_F(CancelStorage, FailureAtAnyStepOfACancellationLeavesEverythingAsItWas) {
    const Customer c = newCustomer("Joana");
    Order o = onAccount(c);
    const int id = SaveOrder(*m_gateway, o, context()).id;
    const QString before = bills(c);
    int failAt = 1;
    for (; failAt < 30; ++failAt) {
        m_gateway->failAt = failAt;
        m_gateway->count = 0;
        try {
            CancelOrder(*m_gateway, id, context());
            break;
        } catch (const TransactionError&) {
        }
        EXPECT_EQ(statusOf(id), "Pendente") << failAt;
        EXPECT_EQ(stockOf(m_cheese), QStringLiteral("8.765")) << failAt;
        EXPECT_EQ(stockOf(m_soda), QStringLiteral("8")) << failAt;
        EXPECT_EQ(bills(c), before) << failAt;
    }
    EXPECT_GE(failAt, 6) << "the locked order, its stock, two bill steps and the status each failed once";
    EXPECT_EQ(statusOf(id), "Cancelado");
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("10"));
}

} // namespace

namespace {

class Lifecycle : public CancelStorage {
protected:
    int count(const QString& sql) { return one("SELECT COUNT(*) AS v FROM " + sql).toInt(); }
    // An amount as a DECIMAL(12,2) column comes back.
    static QString decimal(Money m) {
        return QString::number(m.cents() / 100) + QLatin1Char('.') +
               QString::number(m.cents() % 100).rightJustified(2, QLatin1Char('0'));
    }
    QString billRow(int bill) {
        return one("SELECT CONCAT(status, '|', COALESCE(valor_recebido, '-')) AS v FROM mt_bill_receive "
                   "WHERE id = " +
                   QString::number(bill));
    }
    // The order as the form opens it again: its stored lines with their cart ids.
    Order reopened(const Order& saved) {
        Order o = saved;
        o.lines.clear();
        o.lastItem = 0;
        o.key.clear();
        const JsonRows cart =
            m_gateway
                ->InjectSQL("SELECT id, product_id, descricao_produto, valor_unit, qtd, total FROM "
                            "mt_cart WHERE order_id = " +
                            QString::number(saved.id) + " ORDER BY id")
                .orThrow()
                .rows();
        for (int r = 0; r < cart.count(); ++r)
            o.addStoredLine(JsonInt(cart[r], "id"), JsonInt(cart[r], "product_id"),
                            JsonText(cart[r], "descricao_produto"),
                            Quantity::fromDouble(JsonFloat(cart[r], "qtd")),
                            Money::fromDouble(JsonFloat(cart[r], "valor_unit")),
                            Money::fromDouble(JsonFloat(cart[r], "total")));
        return o;
    }
};

// An order cancelled in the order form (status set and saved) and one cancelled from the panel give
// the same stock back; un-cancelling in the form takes it out again, as from the panel.
TEST_F(Lifecycle, CancelledFromTheFormOrFromThePanelTheStockIsTheSame) {
    Order fromForm = counterOrder();
    Order fromPanel = counterOrder();
    SaveOrder(*m_gateway, fromForm, context());
    SaveOrder(*m_gateway, fromPanel, context());
    ASSERT_EQ(stockOf(m_soda), QStringLiteral("6"));
    ASSERT_EQ(stockOf(m_cheese), QStringLiteral("7.53"));

    Order edit = reopened(fromForm);
    edit.status = QStringLiteral("Cancelado");
    SaveOrder(*m_gateway, edit, context());
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("8"));
    EXPECT_EQ(stockOf(m_cheese), QStringLiteral("8.765"));
    CancelOrder(*m_gateway, fromPanel.id, context());
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("10"));
    EXPECT_EQ(stockOf(m_cheese), QStringLiteral("10"));

    // Saving the cancelled order again (another field changed) moves nothing; un-cancelling does.
    edit.notes = QStringLiteral("cliente desistiu");
    SaveOrder(*m_gateway, edit, context());
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("10"));
    edit.status = QStringLiteral("Pendente");
    SaveOrder(*m_gateway, edit, context());
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("8"));
    EXPECT_EQ(stockOf(m_cheese), QStringLiteral("8.765"));
}

// A received bill keeps the value it was received with when one of its orders is cancelled; the
// operator is told, the stock comes back, and receiving it again changes nothing.
TEST_F(Lifecycle, AReceivedBillKeepsItsValueWhenOneOfItsOrdersIsCancelled) {
    const Customer c = newCustomer("Joana");
    Order first = onAccount(c);
    Order second = onAccount(c);
    SaveOrder(*m_gateway, first, context());
    SaveOrder(*m_gateway, second, context());
    const int bill = bills(c).section(QLatin1Char(':'), 0, 0).toInt();
    ASSERT_GT(bill, 0);

    const BillReceipt receipt = ReceiveBill(*m_gateway, bill, context());
    EXPECT_FALSE(receipt.alreadyReceived);
    EXPECT_EQ(receipt.value, first.total() + second.total());
    EXPECT_EQ(billRow(bill), "Recebida|" + decimal(first.total() + second.total()));

    const StatusChange cancel = CancelOrder(*m_gateway, second.id, context());
    EXPECT_TRUE(cancel.changed);
    ASSERT_EQ(cancel.notices.size(), 1);
    EXPECT_TRUE(cancel.notices[0].contains(QString("já foi recebido na conta %1").arg(bill)))
        << cancel.notices[0].toStdString();
    EXPECT_EQ(billRow(bill), "Recebida|" + decimal(first.total() + second.total()));
    EXPECT_EQ(bills(c), QString("%1:Recebida:%2,%3").arg(bill).arg(first.id).arg(second.id))
        << "the bill keeps the orders it collected";
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("8")) << "the cancelled order's stock came back";

    const BillReceipt again = ReceiveBill(*m_gateway, bill, context());
    EXPECT_TRUE(again.alreadyReceived);
    EXPECT_EQ(again.notices, QStringList{QString("A conta %1 já estava recebida.").arg(bill)});
    EXPECT_EQ(billRow(bill), "Recebida|" + decimal(first.total() + second.total()));

    // A new order on account opens a new bill; the received one is never charged again.
    Order third = onAccount(c);
    SaveOrder(*m_gateway, third, context());
    EXPECT_EQ(bills(c).section(QLatin1Char(' '), 0, 0),
              QString("%1:Recebida:%2,%3").arg(bill).arg(first.id).arg(second.id));
    EXPECT_TRUE(bills(c).section(QLatin1Char(' '), 1).endsWith(QString(":Em aberto:%1").arg(third.id)))
        << bills(c).toStdString();
}

// The answer of the commit is lost after the server stored the order (no answer, or the data server's
// "tx":"unknown"): the save tries again with the same key, finds the order and stores nothing twice.
TEST_F(Lifecycle, ASaveRetriedAfterALostCommitStoresOneOrder) {
    for (const bool unknown : {false, true}) {
        m_gateway->unknownCommit = unknown;
        m_gateway->lostCommits = 1;
        Order o = counterOrder();
        o.key = NewOrderKey();
        const SavedOrder saved = SaveOrder(*m_gateway, o, context());
        EXPECT_TRUE(saved.alreadyStored) << unknown;
        EXPECT_EQ(saved.notices, QStringList{QString("O pedido %1 já estava gravado.").arg(saved.id)})
            << unknown;
        EXPECT_EQ(o.id, saved.id);
        EXPECT_EQ(count("mt_order WHERE order_key = '" + o.key + "'"), 1) << unknown;
        EXPECT_EQ(count("mt_cart WHERE order_id = " + QString::number(saved.id)), 2) << unknown;
    }
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("6")) << "two orders, each moved once";
}

// When the data server stays out of reach after the lost answer, the operator is told the outcome is
// unknown; saving the same typed order again later finds it instead of storing it twice.
TEST_F(Lifecycle, AnUnknownOutcomeSavedAgainLaterStoresOneOrder) {
    Order typed = counterOrder();
    typed.key = NewOrderKey();
    m_gateway->lostCommits = 1;
    m_gateway->outOfReachAfterLoss = 2;
    Order o = typed;
    EXPECT_THROW(SaveOrder(*m_gateway, o, context()), OutcomeUnknown);
    EXPECT_EQ(o.id, 0) << "the form keeps the order as typed";
    const SavedOrder again = SaveOrder(*m_gateway, o, context());
    EXPECT_TRUE(again.alreadyStored);
    EXPECT_EQ(count("mt_order"), 1);
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("8"));

    // A lost answer when nothing was stored (a failure before the commit) is a plain failure.
    Order other = counterOrder();
    other.key = NewOrderKey();
    m_gateway->failAt = 3;
    m_gateway->count = 0;
    EXPECT_THROW(SaveOrder(*m_gateway, other, context()), TransactionError);
    EXPECT_EQ(count("mt_order"), 1);
}

// The same typed order saved twice (F9 twice, Enter held down) or by two desks at once with its one
// key: one order, and the second save says it was already stored.
TEST_F(Lifecycle, OneKeyStoresOneOrderHoweverOftenItIsSaved) {
    Order typed = counterOrder();
    typed.key = NewOrderKey();
    Order first = typed;
    Order second = typed;
    EXPECT_FALSE(SaveOrder(*m_gateway, first, context()).alreadyStored);
    const SavedOrder twice = SaveOrder(*m_gateway, second, context());
    EXPECT_TRUE(twice.alreadyStored);
    EXPECT_EQ(twice.id, first.id);

    Order racing = counterOrder();
    racing.key = NewOrderKey();
    const SqlGateway other(QString::fromStdString(m_shop.url));
    auto run = [&](const SqlGateway& g) {
        Order o = racing;
        return SaveOrder(g, o, context());
    };
    auto a = std::async(std::launch::async, run, std::cref(other));
    auto b = std::async(std::launch::async, run, std::cref(*m_gateway));
    const SavedOrder x = a.get();
    const SavedOrder y = b.get();
    EXPECT_EQ(x.id, y.id);
    EXPECT_NE(x.alreadyStored, y.alreadyStored);
    EXPECT_EQ(count("mt_order"), 2);
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("6"));
}

// Two desks cancel the same order at once: the stock comes back once, the second desk is told the
// order already had that status, and setting a status an order already has moves nothing.
TEST_F(Lifecycle, TwoDesksCancellingAtOnceGiveTheStockBackOnce) {
    Order o = counterOrder();
    SaveOrder(*m_gateway, o, context());
    const SqlGateway other(QString::fromStdString(m_shop.url));
    auto a = std::async(std::launch::async, [&] { return CancelOrder(other, o.id, context()); });
    auto b = std::async(std::launch::async, [&] { return CancelOrder(*m_gateway, o.id, context()); });
    const StatusChange x = a.get();
    const StatusChange y = b.get();
    EXPECT_NE(x.changed, y.changed);
    const StatusChange& second = x.changed ? y : x;
    EXPECT_EQ(second.notices,
              QStringList{QString("O pedido %1 já estava com o status \"Cancelado\".").arg(o.id)});
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("10"));
    EXPECT_EQ(stockOf(m_cheese), QStringLiteral("10"));
}

// A status change whose commit answer is lost is tried again and moves the stock once.
TEST_F(Lifecycle, AStatusChangeRetriedAfterALostCommitMovesTheStockOnce) {
    Order o = counterOrder();
    SaveOrder(*m_gateway, o, context());
    m_gateway->lostCommits = 1;
    const StatusChange change = CancelOrder(*m_gateway, o.id, context());
    EXPECT_TRUE(change.changed);
    EXPECT_TRUE(change.notices.isEmpty());
    EXPECT_EQ(stockOf(m_soda), QStringLiteral("10"));
    EXPECT_EQ(statusOf(o.id), "Cancelado");
}

} // namespace
