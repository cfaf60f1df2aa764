/*
 * Compares an order's state before and after a change and derives the stock to move, the step for
 * its bill and the contacts that become main. PlanOrderChange reads only its arguments and returns
 * a plan; carrying it out is the caller's part. Stock and bill both rest on isLive, so creating,
 * cancelling and un-cancelling need no cases of their own.
 */
#include "orders/OrderLifecycle.h"

#include "orders/OrderStatus.h"

#include <map>

namespace {

bool isLive(const OrderState& s) {
    return s.stored && !IsCancelledStatus(s.status);
}

// What the order holds out of stock, product by product.
std::map<int, int64_t> heldOut(const OrderState& s) {
    // Whole thousandths add up exactly, so unchanged quantities net to exactly zero, and the map
    // gives the ascending ids the plan promises.
    std::map<int, int64_t> held;
    if (!isLive(s))
        return held;
    for (const StockLine& l : s.lines)
        held[l.productId] += l.quantity.thousandths();
    return held;
}

// What the order charges to a bill: its total while live and on account, else nothing.
std::optional<Money> charge(const OrderState& s) {
    if (isLive(s) && s.onAccount)
        return s.total;
    return std::nullopt;
}

} // namespace

OrderPlan PlanOrderChange(const OrderState& before, const std::optional<BillLink>& bill,
                          const OrderState& after, OrderRoad road, bool countStock) {
    OrderPlan plan;

    if (countStock) {
        std::map<int, int64_t> moved = heldOut(after);
        // Going from 2 to 5 of a product leaves 3 to take out. When the order is cancelled, the
        // after side is empty and the result is -2, back into stock.
        for (const auto& [product, quantity] : heldOut(before))
            moved[product] -= quantity;
        for (const auto& [product, quantity] : moved)
            if (quantity != 0)
                plan.stockOut.push_back(StockLine{product, Quantity::fromThousandths(quantity)});
    }

    const bool charged = charge(after).has_value();
    // Tested before anything else, so that neither a cancellation nor a new customer takes an
    // order off a received bill.
    if (bill && bill->received) {
        plan.bill = BillMove::KeepReceived;
        plan.billId = bill->billId;
        plan.receivedBillCharged = charge(before) != charge(after);
    } else if (bill) {
        // Still charged to the same customer, the move stays None although billId is set, so
        // callers must go by the move and not by the id.
        plan.billId = bill->billId;
        if (!charged)
            plan.bill = BillMove::Leave;
        else if (after.clientId != bill->clientId)
            plan.bill = BillMove::Move;
    } else if (charged) {
        plan.bill = BillMove::Join;
    }

    switch (road) {
    case OrderRoad::Form:
        plan.mainContacts = after.realCustomer ? MainContacts::PhoneAndAddress : MainContacts::Leave;
        break;
    case OrderRoad::Bot:
        plan.mainContacts = after.deliveryType == DeliveryType::Delivery ? MainContacts::PhoneAndAddress
                                                                         : MainContacts::Phone;
        break;
    case OrderRoad::Status:
        break;
    }
    return plan;
}
