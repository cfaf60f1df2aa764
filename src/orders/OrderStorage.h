#pragma once
// Every change of an order passes here, on every road: the order form's save and the bot's
// confirmation (SaveOrder), a status change from the panel, cancelling and un-cancelling
// (ChangeOrderStatus), and receiving a customer's bill (ReceiveBill). Each runs in one data-server
// transaction: the stored order is read and locked, the one lifecycle (PlanOrderChange in
// OrderLifecycle.h) decides what moves with it - stock, bill, the customer's main phone and address
// - and the plan is carried out; every reply is examined, and nothing is stored unless all is.
//
// A transaction whose commit went unanswered (the connection dropped, or the database went away
// while committing) has an unknown outcome: each routine then runs again by itself. That is safe:
// a new order carries its key (Order::key) and is found stored under it instead of being stored
// twice, and an edit, a status change or a receipt moves only what still differs from what is
// stored.

#include "data/SqlGateway.h"
#include "orders/OrderLifecycle.h"
#include "orders/OrderSql.h"

#include <QStringList>

#include <stdexcept>

// A save refused because the shop no longer offers a product, district or payment method the order
// takes; what() is the message for the desk operator, notOffered() says which. Nothing was stored.
class OrderRefused : public std::runtime_error {
public:
    explicit OrderRefused(NotOffered notOffered);
    const NotOffered& notOffered() const { return m_notOffered; }

private:
    NotOffered m_notOffered;
};

// The outcome stayed unknown: a commit went unanswered and trying again did not reach the data
// server. Doing the same again is safe (see above); what() says so to the operator.
class OutcomeUnknown : public GatewayError {
public:
    using GatewayError::GatewayError;
};

struct SavedOrder {
    int id = 0;
    // A new order found stored under its key (its earlier save went through although its answer was
    // lost, or it was saved twice): nothing was written now.
    bool alreadyStored = false;
    // What the operator is told besides: "O pedido 12 já estava gravado.", or that the order's bill
    // was already received and keeps its value.
    QStringList notices;
};

// Stores a new order (order.id 0) or an edited one in one transaction: first what it takes from the
// shop's lists is checked (OrderRefused) and, for a new order, its key looked up; then the
// customer - the form's answers to the customer change question for a real customer (the notes, the
// name when asked, the phone and address updated or added), or for a bot order (order.bot) the
// customer found by the chat's phone or created - then the order's row, what it was placed with,
// its lines (again only when a stored order's cart changed), the stock and bill the lifecycle moves
// and the customer's main phone and address; a bot order's temporary order is deleted with it.
// Writes the id, and the customer ids settled, into order once committed; a failed save leaves
// order as it was. Throws OrderRefused, TransactionError, GatewayError or DataError with nothing
// stored (DataError also when the order's phone or address row is not its customer's, or an edited
// order is not this shop's), OutcomeUnknown when it may be stored.
SavedOrder SaveOrder(const SqlGateway& gateway, Order& order, const OrderSaveContext& context);

struct StatusChange {
    bool changed = false; // false: the order already had that status and nothing moved
    QStringList notices;  // what the operator is told (the status it already had, a received bill)
};

// Changes a stored order's status in one transaction, with the stock and bill the lifecycle moves:
// a cancelled order gives its lines' stock back and leaves its open bill, an un-cancelled one takes
// it out again and goes back on account. The order row is locked first, so two desks changing it at
// once take their turns and the second finds the status already set. Throws as SaveOrder; DataError
// when the shop (context.merchantId) has no such order.
StatusChange ChangeOrderStatus(const SqlGateway& gateway, int orderId, const QString& status,
                               const OrderSaveContext& context);
// Cancelling from the orders panel: ChangeOrderStatus to "Cancelado".
StatusChange CancelOrder(const SqlGateway& gateway, int orderId, const OrderSaveContext& context);

struct BillReceipt {
    bool alreadyReceived = false; // received before: nothing changed
    Money value;                  // what the bill was received with
    QStringList notices;
};

// Marks an open bill received in one transaction and stores the value it collects (its live orders'
// totals) with it; from then on the bill is final. A bill already received is left as it is.
// Throws as SaveOrder; DataError when the shop has no such bill.
BillReceipt ReceiveBill(const SqlGateway& gateway, int billId, const OrderSaveContext& context);
