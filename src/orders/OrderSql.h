#pragma once
// The SQL texts of the order lifecycle: an order's own rows (the order, what it was placed with in
// mt_delivery_info, its cart lines), the stock they hold, the customer's record and bill, receiving
// a bill. One function per text.

#include "data/SqlReply.h"
#include "orders/Order.h"
#include "orders/OrderLifecycle.h"

#include <QString>

#include <optional>
#include <vector>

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
// Makes the order's phone (address) the customer's one main phone (address), in one statement that
// touches only this customer's rows.
QString ClientMainPhoneSql(const Order& order);
QString ClientMainAddressSql(const Order& order);

// What the shop may have taken off its lists while the order was typed or the conversation went on.
struct NotOffered {
    enum class Kind { Product, District, Payment };
    Kind kind = Kind::Product;
    QString name;    // as the order holds it
    QString message; // for the desk operator
};

// What a save checks first, in one SELECT of rows (kind, id); the empty text when there is nothing to
// check:
//   "k"            a new order already stored under its key;
//   "p", "b", "f"  the products of the lines not stored yet, a new delivery's district and a new
//                  order's payment method, those the shop still offers;
//   "t", "e"       the order's phone and address rows when they are its real customer's (the rows a
//                  form save keeps; those it adds are the customer's by their INSERT).
QString SaveChecksSql(const Order& order, int merchantId);
struct SaveChecks {
    int storedId = 0;                     // the order already stored under the key; 0 when none
    std::optional<NotOffered> notOffered; // the first of them not offered any more
    bool phoneNotOwned = false;
    bool addressNotOwned = false;
};
SaveChecks ReadSaveChecks(const Order& order, const SqlReply& reply);

// The stored order, locked with its lines and its bill (one row per line and bill): status, customer,
// payment method's name, charge, and the lines' product and quantity.
QString OrderStateSql(int orderId, int merchantId);

QString OrderInsertSql(const Order& order, const OrderSaveContext& context);
QString OrderUpdateSql(const Order& order, const OrderSaveContext& context);
QString DeliveryInfoInsertSql(const Order& order, int orderId, const OrderSaveContext& context);
QString DeliveryInfoUpdateSql(const Order& order);
QString CartDeleteSql(int orderId);
// One INSERT of every live line; the empty text when there is none.
QString CartInsertSql(const Order& order, int orderId, const OrderSaveContext& context);
// Moves the stock of several products in one statement: each quantity taken out of its product's
// stock (put back when negative), rounded to 6 decimals as the stock procedure does; the empty text
// for no product.
QString StockUpdateSql(const std::vector<StockLine>& stockOut);

// The customer's bill (on-account orders). The customer's row is locked first, so two saves for one
// customer take their turns and never open two bills.
QString ClientLockSql(int clientId);
QString OpenBillSql(int clientId, int merchantId);
QString BillInsertSql(int clientId, const OrderSaveContext& context);
QString BillLinkInsertSql(int orderId, int billId);
QString BillLinkDeleteSql(int orderId, int billId);
// Deletes an open bill that no order is on any more.
QString EmptyOpenBillDeleteSql(int billId);

// A status change.
QString OrderStatusSql(int orderId, const QString& status);

// Receiving a bill: the bill locked (status), the links of orders cancelled while it was open
// dropped, the bill marked received with the value it collects stored, and that value read back.
QString BillForReceiptSql(int billId, int merchantId);
QString CancelledOrdersOffBillSql(int billId);
QString BillReceiveSql(int billId, const OrderSaveContext& context);
QString BillReceivedValueSql(int billId);

// The bot's customer, found by the chat's phone or created with its phone and an address.
QString BotClientByPhoneSql(int merchantId, const QString& phone);
QString BotTypedAddressSql(int clientId, const QString& address, int districtId);
QString BotClientInsertSql(const BotCustomer& bot, int merchantId);
QString BotPhoneInsertSql(int clientId, const QString& phone);
// The delivery address, main ('s') for a new customer, not for a known one ('n').
QString BotAddressInsertSql(int clientId, const BotCustomer& bot, bool main);
// A new customer whose order is not delivered gets the placeholder address "S/E" with the shop's
// lowest-id district other than "S/B".
QString BotPlaceholderAddressInsertSql(int clientId, int merchantId);
// The conversation's temporary order, gone once its order is stored.
QString BotTempOrderDeleteSql(int tempOrderId);
QString BotTempCartDeleteSql(int tempOrderId);
