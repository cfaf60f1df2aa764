#pragma once
// The SQL texts that store an order's own rows: the order, what it was placed with
// (mt_delivery_info), its cart lines and their stock movements. One function per text.

#include "data/SqlReply.h"
#include "orders/Order.h"

#include <QString>

// What a save takes besides the order: the signed-in shop and operator, the moment of the save,
// and whether the shop counts stock (setting count_stock "s").
struct OrderSaveContext {
    int merchantId = 0;
    QString operatorName;
    QString timestamp; // "yyyy-mm-dd hh:nn:ss", taken once when the save starts
    bool countStock = false;
};

// The customer's record, changed by a save (only for a real customer).
QString ClientUpdateSql(const Order& order);
QString ClientPhoneFindSql(const Order& order);   // this customer's phone with the order's digits
QString ClientPhoneUpdateSql(const Order& order); // the order's phone row gets the order's digits
QString ClientPhoneInsertSql(const Order& order);
QString ClientAddressFindSql(const Order& order);
QString ClientAddressUpdateSql(const Order& order);
QString ClientAddressInsertSql(const Order& order);
// Whether the order's phone (address) row is one of this customer's.
QString ClientPhoneOwnedSql(const Order& order);
QString ClientAddressOwnedSql(const Order& order);
// Makes the order's phone (address) the customer's one main phone (address), in one statement that
// touches only this customer's rows.
QString ClientMainPhoneSql(const Order& order);
QString ClientMainAddressSql(const Order& order);

// What the save takes from the shop's lists and the shop may have taken off them while the order was
// typed: the products of the lines not stored yet and, for a new order, its payment method and the
// district of a delivery. One SELECT of those still offered (columns kind "p", "b" or "f", and id);
// the empty text when there is nothing to check.
QString StillOfferedSql(const Order& order, int merchantId);
// The refusal for the first of them that reply (of StillOfferedSql) does not list; empty when all
// are still offered.
QString NotOfferedMessage(const Order& order, const SqlReply& reply);

QString OrderInsertSql(const Order& order, const OrderSaveContext& context);
QString OrderUpdateSql(const Order& order, const OrderSaveContext& context);
QString DeliveryInfoInsertSql(const Order& order, int orderId, const OrderSaveContext& context);
QString DeliveryInfoUpdateSql(const Order& order);
QString CartDeleteSql(int orderId);
// One INSERT of every live line; the empty text when there is none.
QString CartInsertSql(const Order& order, int orderId, const OrderSaveContext& context);
// The customer's bill (on-account orders). The customer's row is locked first, so two saves for one
// customer take their turns and never open two bills.
QString ClientLockSql(const Order& order);
QString OrderBillsSql(int orderId); // every bill (open or received) the order is on
QString OpenBillSql(const Order& order, const OrderSaveContext& context);
QString BillInsertSql(const Order& order, const OrderSaveContext& context);
QString BillLinkInsertSql(int orderId, int billId);
// The customer's open bills with their orders: one row per order ("id", "order_id").
QString OpenBillOrdersSql(const Order& order, const OrderSaveContext& context);
QString BillLinkDeleteSql(int orderId, int billId);
QString BillDeleteSql(int billId);

// A status change: the stored order locked, with its status, customer and payment method's name;
// its stored lines (product_id, qtd); the new status.
QString OrderForStatusSql(int orderId, int merchantId);
QString CartLinesSql(int orderId);
QString OrderStatusSql(int orderId, const QString& status);

// sign '-' takes the quantity out of the product's stock, '+' puts it back.
QString StockMoveSql(int productId, Quantity quantity, char sign);
