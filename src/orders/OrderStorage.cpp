#include "orders/OrderStorage.h"

#include "data/uJson.h"

#include <chrono>
#include <map>
#include <thread>

OrderRefused::OrderRefused(NotOffered notOffered)
    : std::runtime_error(notOffered.message.toStdString()), m_notOffered(std::move(notOffered)) {}

namespace {

// ---- the unknown outcome ----

// The commit of a transaction went unanswered: it may or may not be stored.
class CommitUnanswered : public GatewayError {
public:
    using GatewayError::GatewayError;
};

void commit(SqlTransaction& tx) {
    try {
        tx.commit();
    } catch (const TransactionError&) {
        throw; // refused (nothing stored), or outcomeUnknown()
    } catch (const GatewayError& e) {
        throw CommitUnanswered(e.what());
    }
}

constexpr int kAttempts = 3;

// Runs attempt(mayBeStored) until it ends knowing its outcome. A first attempt that fails in a known
// way (nothing stored) throws as it failed; one whose commit went unanswered is run again at once,
// then after a pause, with mayBeStored set: an earlier attempt may have stored everything, which the
// attempt finds. When no attempt knows, OutcomeUnknown.
template <class Attempt> auto persist(const QString& what, Attempt attempt) -> decltype(attempt(false)) {
    bool mayBeStored = false;
    std::string last;
    for (int n = 0; n < kAttempts; ++n) {
        if (n > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        try {
            return attempt(mayBeStored);
        } catch (const CommitUnanswered& e) {
            last = e.what();
        } catch (const TransactionError& e) {
            if (!e.outcomeUnknown() && !mayBeStored)
                throw;
            last = e.what();
        } catch (const GatewayError& e) {
            if (!mayBeStored)
                throw;
            last = e.what();
        }
        mayBeStored = true;
    }
    throw OutcomeUnknown(
        (QStringLiteral("A conexão com o servidor de dados caiu enquanto %1 era gravado e não foi possível "
                        "confirmar se foi salvo. Tente de novo: nada será gravado duas vezes.\n\n")
             .arg(what) +
         QString::fromStdString(last))
            .toStdString());
}

// ---- the stored order ----

struct StoredOrder {
    OrderState state;
    std::optional<BillLink> bill;
};

// The stored order, locked; DataError when the shop has no such order.
StoredOrder readStoredOrder(SqlTransaction& tx, int orderId, int merchantId) {
    const SqlReply reply = tx.exec(OrderStateSql(orderId, merchantId)).reply;
    if (!reply.hasRows() || reply.rows().count() == 0)
        throw DataError("O pedido " + std::to_string(orderId) + " não foi encontrado");
    const JsonRows rows = reply.rows();
    StoredOrder stored;
    OrderState& s = stored.state;
    s.stored = true;
    s.status = JsonText(rows[0], "status");
    s.clientId = JsonInt(rows[0], "client_id");
    s.onAccount = IsOnAccountPayment(JsonText(rows[0], "payment_name"));
    s.total = Money::fromDouble(JsonFloat(rows[0], "valor_total"));
    // One row per line and bill: each line once; a received bill before an open one, should the order
    // be on two.
    std::map<int, StockLine> lines;
    for (int r = 0; r < rows.count(); ++r) {
        const int cartId = JsonInt(rows[r], "cart_id");
        if (cartId > 0)
            lines[cartId] =
                StockLine{JsonInt(rows[r], "product_id"), Quantity::fromDouble(JsonFloat(rows[r], "qtd"))};
        const int billId = JsonInt(rows[r], "bill_id");
        if (billId > 0 && (!stored.bill || !stored.bill->received))
            stored.bill = BillLink{billId, JsonInt(rows[r], "bill_client_id"),
                                   JsonText(rows[r], "bill_status") != QLatin1String("Em aberto")};
    }
    for (const auto& [cartId, line] : lines)
        s.lines.push_back(line);
    return stored;
}

// What the order becomes when saved; a stored order whose cart was not changed keeps its stored lines.
OrderState stateOf(const Order& o, const std::optional<StoredOrder>& stored) {
    OrderState s;
    s.stored = true;
    s.status = o.status;
    s.clientId = o.customer.clientId;
    s.onAccount = IsOnAccountPayment(o.payment.paymentName);
    s.total = o.total();
    s.realCustomer = o.customer.isReal();
    s.deliveryType = o.deliveryType;
    if (stored && !o.cartModified) {
        s.lines = stored->state.lines;
    } else {
        for (const OrderLine& l : o.lines)
            if (!l.cancelled)
                s.lines.push_back(StockLine{l.productId, l.quantity});
    }
    return s;
}

int newId(SqlTransaction& tx, const QString& insertSql, const char* what) {
    const int id = tx.exec(insertSql).insertId;
    if (id <= 0)
        throw DataError(std::string("O servidor de dados não informou o número do novo registro ") + what);
    return id;
}

QString receivedBillNotice(int orderId, int billId) {
    return QStringLiteral("O pedido %1 já foi recebido na conta %2: a conta continua com o valor recebido.")
        .arg(orderId)
        .arg(billId);
}

// ---- the customer ----

// Brings the order's phone (or address) up to what the operator answered; returns the row's id.
int settleContactRow(SqlTransaction& tx, CustomerChange change, int currentId, const QString& findSql,
                     const QString& updateSql, const QString& insertSql) {
    if (change == CustomerChange::Leave)
        return currentId;
    const SqlReply found = tx.exec(findSql).reply;
    if (!found.isNone())
        return change == CustomerChange::Add ? JsonInt(found.rows()[0], "id") : currentId;
    if (change == CustomerChange::Update) {
        tx.exec(updateSql);
        return currentId;
    }
    return newId(tx, insertSql, "do cliente");
}

// The form's answers, for a real customer: the notes (and the name when asked), the phone for a
// delivery or pick-up, the address for a delivery.
void storeCustomerChanges(SqlTransaction& tx, Order& order) {
    if (!order.customer.isReal())
        return;
    tx.exec(ClientUpdateSql(order));
    const CustomerChanges& changes = order.customerChanges;
    if (order.deliveryType != DeliveryType::Table) {
        order.customer.clientPhoneId =
            settleContactRow(tx, changes.phone, order.customer.clientPhoneId, ClientPhoneFindSql(order),
                             ClientPhoneUpdateSql(order), ClientPhoneInsertSql(order));
    }
    if (order.deliveryType == DeliveryType::Delivery) {
        order.customer.clientAddressId =
            settleContactRow(tx, changes.address, order.customer.clientAddressId, ClientAddressFindSql(order),
                             ClientAddressUpdateSql(order), ClientAddressInsertSql(order));
    }
}

// The bot's rules: the customer of the chat's phone, with the delivery address chosen, found or
// added; or a new customer with that phone and the delivery address (a placeholder when the order
// is not delivered).
void settleBotCustomer(SqlTransaction& tx, Order& order, const OrderSaveContext& context) {
    const BotCustomer& bot = *order.bot;
    const bool delivery = order.deliveryType == DeliveryType::Delivery;
    OrderCustomer& c = order.customer;
    const SqlReply found = tx.exec(BotClientByPhoneSql(context.merchantId, bot.phone)).reply;
    if (!found.isNone()) {
        const JsonRows rows = found.rows();
        c.clientId = JsonInt(rows[0], "client_id");
        c.clientPhoneId = JsonInt(rows[0], "client_phone_id");
        c.clientAddressId = 0;
        if (!delivery)
            return;
        if (bot.chosenAddressId != 0) {
            c.clientAddressId = bot.chosenAddressId;
            return;
        }
        const SqlReply typed = tx.exec(BotTypedAddressSql(c.clientId, bot.address, bot.districtId)).reply;
        c.clientAddressId = typed.isNone()
                                ? newId(tx, BotAddressInsertSql(c.clientId, bot, false), "do cliente")
                                : JsonInt(typed.rows()[0], "id");
        return;
    }
    c.clientId = newId(tx, BotClientInsertSql(bot, context.merchantId), "do cliente");
    c.clientPhoneId = newId(tx, BotPhoneInsertSql(c.clientId, bot.phone), "do cliente");
    c.clientAddressId = newId(tx,
                              delivery ? BotAddressInsertSql(c.clientId, bot, true)
                                       : BotPlaceholderAddressInsertSql(c.clientId, context.merchantId),
                              "do cliente");
}

void storeMainContacts(SqlTransaction& tx, const Order& order, MainContacts contacts) {
    if (contacts == MainContacts::Leave)
        return;
    tx.exec(ClientMainPhoneSql(order));
    if (contacts == MainContacts::PhoneAndAddress)
        tx.exec(ClientMainAddressSql(order));
}

// ---- stock and bill ----

void storeStock(SqlTransaction& tx, const OrderPlan& plan) {
    const QString sql = StockUpdateSql(plan.stockOut);
    if (!sql.isEmpty())
        tx.exec(sql);
}

void joinOpenBill(SqlTransaction& tx, int orderId, int clientId, const OrderSaveContext& context) {
    tx.exec(ClientLockSql(clientId));
    const SqlReply open = tx.exec(OpenBillSql(clientId, context.merchantId)).reply;
    const int bill = open.isNone() ? newId(tx, BillInsertSql(clientId, context), "da conta")
                                   : JsonInt(open.rows()[0], "id");
    if (bill <= 0)
        throw DataError("O servidor de dados não informou o número da conta do cliente");
    tx.exec(BillLinkInsertSql(orderId, bill));
}

void leaveOpenBill(SqlTransaction& tx, int orderId, int billId) {
    tx.exec(BillLinkDeleteSql(orderId, billId));
    tx.exec(EmptyOpenBillDeleteSql(billId));
}

void storeBill(SqlTransaction& tx, int orderId, int clientId, const OrderPlan& plan,
               const OrderSaveContext& context) {
    switch (plan.bill) {
    case BillMove::Join:
        joinOpenBill(tx, orderId, clientId, context);
        break;
    case BillMove::Leave:
        leaveOpenBill(tx, orderId, plan.billId);
        break;
    case BillMove::Move:
        leaveOpenBill(tx, orderId, plan.billId);
        joinOpenBill(tx, orderId, clientId, context);
        break;
    case BillMove::None:
    case BillMove::KeepReceived:
        break;
    }
}

// ---- the order's rows ----

int storeOrderRows(SqlTransaction& tx, const Order& order, const OrderSaveContext& context,
                   const OrderPlan& plan) {
    int orderId = order.id;
    const bool rewritesCart = orderId == 0 || order.cartModified;
    if (orderId == 0) {
        orderId = newId(tx, OrderInsertSql(order, context), "do pedido");
        tx.exec(DeliveryInfoInsertSql(order, orderId, context));
    } else {
        tx.exec(OrderUpdateSql(order, context));
        tx.exec(DeliveryInfoUpdateSql(order));
        if (rewritesCart)
            tx.exec(CartDeleteSql(orderId));
    }
    storeStock(tx, plan);
    if (rewritesCart) {
        const QString cart = CartInsertSql(order, orderId, context);
        if (!cart.isEmpty())
            tx.exec(cart);
    }
    return orderId;
}

// Each attempt adds what the operator is to be told to `told` before it commits: an attempt whose
// commit went unanswered may have stored it, and the attempt that then finds it stored has nothing
// left to tell.
SavedOrder saveOnce(const SqlGateway& gateway, Order& order, const OrderSaveContext& context,
                    QStringList& told) {
    // The ids settled inside the transaction reach the order only once it is committed, so a failed
    // save leaves the order as it was typed, ready to be saved again.
    Order saving = order;
    SqlTransaction tx(gateway);
    const QString checksSql = SaveChecksSql(saving, context.merchantId);
    const SaveChecks checks =
        checksSql.isEmpty() ? SaveChecks{} : ReadSaveChecks(saving, tx.exec(checksSql).reply);
    if (checks.storedId > 0) {
        order.id = checks.storedId;
        told << QStringLiteral("O pedido %1 já estava gravado.").arg(checks.storedId);
        return SavedOrder{checks.storedId, true, {}};
    }
    if (checks.notOffered)
        throw OrderRefused(*checks.notOffered);
    if (checks.phoneNotOwned)
        throw DataError("O telefone do pedido não pertence ao cliente escolhido");
    if (checks.addressNotOwned)
        throw DataError("O endereço do pedido não pertence ao cliente escolhido");

    std::optional<StoredOrder> stored;
    if (saving.id != 0)
        stored = readStoredOrder(tx, saving.id, context.merchantId);
    if (saving.bot)
        settleBotCustomer(tx, saving, context);
    else
        storeCustomerChanges(tx, saving);

    const OrderPlan plan = PlanOrderChange(stored ? stored->state : OrderState{},
                                           stored ? stored->bill : std::nullopt, stateOf(saving, stored),
                                           saving.bot ? OrderRoad::Bot : OrderRoad::Form, context.countStock);
    storeMainContacts(tx, saving, plan.mainContacts);
    const int id = storeOrderRows(tx, saving, context, plan);
    storeBill(tx, id, saving.customer.clientId, plan, context);
    if (saving.bot) {
        tx.exec(BotTempOrderDeleteSql(saving.bot->tempOrderId));
        tx.exec(BotTempCartDeleteSql(saving.bot->tempOrderId));
    }
    if (plan.receivedBillCharged)
        told << receivedBillNotice(id, plan.billId);
    commit(tx);
    saving.id = id;
    order = std::move(saving);
    return SavedOrder{id, false, {}};
}

// The order stored under its key, outside any transaction; 0 when none.
int storedUnderKey(const SqlGateway& gateway, const Order& order, const OrderSaveContext& context) {
    Order probe;
    probe.key = order.key;
    const SqlReply reply = gateway.InjectSQL(SaveChecksSql(probe, context.merchantId));
    return reply.isError() ? 0 : ReadSaveChecks(probe, reply).storedId;
}

StatusChange changeStatusOnce(const SqlGateway& gateway, int orderId, const QString& status,
                              const OrderSaveContext& context, bool mayBeStored, QStringList& told) {
    SqlTransaction tx(gateway);
    const StoredOrder stored = readStoredOrder(tx, orderId, context.merchantId);
    if (stored.state.status == status) {
        // Nothing to move. After an unanswered commit this is that very change.
        if (mayBeStored)
            return StatusChange{true, {}};
        told << QStringLiteral("O pedido %1 já estava com o status \"%2\".").arg(orderId).arg(status);
        return StatusChange{false, {}};
    }
    OrderState after = stored.state;
    after.status = status;
    const OrderPlan plan =
        PlanOrderChange(stored.state, stored.bill, after, OrderRoad::Status, context.countStock);
    storeStock(tx, plan);
    storeBill(tx, orderId, after.clientId, plan, context);
    tx.exec(OrderStatusSql(orderId, status));
    if (plan.receivedBillCharged)
        told << receivedBillNotice(orderId, plan.billId);
    commit(tx);
    return StatusChange{true, {}};
}

BillReceipt receiveOnce(const SqlGateway& gateway, int billId, const OrderSaveContext& context,
                        bool mayBeStored, QStringList& told) {
    SqlTransaction tx(gateway);
    const SqlReply bill = tx.exec(BillForReceiptSql(billId, context.merchantId)).reply;
    if (!bill.hasRows() || bill.rows().count() == 0)
        throw DataError("A conta " + std::to_string(billId) + " não foi encontrada");
    const auto value = [&tx, billId] {
        const SqlReply r = tx.exec(BillReceivedValueSql(billId)).reply;
        return r.hasRows() ? Money::fromDouble(JsonFloat(r.rows()[0], "valor_recebido")) : Money();
    };
    if (JsonText(bill.rows()[0], "status") != QLatin1String("Em aberto")) {
        if (!mayBeStored)
            told << QStringLiteral("A conta %1 já estava recebida.").arg(billId);
        return BillReceipt{!mayBeStored, value(), {}};
    }
    tx.exec(CancelledOrdersOffBillSql(billId));
    tx.exec(BillReceiveSql(billId, context));
    const Money received = value();
    commit(tx);
    return BillReceipt{false, received, {}};
}

} // namespace

SavedOrder SaveOrder(const SqlGateway& gateway, Order& order, const OrderSaveContext& context) {
    QStringList told;
    SavedOrder saved = persist(QStringLiteral("o pedido"), [&](bool) {
        try {
            return saveOnce(gateway, order, context, told);
        } catch (const TransactionError& e) {
            // Another save of the same new order (the same key) committed first: the unique key
            // refused this one.
            if (e.outcomeUnknown() || order.id != 0 || order.key.isEmpty())
                throw;
            const int stored = storedUnderKey(gateway, order, context);
            if (stored == 0)
                throw;
            order.id = stored;
            told << QStringLiteral("O pedido %1 já estava gravado.").arg(stored);
            return SavedOrder{stored, true, {}};
        }
    });
    told.removeDuplicates();
    saved.notices = told;
    return saved;
}

StatusChange ChangeOrderStatus(const SqlGateway& gateway, int orderId, const QString& status,
                               const OrderSaveContext& context) {
    QStringList told;
    StatusChange change = persist(QStringLiteral("o status do pedido"), [&](bool mayBeStored) {
        return changeStatusOnce(gateway, orderId, status, context, mayBeStored, told);
    });
    told.removeDuplicates();
    change.notices = told;
    return change;
}

StatusChange CancelOrder(const SqlGateway& gateway, int orderId, const OrderSaveContext& context) {
    return ChangeOrderStatus(gateway, orderId, kStatusCancelado, context);
}

BillReceipt ReceiveBill(const SqlGateway& gateway, int billId, const OrderSaveContext& context) {
    QStringList told;
    BillReceipt receipt = persist(QStringLiteral("o recebimento da conta"), [&](bool mayBeStored) {
        return receiveOnce(gateway, billId, context, mayBeStored, told);
    });
    told.removeDuplicates();
    receipt.notices = told;
    return receipt;
}
