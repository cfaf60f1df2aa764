#pragma once
// Storing an order's own rows inside one data-server transaction.

#include "orders/OrderSql.h"

class SqlTransaction;

// Writes, inside tx, a new order (order.id 0) - its row, what it was placed with, its live lines
// and, when the shop counts stock, their stock movements - or an edited one - its row, what it was
// placed with and, when its cart changed, its lines again with the stock of the lines added taken
// out and of the stored lines cancelled put back. Returns the order's id: for a new order the id
// its very INSERT was given. Every reply is examined: a failing statement throws (TransactionError,
// the transaction is then rolled back whole), as does a write reply without an id (DataError).
// Nothing is stored until the caller commits tx.
int StoreOrderRows(SqlTransaction& tx, const Order& order, const OrderSaveContext& context);
