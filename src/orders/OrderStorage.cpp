#include "orders/OrderStorage.h"

#include "data/SqlGateway.h"
#include "data/uJson.h"

namespace {

// Brings the order's phone (or address) up to what the operator answered; returns the row's id.
int settleContactRow(SqlTransaction& tx, CustomerChange change, int currentId, const QString& findSql,
                     const QString& updateSql, const QString& insertSql) {
    if (change == CustomerChange::Leave)
        return currentId;
    const QString found = tx.exec(findSql).body;
    if (found != kSqlVazio)
        return change == CustomerChange::Add ? JsonInt(ParseRows(found)[0], "id") : currentId;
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
    if (tx.exec(ownedSql).body == kSqlVazio)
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
