// The one order lifecycle as a table: what an order was, what it becomes, and what moves with it.

#include "orders/OrderLifecycle.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace {

// The ids grow from cheese to soda to water, and the expected stock lists below are written in
// that order: the plan sums by product and lists the products by ascending id, however the cart
// was typed.
constexpr int kCheese = 11;
constexpr int kSoda = 12;
constexpr int kWater = 13;

StockLine line(int product, int64_t thousandths) {
    return StockLine{product, Quantity::fromThousandths(thousandths)};
}

// Builds a stored order whose customer and total stay the same unless a case says otherwise:
// client 7 is also the customer of both bills below, and 3000 cents on each side means an
// unchanged charge. Fields not set here keep OrderState's defaults.
OrderState order(const QString& status, std::vector<StockLine> lines, bool onAccount = false, int client = 7,
                 int64_t totalCents = 3000) {
    OrderState s;
    s.stored = true;
    s.status = status;
    s.clientId = client;
    s.onAccount = onAccount;
    s.total = Money::fromCents(totalCents);
    s.lines = std::move(lines);
    return s;
}

// The state before a new order: it holds nothing out of stock and has no bill to leave.
const OrderState kNotStored{};

// Statuses are the stored Portuguese texts. Both "Cancelado" and "Cancelado pelo cliente" count as
// cancelled; the other statuses used in the table count as live.
struct Case {
    const char* name;
    OrderState before;
    // The bill the order is on before the change, or nullopt when it is on none.
    std::optional<BillLink> bill;
    OrderState after;
    // When false, the stock plan stays empty whatever the lines do.
    bool countStock;
    // Positive quantities leave the stock and negative ones go back to it; a product whose
    // quantity does not change is not listed.
    std::vector<StockLine> stockOut;
    BillMove move;
    // The bill the order was already on, even when it stays there or moves away to another
    // customer's. It is 0 when there was none, as with Join, where the plan names no bill.
    int billId;
    // Set when what the received bill charged for this order no longer agrees with what the order
    // has become.
    bool receivedBillCharged;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Lifecycle : public testing::TestWithParam<Case> {};

TEST_P(Lifecycle, MovesStockAndBillFromWhatTheOrderWasToWhatItBecomes) {
    const Case& c = GetParam();
    const OrderPlan plan = PlanOrderChange(c.before, c.bill, c.after, OrderRoad::Form, c.countStock);
    // The stock to move is what the order holds out afterwards less what it held before, a
    // cancelled order holding nothing. In the edited cart soda is 3000 - 2000 = 1000, cheese is 0
    // - 1000 = -1000, and water comes to zero and is left out.
    EXPECT_EQ(plan.stockOut, c.stockOut);
    EXPECT_EQ(plan.bill, c.move);
    EXPECT_EQ(plan.billId, c.billId);
    EXPECT_EQ(plan.receivedBillCharged, c.receivedBillCharged);
}

// The values are the bill's id, its customer and whether it was received. Both bills belong to
// client 7, so an order for client 8 is what makes a case move between customers.
const BillLink kOpenBill{40, 7, false};
const BillLink kReceivedBill{41, 7, true};

// The bill move depends on whether the order is charged, that is, live and on account. A charged
// order on no bill joins one, stays on its customer's open bill, and moves from another
// customer's. An order not charged leaves an open bill, even if it was already cancelled before. A
// received bill gives KeepReceived, and receivedBillCharged tells whether the charge changed: a
// total going from 3000 to 2500 changes it, a step from "Pronto" to "Entregue" does not.
INSTANTIATE_TEST_SUITE_P(
    Table, Lifecycle,
    testing::Values(
        // Stock: what a live order holds out is its live lines, product by product.
        Case{"NewOrderTakesItsLinesOutSummedByProduct",
             kNotStored,
             std::nullopt,
             order("Pendente", {line(kSoda, 2000), line(kCheese, 1235), line(kSoda, 1000)}),
             true,
             {line(kCheese, 1235), line(kSoda, 3000)},
             BillMove::None,
             0,
             false},
        Case{"NewOrderSavedCancelledMovesNothing",
             kNotStored,
             std::nullopt,
             order("Cancelado", {line(kSoda, 2000)}),
             true,
             {},
             BillMove::None,
             0,
             false},
        Case{"ShopWithoutStockCountingMovesNoStock",
             kNotStored,
             std::nullopt,
             order("Pendente", {line(kSoda, 2000)}),
             false,
             {},
             BillMove::None,
             0,
             false},
        Case{"CancellingGivesEveryLineBack",
             order("Em preparo", {line(kSoda, 2000), line(kCheese, 500)}),
             std::nullopt,
             order("Cancelado", {line(kSoda, 2000), line(kCheese, 500)}),
             true,
             {line(kCheese, -500), line(kSoda, -2000)},
             BillMove::None,
             0,
             false},
        Case{"UnCancellingTakesThemOutAgain",
             order("Cancelado pelo cliente", {line(kSoda, 2000)}),
             std::nullopt,
             order("Pendente", {line(kSoda, 2000)}),
             true,
             {line(kSoda, 2000)},
             BillMove::None,
             0,
             false},
        Case{"FromOneCancelledStatusToTheOtherNothingMoves",
             order("Cancelado", {line(kSoda, 2000)}),
             std::nullopt,
             order("Cancelado pelo cliente", {line(kSoda, 2000)}),
             true,
             {},
             BillMove::None,
             0,
             false},
        Case{"BetweenLiveStatusesNothingMoves",
             order("Pendente", {line(kSoda, 2000)}),
             std::nullopt,
             order("Entregue", {line(kSoda, 2000)}),
             true,
             {},
             BillMove::None,
             0,
             false},
        Case{"SameStatusAgainMovesNothing",
             order("Cancelado", {line(kSoda, 2000)}),
             std::nullopt,
             order("Cancelado", {line(kSoda, 2000)}),
             true,
             {},
             BillMove::None,
             0,
             false},
        Case{"EditedCartMovesOnlyTheDifference",
             order("Pendente", {line(kSoda, 2000), line(kCheese, 1000), line(kWater, 1000)}),
             std::nullopt,
             order("Pendente", {line(kSoda, 3000), line(kWater, 1000)}),
             true,
             {line(kCheese, -1000), line(kSoda, 1000)},
             BillMove::None,
             0,
             false},
        Case{"CancelledInTheFormWithALineAddedGivesBackWhatWasOut",
             order("Pendente", {line(kSoda, 2000)}),
             std::nullopt,
             order("Cancelado", {line(kSoda, 2000), line(kWater, 1000)}),
             true,
             {line(kSoda, -2000)},
             BillMove::None,
             0,
             false},
        // Bill: a live order on account is on exactly one bill.
        Case{"NewOrderOnAccountJoinsTheOpenBill",
             kNotStored,
             std::nullopt,
             order("Pendente", {line(kSoda, 1000)}, true),
             false,
             {},
             BillMove::Join,
             0,
             false},
        Case{"NewOrderOnAccountButCancelledJoinsNothing",
             kNotStored,
             std::nullopt,
             order("Cancelado", {line(kSoda, 1000)}, true),
             false,
             {},
             BillMove::None,
             0,
             false},
        Case{"OrderOnItsOpenBillStays",
             order("Pendente", {}, true),
             kOpenBill,
             order("Pronto", {}, true),
             false,
             {},
             BillMove::None,
             40,
             false},
        Case{"CancelledLeavesItsOpenBill",
             order("Pendente", {}, true),
             kOpenBill,
             order("Cancelado", {}, true),
             false,
             {},
             BillMove::Leave,
             40,
             false},
        Case{"PaidOtherwiseLeavesItsOpenBill",
             order("Pendente", {}, true),
             kOpenBill,
             order("Pendente", {}, false),
             false,
             {},
             BillMove::Leave,
             40,
             false},
        Case{"ForAnotherCustomerMovesToThatCustomersBill",
             order("Pendente", {}, true),
             kOpenBill,
             order("Pendente", {}, true, 8),
             false,
             {},
             BillMove::Move,
             40,
             false},
        Case{"UnCancelledOnAccountJoinsAgain",
             order("Cancelado", {}, true),
             std::nullopt,
             order("Pendente", {}, true),
             false,
             {},
             BillMove::Join,
             0,
             false},
        Case{"CancelledLongAgoButStillOnAnOpenBillLeavesIt",
             order("Cancelado", {}, true),
             kOpenBill,
             order("Cancelado", {}, true),
             false,
             {},
             BillMove::Leave,
             40,
             false},
        // A received bill is final.
        Case{"CancelledOnAReceivedBillKeepsItAndTellsSo",
             order("Entregue", {line(kSoda, 1000)}, true),
             kReceivedBill,
             order("Cancelado", {line(kSoda, 1000)}, true),
             true,
             {line(kSoda, -1000)},
             BillMove::KeepReceived,
             41,
             true},
        Case{"PaidOtherwiseOnAReceivedBillKeepsItAndTellsSo",
             order("Entregue", {}, true),
             kReceivedBill,
             order("Entregue", {}, false),
             false,
             {},
             BillMove::KeepReceived,
             41,
             true},
        Case{"EditedTotalOnAReceivedBillKeepsItAndTellsSo",
             order("Entregue", {}, true, 7, 3000),
             kReceivedBill,
             order("Entregue", {}, true, 7, 2500),
             false,
             {},
             BillMove::KeepReceived,
             41,
             true},
        Case{"StatusChangeOnAReceivedBillChargesTheSame",
             order("Pronto", {}, true),
             kReceivedBill,
             order("Entregue", {}, true),
             false,
             {},
             BillMove::KeepReceived,
             41,
             false},
        Case{"UnCancelledOnAReceivedBillStaysThereNotChargedTwice",
             order("Cancelado", {}, true),
             kReceivedBill,
             order("Pendente", {}, true),
             false,
             {},
             BillMove::KeepReceived,
             41,
             true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The customer's main phone and address follow the road: the form makes the order's phone and
// address a real customer's main ones; the bot the chat's phone, and the address of a delivery; a
// status change touches neither.
TEST(LifecycleContacts, MainPhoneAndAddressByRoad) {
    // One state is reused for all rows. Each pass overwrites the two fields that vary, so no row
    // inherits them from the one before.
    OrderState after = order("Pendente", {});
    // On the form's road the customer decides and the delivery type does not, as a pick-up still
    // sets both contacts. On the bot's road it is the reverse: the delivery type decides, and the
    // rows mix both values of realCustomer to show that it has no say.
    const struct {
        const char* name;
        OrderRoad road;
        bool realCustomer;
        DeliveryType type;
        MainContacts expected;
    } cases[] = {
        {"form_real_customer_pickup", OrderRoad::Form, true, DeliveryType::PickUp,
         MainContacts::PhoneAndAddress},
        {"form_default_customer", OrderRoad::Form, false, DeliveryType::Delivery, MainContacts::Leave},
        {"bot_delivery", OrderRoad::Bot, false, DeliveryType::Delivery, MainContacts::PhoneAndAddress},
        {"bot_pickup", OrderRoad::Bot, false, DeliveryType::PickUp, MainContacts::Phone},
        {"bot_table", OrderRoad::Bot, true, DeliveryType::Table, MainContacts::Phone},
        {"status_change", OrderRoad::Status, true, DeliveryType::Delivery, MainContacts::Leave},
    };
    for (const auto& c : cases) {
        after.realCustomer = c.realCustomer;
        after.deliveryType = c.type;
        // The order before is live, on no bill and without lines, like the one after, so the
        // contacts are what the rows put to the test. The name is added to the message because all
        // rows run inside one test.
        EXPECT_EQ(PlanOrderChange(order("Pendente", {}), std::nullopt, after, c.road, true).mainContacts,
                  c.expected)
            << c.name;
    }
}

} // namespace
