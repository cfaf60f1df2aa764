// The order's rules: totals in cents, cancelled lines, the change, the checks before a save in
// their order, the payment window's confirmation and the stock check.

#include "orders/Order.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Amounts are written the Brazilian way, with a comma before the cents. The text must parse,
// because value() is called without a check; a mistyped literal has no amount to return.
Money money(const char* text) {
    return ParseMoney(QString::fromUtf8(text)).value();
}

// Quantities use the same comma notation and can have decimals, such as "1,235" for a weighed
// product. The text must parse here too.
Quantity quantity(const char* text) {
    return ParseQuantity(QString::fromUtf8(text)).value();
}

// A pick-up order for a real customer, paid by card to the cent: every check passes.
Order cardOrder() {
    Order o;
    o.deliveryType = DeliveryType::PickUp;
    o.nameOnOrder = QStringLiteral("Ana");
    o.customer.clientId = 7;
    o.customer.name = QStringLiteral("Ana Souza");
    o.customer.address = QStringLiteral("Rua A, 1");
    o.customer.phone = QStringLiteral("11987654321");
    // The only line: 2 × 18,50 gives the subtotal and total of 37,00 that the tests below start
    // from.
    o.addLine(10, QStringLiteral("X-Burger"), quantity("2"), money("18,50"));
    o.payment.paymentId = 3;
    o.payment.paymentName = QStringLiteral("Cartão");
    // Paid is copied from the total at this moment, so it has to come after addLine. It does not
    // follow later changes: a test that adds a line or cancels one keeps 37,00 as paid unless it
    // sets a new amount.
    o.payment.paid = o.total();
    return o;
}

// The amounts an operator sees are what the order compares: what is shown as due, paid by card,
// passes, with no fraction of a cent left over.
TEST(OrderCents, WeighedLineIsPayableByCardToTheCent) {
    Order o = cardOrder();
    o.lines.clear();
    // 1,235 × 12,99 is 16,04265, which the order rounds to 16,04. The total is made of rounded
    // cents, so the typed 16,04 equals it exactly.
    o.addLine(11, QStringLiteral("Queijo (kg)"), quantity("1,235"), money("12,99"));
    EXPECT_EQ(o.total().text(), QStringLiteral("16,04"));
    o.payment.paid = money("16,04"); // typed from the screen
    EXPECT_EQ(CheckOrderForSave(o), std::nullopt);
    // One cent above the total is enough to refuse a card, since only cash may be overpaid.
    o.payment.paid = money("16,05");
    // ASSERT rather than EXPECT, because the next line reads through the optional and must not run
    // when it is empty.
    ASSERT_TRUE(CheckOrderForSave(o).has_value());
    EXPECT_EQ(CheckOrderForSave(o)->message, QStringLiteral("O valor pago dever ser igual ao valor total!"));
}

TEST(OrderCents, TenAndTwentyCentsArePaidByThirty) {
    Order o = cardOrder();
    // clear() removes the line altogether, unlike cancelLine, so the total is built from the two
    // new lines alone.
    o.lines.clear();
    o.addLine(12, QStringLiteral("Bala"), quantity("1"), money("0,10"));
    o.addLine(13, QStringLiteral("Chiclete"), quantity("1"), money("0,20"));
    // In binary floating point 0.10 + 0.20 is not equal to 0.30, and an exact comparison would
    // refuse this payment. Counted in cents it is 10 + 20 = 30.
    o.payment.paid = money("0,30");
    EXPECT_EQ(o.total(), money("0,30"));
    EXPECT_EQ(CheckOrderForSave(o), std::nullopt);
    // The arguments after the order are the discount, the surcharge, the amount paid and the
    // payment method's id.
    EXPECT_EQ(CheckPaymentEntry(o, Money(), Money(), money("0,30"), 3), std::nullopt);
}

TEST(OrderLines, CancelledLineStaysMarkedAndLeavesTheTotals) {
    Order o = cardOrder();
    // Adds 16,04 to the 37,00 already there, which gives the 53,04 expected below.
    o.addLine(11, QStringLiteral("Queijo (kg)"), quantity("1,235"), money("12,99"));
    EXPECT_EQ(o.liveLineCount(), 2);
    EXPECT_EQ(o.subtotal(), money("53,04"));
    // Item numbers start at 1 while the vector's index starts at 0, so the line at index 1 is item
    // 2.
    EXPECT_EQ(o.lines[1].item, 2);
    // cancelLine takes the index in lines, not the item number. It returns true only when it has
    // cancelled something: a line already cancelled and an index past the end both give false.
    ASSERT_TRUE(o.cancelLine(1));
    EXPECT_FALSE(o.cancelLine(1)) << "a line is cancelled once";
    EXPECT_FALSE(o.cancelLine(5));
    EXPECT_EQ(o.liveLineCount(), 1);
    EXPECT_EQ(o.subtotal(), money("37,00"));
    // The cancelled line stays in the vector, so the indexes of the other lines do not shift. Only
    // the live count, the subtotal and the shown name change.
    EXPECT_EQ(o.lines.size(), 2u);
    EXPECT_EQ(o.lines[1].shownName(), QStringLiteral("[Cancelado] Queijo (kg)"));
    EXPECT_EQ(o.lines[0].shownName(), QStringLiteral("X-Burger"));
    // A new line keeps counting line numbers after the cancelled one.
    EXPECT_EQ(o.addLine(10, QStringLiteral("X-Burger"), quantity("1"), money("18,50")).item, 3);
}

TEST(OrderTotals, FeeCountsOnlyForADeliveryAndCashGetsItsChange) {
    Order o = cardOrder();
    o.deliveryFee = money("5,00");
    o.payment.surcharge = money("1,00");
    o.payment.discount = money("2,50");
    // 37,00 + 1,00 surcharge − 2,50 discount = 35,50. The 5,00 fee is set on the order but left
    // out.
    EXPECT_EQ(o.total(), money("35,50")) << "pick-up: no fee";
    o.deliveryType = DeliveryType::Delivery;
    EXPECT_EQ(o.total(), money("40,50"));
    // deliveryFee still holds 5,00 here. The total looks at the delivery type each time it is
    // asked for, so changing the type is enough to add or drop the fee.
    o.deliveryType = DeliveryType::Table;
    EXPECT_EQ(o.total(), money("35,50"));

    // Cash is recognised by the payment's name, whatever its case: this file also uses "Dinheiro"
    // and "DINHEIRO".
    o.payment.paymentName = QStringLiteral("dinheiro");
    o.payment.paid = money("50,00");
    // The change is a stored field that updateChange has to refresh after the paid amount moves.
    // Here it becomes 50,00 − 35,50 = 14,50.
    o.updateChange();
    EXPECT_EQ(o.payment.change, money("14,50"));
    // 20,00 − 35,50 would be −15,50, so the change is held at zero.
    o.payment.paid = money("20,00");
    o.updateChange();
    EXPECT_EQ(o.payment.change, Money()) << "never below zero";
    o.payment.paymentName = QStringLiteral("Cartão");
    o.payment.change = money("1,00");
    o.updateChange();
    EXPECT_EQ(o.payment.change, money("1,00")) << "other payments keep what the payment entry gave";
}

// One row of the table below: an edit made to a valid order and the refusal it must cause. Each
// case starts from a fresh cardOrder, so the edit is the only difference from an order that
// passes.
struct SaveCase {
    const char* name;
    std::function<void(Order&)> change;
    const char* message; // nullptr: the save goes ahead
    // The input the refusal points at, or None when it concerns the cart or the payment. It is
    // compared only when a message is expected.
    SaveRefusal::Field field;
};

class SaveCheckTest : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveCheckTest, FirstFailingCheckSpeaks) {
    Order o = cardOrder();
    GetParam().change(o);
    const auto refusal = CheckOrderForSave(o);
    if (!GetParam().message) {
        // The text after << is evaluated only if the comparison fails, which is when refusal holds
        // a value, so reading it there is valid.
        EXPECT_EQ(refusal, std::nullopt) << refusal->message.toStdString();
        return;
    }
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message, QString::fromUtf8(GetParam().message));
    EXPECT_EQ(refusal->field, GetParam().field);
}

using F = SaveRefusal::Field;
// Shared by three cases: a cent short, a line added after the payment, and a total of zero.
const char* const kPaidLess = "Valor pago deve ser MAIOR ou IGUAL que o valor total!";

// The last argument turns each case's name into the test's suffix. GoogleTest requires these to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Checks, SaveCheckTest,
    testing::Values(
        SaveCase{"valid", [](Order&) {}, nullptr, F::None},
        SaveCase{"every_line_cancelled", [](Order& o) { o.cancelLine(0); },
                 "Adicione pelo menos um produto no CARRINHO!", F::None},
        SaveCase{"first_failure_wins",
                 [](Order& o) {
                     // Cancelling the only line and clearing the name breaks two rules at once.
                     // The cart's message is expected, so the cart check has to stay ahead of the
                     // name check.
                     o.cancelLine(0);
                     o.nameOnOrder.clear();
                 },
                 "Adicione pelo menos um produto no CARRINHO!", F::None},
        SaveCase{"paid_a_cent_less", [](Order& o) { o.payment.paid -= Money::fromCents(1); }, kPaidLess,
                 F::None},
        SaveCase{
            "line_added_after_payment",
            [](Order& o) { o.addLine(10, QStringLiteral("X-Burger"), Quantity::units(1), money("18,50")); },
            kPaidLess, F::None},
        SaveCase{"nothing_to_pay",
                 [](Order& o) {
                     // The cart has a live line, so the cart check passes, and the paid amount
                     // equals the total at 0,00. The save is still refused: an order needs
                     // something to pay.
                     o.lines.clear();
                     o.addLine(14, QStringLiteral("Brinde"), Quantity::units(1), Money());
                     o.payment.paid = Money();
                 },
                 kPaidLess, F::None},
        SaveCase{"card_overpaid", [](Order& o) { o.payment.paid += Money::fromCents(1); },
                 "O valor pago dever ser igual ao valor total!", F::None},
        SaveCase{"cash_overpaid",
                 [](Order& o) {
                     o.payment.paymentName = QStringLiteral("DINHEIRO");
                     o.payment.paid = money("100,00");
                 },
                 nullptr, F::None},
        SaveCase{"on_account_default_customer",
                 [](Order& o) {
                     // The name on the order stays "Ana", so only the default customer can cause
                     // this refusal. The next case has the same payment with a real customer and
                     // passes.
                     o.payment.paymentName = QStringLiteral("A prazo");
                     o.customer = OrderCustomer{};
                 },
                 "O cliente PADRÃO não permite esse tipo de pagamento!", F::None},
        SaveCase{"on_account_real_customer",
                 [](Order& o) { o.payment.paymentName = QStringLiteral("A PRAZO"); }, nullptr, F::None},
        SaveCase{"no_name", [](Order& o) { o.nameOnOrder.clear(); }, "Informe o NOME do cliente!", F::Name},
        SaveCase{"table_not_chosen", [](Order& o) { o.deliveryType = DeliveryType::Table; },
                 "Informe a MESA do cliente!", F::Table},
        SaveCase{"table_chosen",
                 [](Order& o) {
                     o.deliveryType = DeliveryType::Table;
                     o.table = QStringLiteral("003");
                 },
                 nullptr, F::None},
        SaveCase{"delivery_without_address",
                 [](Order& o) {
                     // The customer record still has an address, but the check reads the order's
                     // own address, which is empty. The district is filled in so that the address
                     // is the only thing missing.
                     o.deliveryType = DeliveryType::Delivery;
                     o.districtId = 4;
                 },
                 "Informe o ENDEREÇO do cliente!", F::Address},
        SaveCase{"delivery_without_district",
                 [](Order& o) {
                     o.deliveryType = DeliveryType::Delivery;
                     o.address = QStringLiteral("Rua B, 2");
                 },
                 "Informe o BAIRRO do cliente!", F::District},
        SaveCase{"discount_over_subtotal_paid_in_cash",
                 [](Order& o) {
                     // A discount of 37,01 on a subtotal of 37,00. The payment is cash because
                     // cash may exceed the total, so the 1,00 paid does not bring up the card's
                     // message instead.
                     o.payment.paymentName = QStringLiteral("Dinheiro");
                     o.payment.discount = o.subtotal() + Money::fromCents(1);
                     o.payment.paid = money("1,00");
                 },
                 "O desconto não pode ser MAIOR que o sub-total!", F::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaymentEntry, PaidAgainstDueAndTheDiscount) {
    const Order o = cardOrder(); // subtotal 37,00
    const Money due = money("37,00");
    EXPECT_EQ(CheckPaymentEntry(o, Money(), Money(), due, 3), std::nullopt) << "exact: any method";
    // The entry is judged by the id passed in, not by the order's stored payment: the order holds
    // method 3, yet passing 1 allows the extra cent. CheckOrderForSave goes by the payment's name
    // instead.
    EXPECT_EQ(CheckPaymentEntry(o, Money(), Money(), due + Money::fromCents(1), 1), std::nullopt)
        << "more than due: method 1";
    EXPECT_EQ(CheckPaymentEntry(o, Money(), Money(), due + Money::fromCents(1), 3),
              QStringLiteral("O valor pago dever ser igual ao valor a pagar!"));
    // The 1,00 surcharge raises the amount due to 38,00, so 37,00 is short.
    EXPECT_EQ(CheckPaymentEntry(o, Money(), money("1,00"), due, 3),
              QStringLiteral("Valor pago deve ser MAIOR ou IGUAL que o valor a pagar!"));
    // 37,00 − 2,00 discount + 1,00 surcharge = 36,00, paid exactly.
    EXPECT_EQ(CheckPaymentEntry(o, money("2,00"), money("1,00"), money("36,00"), 3), std::nullopt);
    // The discount is one cent over the subtotal, which is refused even for method 1, where paying
    // more than due is fine.
    EXPECT_EQ(CheckPaymentEntry(o, money("37,01"), Money(), money("1,00"), 1),
              QStringLiteral("O desconto não pode ser MAIOR que o sub-total!"));
}

TEST(Stock, CountsWhatTheCartHoldsButNotStoredLines) {
    Order o = cardOrder(); // 2 of product 10, not stored yet
    const Quantity stock = quantity("3");
    // The 2 in the cart plus the 1 asked for make 3, exactly the stock, and that still passes.
    EXPECT_EQ(CheckStock(o, 10, stock, quantity("1"), true), std::nullopt);
    // 2 + 2 = 4 is over the stock of 3. The message gives the whole stock, 3,000, not the 1 that
    // could still be added.
    EXPECT_EQ(CheckStock(o, 10, stock, quantity("2"), true), QStringLiteral("Quantidade disponível: 3,000"))
        << "adding the product twice cannot pass the stock";
    EXPECT_EQ(CheckStock(o, 99, stock, quantity("3"), true), std::nullopt) << "another product";
    EXPECT_EQ(CheckStock(o, 10, stock, quantity("5"), false), std::nullopt) << "the shop does not block";

    Order edited;
    // A stored line carries its row id, 501, and a total handed in with it. The row id marks it as
    // already taken from the stock.
    edited.addStoredLine(501, 10, QStringLiteral("X-Burger"), quantity("2"), money("18,50"), money("37,00"));
    // If the stored 2 were counted again, 2 + 3 = 5 would exceed 3 and an order being edited could
    // not take what is really there.
    EXPECT_EQ(CheckStock(edited, 10, stock, quantity("3"), true), std::nullopt)
        << "a stored line is already out of the loaded stock";
    edited.addLine(10, QStringLiteral("X-Burger"), quantity("2"), money("18,50"));
    // Index 1 is the line just added, after the stored one at 0. Left live, its 2 would make 5
    // with the 3 asked for and fail the check.
    edited.cancelLine(1);
    EXPECT_EQ(CheckStock(edited, 10, stock, quantity("3"), true), std::nullopt)
        << "a cancelled line holds nothing";
}

} // namespace
