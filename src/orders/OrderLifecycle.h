#pragma once
// The one order lifecycle: from what an order was and what it becomes, what else moves with it -
// the stock of its products, its customer's bill, its customer's main phone and address. Pure: the
// storage routines (OrderStorage.h) read the stored order, ask PlanOrderChange and carry the plan
// out in one transaction, on every road an order takes: the bot's confirmation, the order form's
// save, a status change from the panel, cancelling and un-cancelling.
//
// The rules, whatever the road:
//   stock    an order holds out of stock the quantities of its live lines while its status is not a
//            cancelled one, and nothing otherwise (only when the shop counts stock); a change moves
//            the difference, product by product;
//   bill     a live order paid "A prazo" is on exactly one bill of its customer: it joins the open
//            one (opened when there is none), leaves it when cancelled or paid otherwise (an open
//            bill left without orders goes), and follows its customer to the customer's open bill;
//            a received bill is final: an order on it stays there whatever it becomes, and the bill
//            keeps the value it was received with;
//   customer the form makes the phone and address of the order the customer's main ones; the bot
//            makes the chat's phone main, and the address too for a delivery.

#include "orders/Money.h"
#include "orders/Order.h"

#include <QString>

#include <optional>
#include <vector>

// A product's quantity: out of stock when positive, back into it when negative.
struct StockLine {
    int productId = 0;
    Quantity quantity;
    friend bool operator==(const StockLine&, const StockLine&) = default;
};

// What an order is, as far as what moves with it goes.
struct OrderState {
    bool stored = false; // false: the order does not exist yet (before a new order)
    QString status;
    int clientId = 0;
    bool onAccount = false;       // paid "A prazo"
    Money total;                  // what it charges (valor_total)
    std::vector<StockLine> lines; // its live lines; a product may come on several
    // Only for the customer rule: a real customer (not the shop's default one) and how it leaves.
    bool realCustomer = false;
    DeliveryType deliveryType = DeliveryType::Delivery;
};

// The bill a stored order is on.
struct BillLink {
    int billId = 0;
    int clientId = 0; // the bill's customer
    bool received = false;
};

// Who changes the order.
enum class OrderRoad {
    Form,   // the order form's save: the customer's record follows the order
    Bot,    // the bot's confirmation
    Status, // a status change alone (panel, cancel and un-cancel): the order's details stay
};

enum class BillMove {
    None,         // no bill changes
    Join,         // onto its customer's open bill, opened when there is none
    Leave,        // off its open bill, which goes when left without orders
    Move,         // off its open bill onto its new customer's open bill
    KeepReceived, // it is on a received bill, which stays as it was received
};

enum class MainContacts { Leave, Phone, PhoneAndAddress };

struct OrderPlan {
    // Product by product, ascending ids, the net quantity taken out of stock (negative: put back);
    // products that net to nothing are left out.
    std::vector<StockLine> stockOut;
    BillMove bill = BillMove::None;
    int billId = 0; // the bill left, moved from or kept as received
    // KeepReceived, and what the order charges changed: the operator is told the bill stays.
    bool receivedBillCharged = false;
    MainContacts mainContacts = MainContacts::Leave;
};

// What moves when an order that was `before` (not stored for a new order), on `bill` (none when on
// no bill), becomes `after` on `road`.
OrderPlan PlanOrderChange(const OrderState& before, const std::optional<BillLink>& bill,
                          const OrderState& after, OrderRoad road, bool countStock);
