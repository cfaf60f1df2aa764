#include "orders/OrderStorage.h"

#include "data/SqlGateway.h"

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
