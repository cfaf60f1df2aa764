#pragma once
// Storing an order - the customer's changes, the order's rows, its bill - inside one data-server
// transaction.

#include "orders/OrderSql.h"

#include <stdexcept>

class SqlGateway;
class SqlTransaction;

// Writes, inside tx, what the save changes in a real customer's record (nothing for the default
// customer or a half-default one): the notes (and the name when the operator chose to update it);
// for a delivery or pick-up the phone, for a delivery the address, updated or added as answered;
// then the order's phone and address become the customer's one main phone and address. The ids
// settled (a phone or address added, or found with the same text) are written into the order.
// Throws DataError, before marking anything main, when the order's phone or address row is not
// this customer's.
void StoreCustomerChanges(SqlTransaction& tx, Order& order);

// Writes, inside tx, a new order (order.id 0) - its row, what it was placed with, its live lines
// and, when the shop counts stock, their stock movements - or an edited one - its row, what it was
// placed with and, when its cart changed, its lines again with the stock of the lines added taken
// out and of the stored lines cancelled put back. Returns the order's id: for a new order the id
// its very INSERT was given. Every reply is examined: a failing statement throws (TransactionError,
// the transaction is then rolled back whole), as does a write reply without an id (DataError).
// Nothing is stored until the caller commits tx.
int StoreOrderRows(SqlTransaction& tx, const Order& order, const OrderSaveContext& context);

// Keeps the customer's bill right for the stored order, inside tx: an order on account ("A PRAZO")
// and not cancelled is charged to the customer's open bill - opened now when there is none, by the
// id its INSERT was given - unless it is already on a bill (open or received); any other order is
// taken off the customer's open bills, and an open bill left without orders is deleted. A received
// bill is never changed.
void StoreBillLink(SqlTransaction& tx, const Order& order, int orderId, const OrderSaveContext& context);

// A save refused because the shop no longer offers a product, district or payment method the order
// takes; its message tells the operator what to change. Nothing was stored.
class OrderRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Refuses (OrderRefused), inside tx, an order that takes a product, district or payment method the
// shop has deactivated or removed since the order was typed.
void CheckStillOffered(SqlTransaction& tx, const Order& order, const OrderSaveContext& context);

// The one storage routine of an order: what it takes from the shop's lists checked, then the
// customer's changes, the order's rows and its bill, in one transaction committed at the end. Returns
// the order's id and writes it, and the customer ids settled, into order once committed (a failed
// save leaves order untouched). Throws (OrderRefused, TransactionError, GatewayError, DataError) with
// nothing stored - except a TransactionError with outcomeUnknown(), when the
// database went away during the commit.
int SaveOrder(const SqlGateway& gateway, Order& order, const OrderSaveContext& context);

// Whether a status is one of the cancelled ones ("Cancelado", "Cancelado pelo cliente").
bool IsCancelledStatus(const QString& status);

// Changes a stored order's status in one transaction, keeping stock and bill right: an order that
// becomes cancelled puts its stored lines' stock back (when context.countStock) and is taken off the
// customer's open bill (an open bill left without orders is deleted); one that leaves a cancelled
// status takes that stock out again and, on account, goes back on the open bill. A change between
// two live (or two cancelled) statuses only stores the status. The order row is locked first, so two
// desks changing it at once take their turns and stock moves once. Throws as SaveOrder, DataError
// when the shop (context.merchantId) has no such order; nothing is stored then.
void ChangeOrderStatus(const SqlGateway& gateway, int orderId, const QString& status,
                       const OrderSaveContext& context);
// Cancelling from the orders panel or the order form: ChangeOrderStatus to "Cancelado".
void CancelOrder(const SqlGateway& gateway, int orderId, const OrderSaveContext& context);
