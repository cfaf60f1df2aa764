// The order lifecycle against a small model of a shop, on the real data server: random sequences of
// what the four roads do to orders - the bot's confirmations, orders typed at the desk, the form's
// edits (lines cancelled and added, the status, the payment, the customer), status changes from the
// panel in every direction, bills received, products taken off the list and put back - with a
// failure injected at a random statement of one save in ten and answers of commits lost after the
// server stored them. After every step the shop on the server must be what the model says:
//   - the stock of each product is its start less the live lines of the live orders;
//   - each live on-account order is on exactly one bill of its customer; an open bill charges the
//     sum of its live orders; a received bill keeps the value it was received with;
//   - each order's total is its live lines + fee - discount + surcharge, to the cent; every order has
//     its delivery record and its lines; no key is stored twice;
//   - a failed step stored nothing at all.
//
// Seeded and reproducible: BRIVENTO_MODEL_SEEDS=20 runs seeds 1 to 20 (default 1 to 2),
// BRIVENTO_MODEL_SEED=N only seed N, BRIVENTO_MODEL_OPS the operations per seed (default 2000). A
// failure names its seed and step, and the steps that led there.

#include "TestServer.h"
#include "bot/QtPrint.h"
#include "data/SqlGateway.h"
#include "data/uJson.h"
#include "orders/OrderStorage.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- the failures ----

// Around the real gateway: fails one statement of the next transaction (failAt, from 1) with no
// answer or as refused by the server, or loses the answer of the next commit after the server stored
// it. Each failure happens once; fired says whether it did.
class InjectingGateway : public SqlGateway {
public:
    using SqlGateway::SqlGateway;
    // Counting starts again with each transaction, so failAt means the same statement number in
    // whichever one comes next. A save with fewer statements than failAt commits normally and the
    // failure stays armed, which is why the steps disarm before they save a second time.
    QString BeginTransaction() const override {
        m_statement = 0;
        return SqlGateway::BeginTransaction();
    }
    TransactionReply InjectSQLInTransaction(const QString& token, const QString& sql) const override {
        // Statements are counted only while a failure is armed. failAt goes back to 0 before the
        // failure is delivered, so a later statement gets through.
        if (failAt > 0 && ++m_statement == failAt) {
            failAt = 0;
            fired = true;
            ++failedStatements;
            if (noAnswer)
                throw GatewayError("A resposta do servidor de dados não chegou");
            // The added words make the SQL invalid, so the refusal comes from the server itself
            // and the caller gets a real error reply.
            return SqlGateway::InjectSQLInTransaction(token, sql + " broken here");
        }
        return SqlGateway::InjectSQLInTransaction(token, sql);
    }
    void CommitTransaction(const QString& token) const override {
        // The real commit goes first: by the time the exception leaves, the rows are stored and
        // only the caller does not know it. Throwing before it would test a plain failure instead.
        SqlGateway::CommitTransaction(token);
        if (loseCommit) {
            loseCommit = false;
            fired = true;
            ++lostCommits;
            if (noAnswer)
                throw GatewayError("A resposta do servidor de dados não chegou");
            throw TransactionError("Não se sabe se a gravação foi concluída: Lost connection", 503, true);
        }
    }
    // Also clears fired, so a step that wants to know whether a failure happened has to read
    // injected() before calling this. noAnswer and the two counters are left as they are.
    void disarm() const {
        failAt = 0;
        loseCommit = false;
        fired = false;
    }

    mutable int failAt = 0;
    mutable bool loseCommit = false;
    bool noAnswer = false;
    mutable bool fired = false;
    mutable int failedStatements = 0; // how many, over the run
    mutable int lostCommits = 0;

private:
    mutable int m_statement = 0;
};

// ---- the model ----

struct MProduct {
    int id = 0;
    QString name;
    int64_t priceCents = 0;
    // Weighed products are ordered in thousandths, the others in whole units. Fractions such as
    // 1,235 at a price of 12,99 are what bring the rounding to the cent into play.
    bool weighed = false;
    bool active = true;
};

struct MLine {
    int product = 0;
    int64_t thousandths = 0;
    int64_t totalCents = 0;
};

struct MOrder {
    int id = 0;
    QString status;
    int client = 0;
    bool onAccount = false;
    std::vector<MLine> lines; // the live lines
    int64_t feeCents = 0;     // counted (a delivery's)
    int64_t discountCents = 0;
    int64_t surchargeCents = 0;
    // 0 when the order is on no bill. A cancelled order can keep a number here if its bill was
    // received.
    int bill = 0;
    Order typed; // what the desk would open again (not part of the model's rules)
};

// receivedCents is set when the bill is received and then stays; while the bill is open its value
// is worked out from its orders by openValue().
struct MBill {
    int id = 0;
    int client = 0;
    bool received = false;
    int64_t receivedCents = 0;
};

// An id of 0 means that the shop does not know this customer yet, which is how the bot's step
// marks a new phone.
struct MClient {
    int id = 0;
    int phoneId = 0;
    int addressId = 0;
    QString name, phone, address;
};

bool cancelled(const QString& status) {
    return status.startsWith(QLatin1String("Cancelado"));
}

// The model's own arithmetic: thousandths times cents, to the nearest cent, halves away from zero.
int64_t lineTotal(int64_t thousandths, int64_t priceCents) {
    // 1235 thousandths at 1299 cents make 1604265; with 500 added and divided by 1000 that is
    // 1604. Adding 500 rounds products of zero or more, which is what the steps produce:
    // quantities start at 1 and prices are positive.
    const int64_t p = thousandths * priceCents;
    return (p + 500) / 1000;
}

int64_t orderTotal(const MOrder& o) {
    int64_t sum = 0;
    for (const MLine& l : o.lines)
        sum += l.totalCents;
    return sum + o.feeCents - o.discountCents + o.surchargeCents;
}

struct Model {
    // Has to agree with the 1000 units that runSeed() inserts for each product.
    static constexpr int64_t kStart = 1000000; // 1000 units of each product
    std::vector<MProduct> products;
    std::map<int, MOrder> orders;
    std::map<int, MBill> bills;
    // The positions matter: a desk order picks from the first three, a bot order from the second
    // on, and an edit that changes the customer goes to [1] or [2].
    std::vector<MClient> clients; // [0] the default customer, [1] and [2] real ones, then the bot's
    int clients0 = 0, phones0 = 0, addresses0 = 0;

    // Worked out from all live orders on each call rather than kept as a running number, so an
    // error in one step is not carried into the next. Nothing stops the result at zero: it goes
    // negative when live orders hold more than the start.
    int64_t expectedStock(int product) const {
        int64_t out = 0;
        for (const auto& [id, o] : orders)
            if (!cancelled(o.status))
                for (const MLine& l : o.lines)
                    out += l.product == product ? l.thousandths : 0;
        return kStart - out;
    }
    bool charged(const MOrder& o) const { return o.onAccount && !cancelled(o.status); }
    int openBillOf(int client) const {
        for (const auto& [id, b] : bills)
            if (!b.received && b.client == client)
                return id;
        return 0;
    }
    // No status test is needed for an open bill, because settleBill() has already taken cancelled
    // orders off it. For a received bill the result may differ from what was paid, and
    // receivedCents is used instead.
    int64_t openValue(int bill) const {
        int64_t v = 0;
        for (const auto& [id, o] : orders)
            if (o.bill == bill)
                v += orderTotal(o);
        return v;
    }
    const MProduct& product(int id) const {
        for (const MProduct& p : products)
            if (p.id == id)
                return p;
        throw std::logic_error("no such product");
    }
    // The order's bill after it became what it is: a received bill is kept; a charged order stays on
    // its customer's open bill or joins that customer's open bill (joinedBill: the one the server
    // says, new or not); an order not charged is on no open bill. Bills left without orders go.
    void settleBill(MOrder& o, int joinedBill) {
        // The order passed in must be the one inside the orders map, already holding its new
        // status, customer and payment but still its old bill; the search for unused bills below
        // counts it through the map.
        if (o.bill && bills.at(o.bill).received)
            return;
        const int old = o.bill;
        if (charged(o)) {
            if (!old || bills.at(old).client != o.client) {
                // A new bill's id is the server's to give, so it is taken over rather than
                // predicted. If the server put the order on no open bill, joinedBill is 0 and
                // check() then reports bill 0 as gone.
                o.bill = joinedBill;
                // emplace changes nothing when the customer's open bill is already known, so
                // joining adds the order without replacing the bill.
                bills.emplace(joinedBill, MBill{joinedBill, o.client, false, 0});
            }
        } else {
            o.bill = 0;
        }
        // Runs after the order has its new bill; otherwise the order itself would still count as a
        // user of the old one and the empty bill would stay.
        if (old && old != o.bill) {
            bool used = false;
            for (const auto& [id, other] : orders)
                used = used || other.bill == old;
            if (!used)
                bills.erase(old);
        }
    }
};

// ---- the server's side, one query per check ----

// What the server holds, read in one query (columns k, then a to h by kind; see OrderModel::look).
struct Seen {
    JsonRows rows;
    std::map<int, double> stock; // product -> qtd
    std::map<int, int> bills; // bill -> its row: b status, c client, d value received, e live sum, f orders
    std::map<int, int>
        orders; // order -> its row: b status, c total, d figured, e client, f deliveries, g bills
    std::map<int, std::vector<MLine>> lines;
    std::map<std::string, int> counts;
};

// A whole number of a check's row: the columns of the one UNION come back in the widest type of their
// kinds ("3.00" for a count beside money).
int whole(const JsonRow& row, const char* key) {
    return int(std::llround(JsonFloat(row, key)));
}

// Statuses are drawn from the first seven of OrderStatuses(), which has to have at least that
// many; one added at its end is not drawn until this number grows.
const int kStatuses = 7;
QString statusAt(int i) {
    return OrderStatuses().at(i);
}

// Two gateways reach the same shop: m_gw carries the saves under test and can be told to fail,
// while m_plain does the fixture's own set-up and look-ups, so that they neither fail by injection
// nor use up an armed failure. The steps that save change the model only after the call succeeded,
// so after a failure check() compares the server with the state before it.
class OrderModel : public testing::Test {
protected:
    void runSeed(unsigned seed, int operations);

private:
    // Steps; each returns a description for the log and leaves the model as the server must be.
    QString deskOrder();
    QString botOrder();
    QString formEdit();
    QString statusChange();
    QString receiveBill();
    QString toggleProduct();

    void arm();
    bool injected() const { return m_gw->fired; }
    // An error reply becomes an exception, so a broken query of the test itself can't be taken for
    // an empty result.
    SqlReply sql(const QString& text) {
        const SqlReply r = m_plain->InjectSQL(text);
        if (r.isError())
            throw GatewayError(r.message().toStdString());
        return r;
    }
    int insert(const QString& text) { return InsertIdOf(sql(text)); }
    Seen look(const std::vector<int>& touched, bool everyOrder);
    void check(const std::vector<int>& touched, bool everyOrder);
    // The user name and the time are fixed, so a seed gives the same context in every run.
    OrderSaveContext context() const {
        return OrderSaveContext{m_shop.code, QStringLiteral("Modelo"), QStringLiteral("2026-12-16 10:20:30"),
                                true};
    }
    // n must be at least 1, since the range is 0 to n - 1. The random choices go through m_rng,
    // which makes a seed repeatable with the same standard library; another library may turn the
    // same generator into different numbers.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return pick(100) < percent; }
    Order typedOrder(const MClient& client, bool onAccount);
    void addRandomLine(Order& o);
    bool refusedByList(const Order& o) const;
    MOrder modelOf(const Order& o) const;
    int billOfOrder(int order);
    int randomOrder();

    TestShop m_shop;
    std::unique_ptr<InjectingGateway> m_gw;
    std::unique_ptr<SqlGateway> m_plain;
    std::mt19937 m_rng;
    Model m_model;
    std::vector<int> m_touched;
    int m_botPhones = 0;
};

void OrderModel::arm() {
    m_gw->disarm();
    const int roll = pick(100);
    m_gw->noAnswer = chance(50);
    // The number goes from 1 to 14. A transaction with fewer statements than the number drawn goes
    // through untouched, and injected() then stays false.
    if (roll < 10)
        m_gw->failAt = 1 + pick(14);
    else if (roll < 15)
        m_gw->loseCommit = true;
}

Order OrderModel::typedOrder(const MClient& client, bool onAccount) {
    Order o;
    o.key = NewOrderKey();
    const int type = pick(3);
    o.deliveryType = type == 0   ? DeliveryType::Delivery
                     : type == 1 ? DeliveryType::PickUp
                                 : DeliveryType::Table;
    if (o.deliveryType == DeliveryType::Table)
        o.table = QStringLiteral("003");
    o.districtId = 2;
    o.districtName = QStringLiteral("Centro");
    // Set for each delivery type, although modelOf() counts it only for a delivery; a pick-up or
    // table order charged with it would show up as a wrong total. 500 cents is the tax of 5 that
    // runSeed() gives district 2.
    o.deliveryFee = Money::fromCents(500);
    if (client.id == 1) {
        o.customer = OrderCustomer{1, 1, 1};
        o.nameOnOrder = QStringLiteral("Balcão");
    } else {
        o.customer = OrderCustomer{client.id,   client.addressId, client.phoneId, 1,
                                   client.name, client.address,   client.phone};
        o.nameOnOrder = client.name;
        o.phoneDigits = client.phone;
        o.address = client.address;
    }
    const int lines = 1 + pick(4);
    for (int i = 0; i < lines; ++i)
        addRandomLine(o);
    // Picks among all but the last line, so at least that one stays live: with four lines the
    // index is 0 to 2.
    if (lines > 1 && chance(30))
        o.cancelLine(size_t(pick(lines - 1)));
    o.status = chance(10) ? kStatusCancelado : kStatusPendente;
    o.payment =
        OrderPayment{onAccount ? 2 : 1, onAccount ? QStringLiteral("A prazo") : QStringLiteral("Dinheiro"),
                     Money(),           Money(),
                     Money(),           Money()};
    // The discount is at most the subtotal and at most 300 cents, so the total can't go below
    // zero. The 1 added makes the limit itself possible and keeps pick() valid for a subtotal of
    // 0: a subtotal of 250 gives 0 to 250.
    o.payment.discount =
        Money::fromCents(chance(30) ? pick(int(std::min<int64_t>(o.subtotal().cents(), 300)) + 1) : 0);
    o.payment.surcharge = Money::fromCents(chance(20) ? pick(250) : 0);
    // Comes last because total() depends on the discount and the surcharge just set.
    o.payment.paid = o.total();
    return o;
}

void OrderModel::addRandomLine(Order& o) {
    const MProduct& p = m_model.products[size_t(pick(int(m_model.products.size())))];
    const Quantity q = p.weighed ? Quantity::fromThousandths(1 + pick(2500)) : Quantity::units(1 + pick(4));
    o.addLine(p.id, p.name, q, Money::fromCents(p.priceCents));
}

// Whether the order takes a product the shop took off its list (its lines not stored yet).
bool OrderModel::refusedByList(const Order& o) const {
    // A stored line has an id and stays allowed after its product was taken off the list, and a
    // cancelled line takes nothing, so only a new live line can cause a refusal.
    for (const OrderLine& l : o.lines)
        if (l.id == 0 && !l.cancelled && !m_model.product(l.productId).active)
            return true;
    return false;
}

MOrder OrderModel::modelOf(const Order& o) const {
    // Line totals are worked out again with the model's own lineTotal(), not copied from the
    // order, so that an error in the order's arithmetic shows in check(). id and bill stay 0 for
    // the caller to fill in.
    MOrder m;
    m.status = o.status;
    m.client = o.customer.clientId;
    m.onAccount = o.payment.paymentId == 2;
    for (const OrderLine& l : o.lines)
        if (!l.cancelled)
            m.lines.push_back(MLine{l.productId, l.quantity.thousandths(),
                                    lineTotal(l.quantity.thousandths(), l.unitPrice.cents())});
    m.feeCents = o.deliveryType == DeliveryType::Delivery ? o.deliveryFee.cents() : 0;
    m.discountCents = o.payment.discount.cents();
    m.surchargeCents = o.payment.surcharge.cents();
    m.typed = o;
    return m;
}

int OrderModel::billOfOrder(int order) {
    const SqlReply r =
        sql("SELECT bill_receive_id AS v FROM mt_list_bill_receive l JOIN mt_bill_receive b ON b.id = "
            "l.bill_receive_id WHERE b.status = 'Em aberto' AND l.order_id = " +
            QString::number(order));
    return r.isNone() ? 0 : JsonInt(r.rows()[0], "v");
}

int OrderModel::randomOrder() {
    if (m_model.orders.empty())
        return 0;
    auto it = m_model.orders.begin();
    std::advance(it, pick(int(m_model.orders.size())));
    return it->first;
}

// ---- the roads ----

QString OrderModel::deskOrder() {
    const MClient& client = m_model.clients[size_t(pick(3))];
    const bool onAccount = client.id != 1 && chance(40);
    // Kept apart from o, which SaveOrder can change: the repeated save further down has to start
    // from the order as typed, with the same key and no id.
    const Order typed = typedOrder(client, onAccount);
    const bool refused = refusedByList(typed);
    Order o = typed;
    arm();
    QString what =
        QStringLiteral("desk order for client %1%2").arg(client.id).arg(onAccount ? " on account" : "");
    try {
        const SavedOrder saved = SaveOrder(*m_gw, o, context());
        // Read before disarm(), which would clear it. A success after an injection has to be a
        // lost commit answer, as a failed statement must end in an exception. Disarming follows
        // because a failure that did not fire could otherwise hit the second save below.
        const bool lost = injected();
        m_gw->disarm();
        EXPECT_FALSE(refused) << "stored an order with a product off the list";
        // A lost commit answer is found stored under the key; otherwise it is stored now.
        EXPECT_EQ(saved.alreadyStored, lost) << "lost commit found under its key";
        MOrder m = modelOf(o);
        m.id = saved.id;
        m_model.orders[m.id] = m;
        m_model.settleBill(m_model.orders[m.id], billOfOrder(m.id));
        m_touched.push_back(m.id);
        what += QStringLiteral(" -> %1").arg(saved.id);
        if (chance(10)) { // F9 again on the same typed order
            Order again = typed;
            const SavedOrder second = SaveOrder(*m_gw, again, context());
            EXPECT_TRUE(second.alreadyStored);
            EXPECT_EQ(second.id, saved.id);
            EXPECT_EQ(second.notices,
                      QStringList{QStringLiteral("O pedido %1 já estava gravado.").arg(saved.id)});
            what += QStringLiteral(", saved twice");
        }
    } catch (const OrderRefused&) {
        EXPECT_TRUE(refused || injected()) << "refused an order whose products are all on the list";
        EXPECT_EQ(o.id, 0);
        what += QStringLiteral(" refused");
    } catch (const GatewayError& e) {
        EXPECT_TRUE(injected()) << "failed without a failure: " << e.what();
        EXPECT_EQ(o.id, 0);
        what += QStringLiteral(" failed (injected)");
    }
    return what;
}

QString OrderModel::botOrder() {
    // A known customer (one of the shop's or one the bot made earlier), or a new phone.
    const bool known = m_model.clients.size() > 3 ? chance(50) : chance(30);
    // Keeps id 0 for a new phone. A known customer is drawn from [1] on, so the default customer
    // is not used as a chat's.
    MClient client;
    if (known)
        client = m_model.clients[size_t(1 + pick(int(m_model.clients.size()) - 1))];
    else
        client.phone = QStringLiteral("119%1").arg(70000000 + ++m_botPhones);
    // Borrowed from the desk for its lines, key, delivery type and payment; status, customer,
    // contact, discount and surcharge are set again below.
    Order o = typedOrder(client.id ? client : m_model.clients[0], false);
    o.status = kStatusPendente;
    // Emptied so that the save has to find or make the customer from the chat's phone.
    o.customer = OrderCustomer{};
    BotCustomer bot;
    bot.phone = client.phone;
    bot.name = known ? client.name : QStringLiteral("Cliente %1").arg(m_botPhones);
    bot.address = known ? client.address : QStringLiteral("Rua Nova, %1").arg(m_botPhones);
    bot.districtId = known ? 1 : 2;
    if (known && o.deliveryType == DeliveryType::Delivery)
        bot.chosenAddressId = client.addressId;
    o.nameOnOrder = bot.name;
    o.phoneDigits = bot.phone;
    o.address = bot.address;
    o.districtId = bot.districtId;
    o.districtName = bot.districtId == 2 ? QStringLiteral("Centro") : QStringLiteral("S/B");
    o.payment.discount = Money();
    o.payment.surcharge = Money();
    o.payment.paid = o.total();
    // The conversation's temporary order, as the bot leaves it before the confirming "1".
    bot.tempOrderId =
        insert("INSERT INTO mt_bot_order_temp (number_whatsapp, merchant_id, order_key) VALUES ('55" +
               bot.phone + "@c.us', " + QString::number(m_shop.code) + ", '" + o.key + "')");
    sql("INSERT INTO mt_bot_cart_temp (order_id, description, qty, product_id) VALUES (" +
        QString::number(bot.tempOrderId) + ", 'x', 1, 1)");
    o.bot = bot;
    const bool refused = refusedByList(o);
    arm();
    QString what =
        QStringLiteral("bot order for %1")
            .arg(known ? QStringLiteral("client %1").arg(client.id) : QStringLiteral("a new phone"));
    const auto tempRows = [this, &bot] {
        const JsonRows rows =
            sql("SELECT COUNT(*) AS v FROM mt_bot_order_temp WHERE id = " + QString::number(bot.tempOrderId))
                .rows();
        return JsonInt(rows[0], "v");
    };
    try {
        const SavedOrder saved = SaveOrder(*m_gw, o, context());
        const bool lost = injected();
        m_gw->disarm();
        EXPECT_FALSE(refused) << "stored a bot order with a product off the list";
        EXPECT_EQ(saved.alreadyStored, lost);
        EXPECT_EQ(tempRows(), 0) << "the temporary order goes with its confirmation";
        if (saved.alreadyStored) {
            // Found under its key: the customer it was stored with, as its delivery record says.
            const JsonRows d =
                sql("SELECT client_id, client_phone_id, client_address_id FROM mt_delivery_info WHERE "
                    "order_id = " +
                    QString::number(saved.id))
                    .rows();
            o.customer.clientId = JsonInt(d[0], "client_id");
            o.customer.clientPhoneId = JsonInt(d[0], "client_phone_id");
            o.customer.clientAddressId = JsonInt(d[0], "client_address_id");
        }
        if (!known) {
            // From now on this is a known customer: later bot orders can draw it, and each of the
            // three customer tables is expected to hold one row more.
            MClient made{o.customer.clientId,
                         o.customer.clientPhoneId,
                         o.customer.clientAddressId,
                         bot.name,
                         bot.phone,
                         bot.address};
            m_model.clients.push_back(made);
            m_model.clients0 += 1;
            m_model.phones0 += 1;
            m_model.addresses0 += 1;
        } else {
            EXPECT_EQ(o.customer.clientId, client.id) << "the chat's phone finds its customer";
        }
        MOrder m = modelOf(o);
        m.id = saved.id;
        // The form opens this order later as a desk order, with a known customer, no chat data and
        // no key. It was not ordered on account, so there is no bill to settle here.
        m.typed.bot.reset();
        m.typed.key.clear();
        const MClient& c = known ? client : m_model.clients.back();
        m.typed.customer = OrderCustomer{c.id, c.addressId, c.phoneId, 1, c.name, c.address, c.phone};
        m_model.orders[m.id] = m;
        m_touched.push_back(m.id);
        what += QStringLiteral(" -> %1").arg(saved.id);
        if (chance(10)) { // the customer's "1" twice
            // o still has its key, as only the copy in the model lost it, and the key is what has
            // to lead to the order already stored.
            Order again = o;
            again.id = 0;
            const SavedOrder second = SaveOrder(*m_gw, again, context());
            EXPECT_TRUE(second.alreadyStored);
            EXPECT_EQ(second.id, saved.id);
            what += QStringLiteral(", confirmed twice");
        }
    } catch (const OrderRefused& e) {
        EXPECT_TRUE(refused || injected()) << "refused a bot order whose products are all on the list";
        EXPECT_EQ(e.notOffered().kind, NotOffered::Kind::Product);
        what += QStringLiteral(" refused");
    } catch (const GatewayError& e) {
        EXPECT_TRUE(injected()) << "failed without a failure: " << e.what();
        what += QStringLiteral(" failed (injected)");
    }
    // The test removes the rows itself afterwards, cart first, because check() expects no
    // temporary order at the end of a step.
    if (o.id == 0 || refused) {
        EXPECT_EQ(tempRows(), 1) << "a refused or failed confirmation keeps the temporary order";
        sql("DELETE FROM mt_bot_cart_temp WHERE order_id = " + QString::number(bot.tempOrderId));
        sql("DELETE FROM mt_bot_order_temp WHERE id = " + QString::number(bot.tempOrderId));
    }
    return what;
}

QString OrderModel::formEdit() {
    const int id = randomOrder();
    if (id == 0)
        return deskOrder();
    // A reference into the model: once the edited order is stored there, it shows the new values.
    // The comparisons with the state before therefore have to come ahead of that assignment.
    const MOrder& before = m_model.orders.at(id);
    // Opened as the form opens it: the stored lines with their ids.
    Order o = before.typed;
    o.id = id;
    o.key.clear();
    o.bot.reset();
    o.lines.clear();
    o.lastItem = 0;
    // The changes below that touch a line set this to true. While it stays false, the model
    // expects the stored lines to be the ones from before.
    o.cartModified = false;
    o.customerChanges = CustomerChanges{};
    const JsonRows cart =
        sql("SELECT id, product_id, descricao_produto, valor_unit, qtd, total FROM mt_cart WHERE "
            "order_id = " +
            QString::number(id) + " ORDER BY id")
            .rows();
    for (int r = 0; r < cart.count(); ++r)
        o.addStoredLine(JsonInt(cart[r], "id"), JsonInt(cart[r], "product_id"),
                        JsonText(cart[r], "descricao_produto"),
                        Quantity::fromDouble(JsonFloat(cart[r], "qtd")),
                        Money::fromDouble(JsonFloat(cart[r], "valor_unit")),
                        Money::fromDouble(JsonFloat(cart[r], "total")));
    QStringList changes;
    // Done only with two or more live lines, so that cancelling does not leave an order without
    // any; check() expects each order to have lines.
    if (o.liveLineCount() > 1 && chance(35)) {
        std::vector<size_t> live;
        for (size_t i = 0; i < o.lines.size(); ++i)
            if (!o.lines[i].cancelled)
                live.push_back(i);
        o.cancelLine(live[size_t(pick(int(live.size())))]);
        o.cartModified = true;
        changes << QStringLiteral("line cancelled");
    }
    if (chance(35)) {
        addRandomLine(o);
        o.cartModified = true;
        changes << QStringLiteral("line added");
    }
    if (chance(40)) {
        o.status = statusAt(pick(kStatuses));
        changes << QStringLiteral("status ") + o.status;
    }
    const bool real = o.customer.clientId != 1;
    if (real && chance(25)) {
        const bool onAccount = o.payment.paymentId != 2;
        o.payment.paymentId = onAccount ? 2 : 1;
        o.payment.paymentName = onAccount ? QStringLiteral("A prazo") : QStringLiteral("Dinheiro");
        changes << QStringLiteral("payment ") + o.payment.paymentName;
    }
    if (real && chance(10)) {
        const MClient& other = m_model.clients[o.customer.clientId == m_model.clients[1].id ? 2 : 1];
        o.customer = OrderCustomer{other.id,   other.addressId, other.phoneId, 1,
                                   other.name, other.address,   other.phone};
        o.nameOnOrder = other.name;
        o.phoneDigits = other.phone;
        o.address = other.address;
        changes << QStringLiteral("customer %1").arg(other.id);
    }
    // Cancelling a line can bring the subtotal below a discount given earlier, for example 300
    // cents off when only 10 cents of goods remain; dropping it keeps the total from going
    // negative.
    if (o.payment.discount > o.subtotal())
        o.payment.discount = Money();
    o.payment.paid = o.total();
    const bool refused = refusedByList(o);
    arm();
    QString what = QStringLiteral("form edit of %1 (%2)").arg(id).arg(changes.join(QStringLiteral(", ")));
    try {
        // A commit whose answer was lost has to end as a success here too. If it threw, the model
        // would keep the old order and check() would find the stored edit as a difference.
        const SavedOrder saved = SaveOrder(*m_gw, o, context());
        EXPECT_FALSE(refused);
        EXPECT_EQ(saved.id, id);
        EXPECT_FALSE(saved.alreadyStored);
        const bool wasReceived = before.bill && m_model.bills.at(before.bill).received;
        MOrder m = modelOf(o);
        // With an untouched cart the stored lines must stay exactly as they were, so the model
        // keeps its own instead of those rebuilt from the server's decimals.
        if (!o.cartModified)
            m.lines = before.lines;
        m.id = id;
        m.bill = before.bill;
        // -1 stands for not charged, which differs from a charge of 0. Going from 3000 to 2500 or
        // from 3000 to cancelled counts as a change; going from one live status to another with
        // the same total does not.
        const bool chargeChanged =
            (m_model.charged(before) ? orderTotal(before) : -1) != (m_model.charged(m) ? orderTotal(m) : -1);
        // A notice is expected exactly when the edit changes what a received bill was paid for;
        // any other edit must stay silent.
        EXPECT_EQ(!saved.notices.isEmpty(), wasReceived && chargeChanged)
            << saved.notices.join('|').toStdString();
        m_model.orders[id] = m;
        m_model.settleBill(m_model.orders[id], billOfOrder(id));
        m_touched.push_back(id);
    } catch (const OrderRefused&) {
        EXPECT_TRUE(refused || injected());
        what += QStringLiteral(" refused");
    } catch (const GatewayError& e) {
        EXPECT_TRUE(injected()) << "failed without a failure: " << e.what();
        what += QStringLiteral(" failed (injected)");
    }
    return what;
}

QString OrderModel::statusChange() {
    const int id = randomOrder();
    if (id == 0)
        return deskOrder();
    const QString status = statusAt(pick(kStatuses));
    const MOrder before = m_model.orders.at(id);
    arm();
    QString what = QStringLiteral("status of %1 from %2 to %3").arg(id).arg(before.status, status);
    try {
        const StatusChange change = ChangeOrderStatus(*m_gw, id, status, context());
        m_gw->disarm();
        EXPECT_EQ(change.changed, before.status != status);
        MOrder& m = m_model.orders[id];
        m.status = status;
        // The desk's copy follows, or the next form edit would open the order with its old status
        // and save that back.
        m.typed.status = status;
        m_model.settleBill(m, billOfOrder(id));
        m_touched.push_back(id);
        if (chance(10)) { // a second desk sets the same status
            const StatusChange second = ChangeOrderStatus(*m_gw, id, status, context());
            EXPECT_FALSE(second.changed);
            EXPECT_EQ(second.notices,
                      QStringList{
                          QStringLiteral("O pedido %1 já estava com o status \"%2\".").arg(id).arg(status)});
            what += QStringLiteral(", twice");
        }
    } catch (const GatewayError& e) {
        EXPECT_TRUE(injected()) << "failed without a failure: " << e.what();
        what += QStringLiteral(" failed (injected)");
    }
    return what;
}

QString OrderModel::receiveBill() {
    if (m_model.bills.empty())
        return formEdit();
    auto it = m_model.bills.begin();
    std::advance(it, pick(int(m_model.bills.size())));
    const MBill before = it->second;
    // Worked out before the call, from the orders on the bill at that moment. A bill received
    // earlier must answer with the amount of the first time, even if its orders have changed
    // since.
    const int64_t value = before.received ? before.receivedCents : m_model.openValue(before.id);
    arm();
    QString what = QStringLiteral("bill %1 received").arg(before.id);
    try {
        const BillReceipt receipt = ReceiveBill(*m_gw, before.id, context());
        EXPECT_EQ(receipt.alreadyReceived, before.received);
        EXPECT_EQ(receipt.value.cents(), value);
        m_model.bills[before.id].received = true;
        m_model.bills[before.id].receivedCents = value;
    } catch (const GatewayError& e) {
        EXPECT_TRUE(injected()) << "failed without a failure: " << e.what();
        what += QStringLiteral(" failed (injected)");
    }
    return what;
}

QString OrderModel::toggleProduct() {
    // One product at a time off the list: the one that is goes back, or another goes off.
    MProduct* p = nullptr;
    for (MProduct& q : m_model.products)
        if (!q.active)
            p = &q;
    if (!p)
        p = &m_model.products[size_t(pick(int(m_model.products.size())))];
    p->active = !p->active;
    sql("UPDATE mt_product SET active = '" + QString(p->active ? "Sim" : "Não") +
        "' WHERE id = " + QString::number(p->id));
    return QStringLiteral("product %1 %2").arg(p->id).arg(p->active ? "back on the list" : "off the list");
}

// ---- the checks ----

Seen OrderModel::look(const std::vector<int>& touched, bool everyOrder) {
    QStringList ids;
    for (const int id : touched)
        ids << QString::number(id);
    // With no touched orders the list becomes IN (0), which is meant to match nothing; an empty IN
    // () would be a syntax error.
    const QString which =
        everyOrder ? QStringLiteral("1 = 1") : "o.id IN (" + (ids.isEmpty() ? "0" : ids.join(',')) + ")";
    // Each SELECT of the union fills the same nine columns, with NULL where a kind has fewer, and
    // k says how to read the rest. Products, bills and the counts are read whole, orders and their
    // lines only for the ids wanted. Order and bill numbers are joined in ascending order so that
    // they can be compared as text.
    const QString text =
        "SELECT 'p' AS k, id AS a, qtd AS b, NULL AS c, NULL AS d, NULL AS e, NULL AS f, NULL AS g, NULL AS "
        "h FROM "
        "mt_product "
        "UNION ALL SELECT 'b', b.id, b.status, b.client_id, b.valor_recebido, (SELECT SUM(o.valor_total) "
        "FROM "
        "mt_order o JOIN mt_list_bill_receive l ON l.order_id = o.id WHERE l.bill_receive_id = b.id AND "
        "o.status "
        "NOT LIKE 'Cancelado%'), (SELECT GROUP_CONCAT(l.order_id ORDER BY l.order_id) FROM "
        "mt_list_bill_receive l "
        "WHERE l.bill_receive_id = b.id), NULL, NULL FROM mt_bill_receive b "
        "UNION ALL SELECT 'o', o.id, o.status, o.valor_total, COALESCE((SELECT SUM(c.total) FROM mt_cart c "
        "WHERE "
        "c.order_id = o.id), 0) + o.delivery_fee - o.desconto + o.acrescimo, o.client_id, (SELECT COUNT(*) "
        "FROM "
        "mt_delivery_info d WHERE d.order_id = o.id), (SELECT GROUP_CONCAT(l.bill_receive_id ORDER BY "
        "l.bill_receive_id) FROM mt_list_bill_receive l WHERE l.order_id = o.id), NULL FROM mt_order o "
        "WHERE " +
        which +
        " UNION ALL SELECT 'l', c.order_id, c.product_id, c.qtd, c.total, NULL, NULL, NULL, NULL FROM "
        "mt_cart c JOIN "
        "mt_order o ON o.id = c.order_id WHERE " +
        which +
        " UNION ALL SELECT 'g', (SELECT COUNT(*) FROM mt_order), (SELECT COUNT(*) FROM mt_delivery_info), "
        "(SELECT COUNT(*) FROM mt_list_bill_receive), (SELECT COUNT(*) FROM mt_client), (SELECT COUNT(*) "
        "FROM "
        "mt_client_phone), (SELECT COUNT(*) FROM mt_client_address), (SELECT COUNT(*) FROM "
        "mt_bot_order_temp), "
        "(SELECT COUNT(order_key) - COUNT(DISTINCT order_key) FROM mt_order)";
    Seen seen;
    seen.rows = sql(text).rows();
    const JsonRows& rows = seen.rows;
    for (int r = 0; r < rows.count(); ++r) {
        const JsonRow& row = rows[r];
        const QString k = JsonText(row, "k");
        const int a = whole(row, "a");
        if (k == QLatin1String("p")) {
            seen.stock[a] = JsonFloat(row, "b");
        } else if (k == QLatin1String("b")) {
            seen.bills[a] = r;
        } else if (k == QLatin1String("o")) {
            seen.orders[a] = r;
        } else if (k == QLatin1String("l")) {
            seen.lines[a].push_back(MLine{whole(row, "b"),
                                          Quantity::fromDouble(JsonFloat(row, "c")).thousandths(),
                                          Money::fromDouble(JsonFloat(row, "d")).cents()});
        } else if (k == QLatin1String("g")) {
            // The two lists run in step with the columns of the last SELECT: a is the number of
            // orders, h the number of keys repeated. NULL keys are not counted there.
            const char* columns[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
            const char* names[] = {"orders", "deliveries", "links", "clients",
                                   "phones", "addresses",  "temp",  "keysTwice"};
            for (int i = 0; i < 8; ++i)
                seen.counts[names[i]] = whole(row, columns[i]);
        }
    }
    return seen;
}

// The query gives no order for the lines, so they are compared as a set; it is a multiset because
// two equal lines of one product are two lines and must not merge.
std::multiset<std::tuple<int, int64_t, int64_t>> asSet(const std::vector<MLine>& lines) {
    std::multiset<std::tuple<int, int64_t, int64_t>> s;
    for (const MLine& l : lines)
        s.insert({l.product, l.thousandths, l.totalCents});
    return s;
}

void OrderModel::check(const std::vector<int>& touched, bool everyOrder) {
    const Seen seen = look(touched, everyOrder);
    for (const MProduct& p : m_model.products)
        EXPECT_EQ(Quantity::fromDouble(seen.stock.at(p.id)).thousandths(), m_model.expectedStock(p.id))
            << "stock of product " << p.id;

    // The counts cover the whole shop, so a row left behind by a failed step shows up even though
    // the orders themselves are not all read after each step.
    EXPECT_EQ(seen.counts.at("orders"), int(m_model.orders.size())) << "orders stored";
    EXPECT_EQ(seen.counts.at("deliveries"), int(m_model.orders.size())) << "one delivery record per order";
    EXPECT_EQ(seen.counts.at("clients"), m_model.clients0) << "customers";
    EXPECT_EQ(seen.counts.at("phones"), m_model.phones0) << "phones";
    EXPECT_EQ(seen.counts.at("addresses"), m_model.addresses0) << "addresses";
    EXPECT_EQ(seen.counts.at("temp"), 0) << "temporary orders left";

    // Bills: the model's, with their orders, values and statuses.
    std::map<int, std::set<int>> members;
    int links = 0;
    for (const auto& [id, o] : m_model.orders)
        if (o.bill)
            members[o.bill].insert(id);
    for (const auto& [id, b] : m_model.bills)
        links += int(members[id].size());
    EXPECT_EQ(seen.counts.at("links"), links) << "orders on bills";
    EXPECT_EQ(seen.bills.size(), m_model.bills.size()) << "bills";
    for (const auto& [id, b] : m_model.bills) {
        // With the number of bills equal and each of the model's found, the server can't hold an
        // extra one.
        const auto at = seen.bills.find(id);
        if (at == seen.bills.end()) {
            ADD_FAILURE() << "bill " << id << " is gone";
            continue;
        }
        const JsonRow& row = seen.rows[at->second];
        EXPECT_EQ(JsonText(row, "b"), b.received ? QStringLiteral("Recebida") : QStringLiteral("Em aberto"))
            << id;
        EXPECT_EQ(whole(row, "c"), b.client) << "bill " << id << " customer";
        QStringList expected;
        for (const int o : members[id])
            expected << QString::number(o);
        EXPECT_EQ(JsonText(row, "f"), expected.join(',')) << "orders of bill " << id;
        // An open bill follows the orders on it; a received one is held to the amount it was paid
        // with, whatever happened to its orders later.
        if (b.received) {
            EXPECT_EQ(Money::fromDouble(JsonFloat(row, "d")).cents(), b.receivedCents)
                << "received bill " << id;
        } else {
            EXPECT_EQ(Money::fromDouble(JsonFloat(row, "e")).cents(), m_model.openValue(id))
                << "open bill " << id;
        }
    }

    // The orders touched (or all of them).
    for (const auto& [id, r] : seen.orders) {
        const JsonRow& row = seen.rows[r];
        const auto it = m_model.orders.find(id);
        if (it == m_model.orders.end()) {
            ADD_FAILURE() << "order " << id << " is not the model's";
            continue;
        }
        const MOrder& m = it->second;
        EXPECT_EQ(JsonText(row, "b"), m.status) << "status of " << id;
        const int64_t total = Money::fromDouble(JsonFloat(row, "c")).cents();
        EXPECT_EQ(total, orderTotal(m)) << "total of " << id;
        // Summed by the server from the stored lines, so a total that agrees with the model but
        // not with its own lines is caught.
        EXPECT_EQ(Money::fromDouble(JsonFloat(row, "d")).cents(), total)
            << "lines + fee - discount + surcharge of " << id;
        EXPECT_EQ(whole(row, "e"), m.client) << "customer of " << id;
        EXPECT_EQ(whole(row, "f"), 1) << "delivery records of " << id;
        // Compared as text, so an order on two bills fails: its column would read like "3,4".
        EXPECT_EQ(JsonText(row, "g"), m.bill ? QString::number(m.bill) : QString()) << "bill of " << id;
        if (m_model.charged(m)) {
            EXPECT_NE(m.bill, 0) << "a live order on account is on a bill: " << id;
        }
        const auto lines = seen.lines.find(id);
        EXPECT_TRUE(lines != seen.lines.end()) << "order " << id << " has no lines";
        if (lines != seen.lines.end()) {
            EXPECT_EQ(asSet(lines->second), asSet(m.lines)) << "lines of " << id;
        }
    }
    EXPECT_EQ(seen.counts.at("keysTwice"), 0) << "a key stored twice";
}

void OrderModel::runSeed(unsigned seed, int operations) {
    // Each seed begins with its own generator state, an empty model and a shop of its own, so a
    // seed run alone takes the same course as in a series.
    m_rng.seed(seed);
    m_model = Model{};
    m_botPhones = 0;
    m_shop = CreateTestShop("Modelo " + std::to_string(seed));
    m_gw = std::make_unique<InjectingGateway>(QString::fromStdString(m_shop.url));
    m_plain = std::make_unique<SqlGateway>(QString::fromStdString(m_shop.url));
    const QString m = QString::number(m_shop.code);
    sql("INSERT INTO mt_district (id, command, name, tax, active, merchant_id) VALUES (2, 2, 'Centro', 5, "
        "'Sim', " +
        m + ")");
    const int category =
        insert("INSERT INTO mt_category (command, name, merchant_id) VALUES (1, 'Tudo', " + m + ")");
    const struct {
        const char* name;
        int64_t cents;
        bool weighed;
    } products[] = {{"Queijo", 1299, true}, {"Refri", 600, false}, {"Bala", 10, false}, {"Açaí", 3000, true}};
    for (const auto& p : products) {
        const int id =
            insert(QString("INSERT INTO mt_product (name, value, category_id, qtd, type_unit, active, "
                           "merchant_id) VALUES ('%1', %2, %3, 1000, '%4', 'Sim', %5)")
                       .arg(QString::fromUtf8(p.name), Money::fromCents(p.cents).sqlText())
                       .arg(category)
                       .arg(p.weighed ? "KG" : "UN", m));
        m_model.products.push_back(MProduct{id, QString::fromUtf8(p.name), p.cents, p.weighed, true});
    }
    // Not inserted here: the shop created above is expected to have its default customer, phone
    // and address already, each with id 1.
    m_model.clients.push_back(
        MClient{1, 1, 1, QStringLiteral("Consumidor"), QStringLiteral("S/T"), QStringLiteral("S/L")});
    for (int c = 1; c <= 2; ++c) {
        MClient client;
        client.name = c == 1 ? QStringLiteral("Ana") : QStringLiteral("Bia");
        client.phone = QStringLiteral("1191111000%1").arg(c);
        client.address = QStringLiteral("Rua A, %1").arg(c);
        client.id = insert("INSERT INTO mt_client (name, obs, merchant_id) VALUES ('" + client.name +
                           "', '', " + m + ")");
        client.phoneId =
            insert(QString("INSERT INTO mt_client_phone (client_id, phone, major) VALUES (%1, '%2', 's')")
                       .arg(client.id)
                       .arg(client.phone));
        client.addressId = insert(
            QString(
                "INSERT INTO mt_client_address (client_id, address, district_id, major) VALUES (%1, '%2', 1, "
                "'s')")
                .arg(client.id)
                .arg(client.address));
        m_model.clients.push_back(client);
    }
    m_model.clients0 = 3;
    m_model.phones0 = 3;
    m_model.addresses0 = 3;

    std::deque<QString> log;
    std::map<QString, int> tally;
    for (int step = 1; step <= operations; ++step) {
        m_touched.clear();
        const int road = pick(100);
        // Out of 100 steps on average: 22 desk orders, 15 bot orders, 23 form edits, 25 status
        // changes, 9 bills received and 6 products toggled.
        const QString what = road < 22   ? deskOrder()
                             : road < 37 ? botOrder()
                             : road < 60 ? formEdit()
                             : road < 85 ? statusChange()
                             : road < 94 ? receiveBill()
                                         : toggleProduct();
        m_gw->disarm();
        // The words are searched for in the step's description, so rewording a description without
        // this list makes its count silently stay at 0.
        for (const char* word : {"desk order", "bot order", "form edit", "status of", "received", "product",
                                 "refused", "failed", "twice", "on account"})
            tally[QLatin1String(word)] += what.contains(QLatin1String(word)) ? 1 : 0;
        log.push_back(QStringLiteral("%1: %2").arg(step).arg(what));
        if (log.size() > 12)
            log.pop_front();
        // All orders are read every 250 steps and after the last, which makes eight full checks
        // for 2000 operations; in between only the orders touched are. An unwanted change to some
        // other order's lines may therefore show only at the next full check.
        check(m_touched, step % 250 == 0 || step == operations);
        // Stops at the first difference, since later steps would build on a model and a shop that
        // no longer agree.
        if (HasFailure()) {
            std::string steps;
            for (const QString& l : log)
                steps += "  " + l.toStdString() + "\n";
            ADD_FAILURE() << "seed " << seed << " failed at step " << step << " (BRIVENTO_MODEL_SEED=" << seed
                          << " reproduces it); the last steps:\n"
                          << steps;
            return;
        }
    }
    QStringList counts;
    for (const auto& [word, n] : tally)
        counts << QStringLiteral("%1 %2").arg(word).arg(n);
    std::printf("seed %u: %d steps (%s; %d statements failed, %d commit answers lost), the shop as the model "
                "says after each\n",
                seed, operations, qPrintable(counts.join(QStringLiteral(", "))), m_gw->failedStatements,
                m_gw->lostCommits);
}

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    // An unset or empty variable gives the fallback; atoi turns a text that is not a number into
    // 0.
    return v && *v ? std::atoi(v) : fallback;
}

TEST_F(OrderModel, EveryRoadKeepsStockBillsAndTotalsRight) {
    const int operations = envInt("BRIVENTO_MODEL_OPS", 2000);
    std::vector<unsigned> seeds;
    if (const int only = envInt("BRIVENTO_MODEL_SEED", 0); only > 0) {
        seeds.push_back(unsigned(only));
    } else {
        for (int s = 1; s <= envInt("BRIVENTO_MODEL_SEEDS", 2); ++s)
            seeds.push_back(unsigned(s));
    }
    for (const unsigned seed : seeds) {
        runSeed(seed, operations);
        if (HasFailure())
            return;
    }
}

} // namespace
