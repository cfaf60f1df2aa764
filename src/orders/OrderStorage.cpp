#include "orders/OrderStorage.h"

#include "data/SqlGateway.h"
#include "data/uJson.h"

namespace {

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
    const int id = tx.exec(insertSql).insertId;
    if (id <= 0)
        throw DataError("O servidor de dados não informou o número do novo registro do cliente");
    return id;
}

void requireOwned(SqlTransaction& tx, const QString& ownedSql, const char* what) {
    if (tx.exec(ownedSql).reply.isNone())
        throw DataError(std::string(what) + " do pedido não pertence ao cliente escolhido");
}

} // namespace

void StoreCustomerChanges(SqlTransaction& tx, Order& order) {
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
    requireOwned(tx, ClientPhoneOwnedSql(order), "O telefone");
    requireOwned(tx, ClientAddressOwnedSql(order), "O endereço");
    tx.exec(ClientMainPhoneSql(order));
    tx.exec(ClientMainAddressSql(order));
}

int StoreOrderRows(SqlTransaction& tx, const Order& order, const OrderSaveContext& context) {
    int orderId = order.id;
    const bool isNew = orderId == 0;
    if (isNew) {
        orderId = tx.exec(OrderInsertSql(order, context)).insertId;
        if (orderId <= 0)
            throw DataError("O servidor de dados não informou o número do novo pedido");
        tx.exec(DeliveryInfoInsertSql(order, orderId, context));
    } else {
        tx.exec(OrderUpdateSql(order, context));
        tx.exec(DeliveryInfoUpdateSql(order));
        if (!order.cartModified)
            return orderId;
        tx.exec(CartDeleteSql(orderId));
    }
    for (const OrderLine& line : order.lines) {
        if (!context.countStock)
            break;
        if (!line.cancelled && line.id == 0)
            tx.exec(StockMoveSql(line.productId, line.quantity, '-'));
        else if (line.cancelled && line.id > 0)
            tx.exec(StockMoveSql(line.productId, line.quantity, '+'));
    }
    const QString cart = CartInsertSql(order, orderId, context);
    if (!cart.isEmpty())
        tx.exec(cart);
    return orderId;
}

void StoreBillLink(SqlTransaction& tx, const Order& order, int orderId, const OrderSaveContext& context) {
    tx.exec(ClientLockSql(order));
    const bool cancelled = IsCancelledStatus(order.status);
    if (IsOnAccountPayment(order.payment.paymentName) && !cancelled) {
        if (!tx.exec(OrderBillsSql(orderId)).reply.isNone())
            return; // already charged (on an open or a received bill)
        const SqlReply open = tx.exec(OpenBillSql(order, context)).reply;
        int bill =
            open.isNone() ? tx.exec(BillInsertSql(order, context)).insertId : JsonInt(open.rows()[0], "id");
        if (bill <= 0)
            throw DataError("O servidor de dados não informou o número da conta do cliente");
        tx.exec(BillLinkInsertSql(orderId, bill));
        return;
    }
    const SqlReply reply = tx.exec(OpenBillOrdersSql(order, context)).reply;
    if (reply.isNone())
        return;
    const JsonRows rows = reply.rows();
    for (int r = 0; r < rows.count(); ++r) {
        if (JsonInt(rows[r], "order_id") != orderId)
            continue;
        const int bill = JsonInt(rows[r], "id");
        tx.exec(BillLinkDeleteSql(orderId, bill));
        bool otherOrders = false;
        for (int k = 0; k < rows.count(); ++k)
            otherOrders =
                otherOrders || (JsonInt(rows[k], "id") == bill && JsonInt(rows[k], "order_id") != orderId);
        if (!otherOrders)
            tx.exec(BillDeleteSql(bill));
    }
}

void CheckStillOffered(SqlTransaction& tx, const Order& order, const OrderSaveContext& context) {
    const QString sql = StillOfferedSql(order, context.merchantId);
    if (sql.isEmpty())
        return;
    const QString refusal = NotOfferedMessage(order, tx.exec(sql).reply);
    if (!refusal.isEmpty())
        throw OrderRefused(refusal.toStdString());
}

int SaveOrder(const SqlGateway& gateway, Order& order, const OrderSaveContext& context) {
    // The ids settled inside the transaction reach the order only once it is committed, so a failed
    // save leaves the order as the operator typed it, ready to be saved again.
    Order saving = order;
    SqlTransaction tx(gateway);
    CheckStillOffered(tx, saving, context);
    StoreCustomerChanges(tx, saving);
    const int id = StoreOrderRows(tx, saving, context);
    StoreBillLink(tx, saving, id, context);
    tx.commit();
    saving.id = id;
    order = std::move(saving);
    return id;
}

bool IsCancelledStatus(const QString& status) {
    return status.toUpper().contains(QLatin1String("CANCELADO"));
}

void ChangeOrderStatus(const SqlGateway& gateway, int orderId, const QString& status,
                       const OrderSaveContext& context) {
    SqlTransaction tx(gateway);
    const SqlReply found = tx.exec(OrderForStatusSql(orderId, context.merchantId)).reply;
    if (!found.hasRows())
        throw DataError("O pedido " + std::to_string(orderId) + " não foi encontrado");
    const JsonRows rows = found.rows();
    Order order;
    order.id = orderId;
    order.status = status;
    order.customer.clientId = JsonInt(rows[0], "client_id");
    order.payment.paymentName = JsonText(rows[0], "payment_name");
    const bool becomesCancelled = IsCancelledStatus(status);
    if (IsCancelledStatus(JsonText(rows[0], "status")) != becomesCancelled) {
        if (context.countStock) {
            const SqlReply lines = tx.exec(CartLinesSql(orderId)).reply;
            const JsonRows cart = lines.hasRows() ? lines.rows() : JsonRows();
            for (int r = 0; r < cart.count(); ++r)
                tx.exec(StockMoveSql(JsonInt(cart[r], "product_id"),
                                     Quantity::fromDouble(JsonFloat(cart[r], "qtd")),
                                     becomesCancelled ? '+' : '-'));
        }
        StoreBillLink(tx, order, orderId, context);
    }
    tx.exec(OrderStatusSql(orderId, status));
    tx.commit();
}

void CancelOrder(const SqlGateway& gateway, int orderId, const OrderSaveContext& context) {
    ChangeOrderStatus(gateway, orderId, QStringLiteral("Cancelado"), context);
}
