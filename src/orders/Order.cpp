/*
 * Computes an order's totals and change from its cart, and decides whether the order, a payment
 * entry or a wanted quantity is acceptable. The totals are worked out on each call from the lines,
 * the delivery type and the payment; the change is stored, so updateChange has to run after
 * anything that alters the total. Cancelled lines stay in the list but count in no sum. The Check
 * functions change nothing and return the first refusal, or nullopt when there is none.
 */
#include "orders/Order.h"

#include <QRandomGenerator>

QString DeliveryTypeText(DeliveryType type) {
    switch (type) {
    case DeliveryType::Delivery:
        return QStringLiteral("Entrega");
    case DeliveryType::PickUp:
        return QStringLiteral("Retirada");
    case DeliveryType::Table:
        break;
    }
    return QStringLiteral("Mesa");
}

bool IsCashPayment(const QString& paymentName) {
    // The whole name is compared, so a stray space or a longer name is not cash.
    return paymentName.toUpper() == QLatin1String("DINHEIRO");
}

bool IsOnAccountPayment(const QString& paymentName) {
    return paymentName.toUpper() == QLatin1String("A PRAZO");
}

QString OrderLine::shownName() const {
    return cancelled ? kCancelledMark + productName : productName;
}

bool OrderCustomer::isDefault() const {
    return name == kDefaultClientName && address == kDefaultClientAddress && phone == kDefaultClientPhone;
}

bool OrderCustomer::isReal() const {
    // This is not the opposite of isDefault: a customer with a real name but the default phone is
    // neither default nor real.
    return name != kDefaultClientName && address != kDefaultClientAddress && phone != kDefaultClientPhone;
}

const OrderLine& Order::addLine(int productId, const QString& productName, Quantity quantity,
                                Money unitPrice) {
    // Id 0 marks the line as not stored yet, which CheckStock relies on. The total is fixed here
    // and does not follow a later change of quantity or price.
    return addStoredLine(0, productId, productName, quantity, unitPrice, LineTotal(quantity, unitPrice));
}

const OrderLine& Order::addStoredLine(int cartId, int productId, const QString& productName,
                                      Quantity quantity, Money unitPrice, Money total) {
    OrderLine line;
    line.id = cartId;
    // Numbers are not reused after a cancellation. Lines loaded into a fresh order are numbered
    // from 1 in the order they are added.
    line.item = ++lastItem;
    line.productId = productId;
    line.productName = productName;
    line.quantity = quantity;
    line.unitPrice = unitPrice;
    line.total = total;
    lines.push_back(line);
    // The reference points into the vector, so adding another line can invalidate it.
    return lines.back();
}

bool Order::cancelLine(size_t index) {
    if (index >= lines.size() || lines[index].cancelled)
        return false;
    lines[index].cancelled = true;
    return true;
}

int Order::liveLineCount() const {
    int n = 0;
    for (const OrderLine& l : lines)
        n += l.cancelled ? 0 : 1;
    return n;
}

Money Order::subtotal() const {
    Money sum;
    for (const OrderLine& l : lines) {
        if (!l.cancelled)
            sum += l.total;
    }
    return sum;
}

Money Order::effectiveDeliveryFee() const {
    // The stored fee is left alone, so switching to pick-up and back to delivery brings it back.
    return deliveryType == DeliveryType::Delivery ? deliveryFee : Money();
}

Money Order::total() const {
    // Lines of 50.00, a fee of 5.00, a surcharge of 2.00 and a discount of 7.00 give 50.00.
    return subtotal() + effectiveDeliveryFee() + payment.surcharge - payment.discount;
}

void Order::updateChange() {
    // 100.00 paid on a total of 82.50 gives 17.50. If the cart then grows to 110.00, the
    // difference is -10.00 and the next step makes it zero.
    if (IsCashPayment(payment.paymentName))
        payment.change = payment.paid - total();
    if (payment.change.isNegative())
        payment.change = Money();
}

std::optional<SaveRefusal> CheckOrderForSave(const Order& order) {
    using Field = SaveRefusal::Field;
    const Money total = order.total();
    const Money paid = order.payment.paid;
    if (order.liveLineCount() == 0)
        return SaveRefusal{QStringLiteral("Adicione pelo menos um produto no CARRINHO!"), Field::None};
    // Nothing paid is refused even when a discount brings the total down to zero.
    if (total > paid || paid.isZero())
        return SaveRefusal{QStringLiteral("Valor pago deve ser MAIOR ou IGUAL que o valor total!"),
                           Field::None};
    // Change exists only for cash, so other methods must match the total to the cent.
    if (paid > total && !IsCashPayment(order.payment.paymentName))
        return SaveRefusal{QStringLiteral("O valor pago dever ser igual ao valor total!"), Field::None};
    if (IsOnAccountPayment(order.payment.paymentName) && order.customer.isDefault())
        return SaveRefusal{QStringLiteral("O cliente PADRÃO não permite esse tipo de pagamento!"),
                           Field::None};
    if (order.nameOnOrder.isEmpty())
        return SaveRefusal{QStringLiteral("Informe o NOME do cliente!"), Field::Name};
    if (order.deliveryType == DeliveryType::Table && order.table.isEmpty())
        return SaveRefusal{QStringLiteral("Informe a MESA do cliente!"), Field::Table};
    if (order.deliveryType == DeliveryType::Delivery && order.address.isEmpty())
        return SaveRefusal{QStringLiteral("Informe o ENDEREÇO do cliente!"), Field::Address};
    if (order.deliveryType == DeliveryType::Delivery && order.districtId <= 0)
        return SaveRefusal{QStringLiteral("Informe o BAIRRO do cliente!"), Field::District};
    // The payment checks do not catch this: a subtotal of 10.00 with a discount of 12.00 and a fee
    // of 5.00 leaves a total of 3.00 that can be paid exactly.
    if (order.payment.discount > order.subtotal())
        return SaveRefusal{QStringLiteral("O desconto não pode ser MAIOR que o sub-total!"), Field::None};
    return std::nullopt;
}

std::optional<QString> CheckPaymentEntry(const Order& order, Money discount, Money surcharge, Money paid,
                                         int paymentId) {
    if (discount > order.subtotal())
        return QStringLiteral("O desconto não pode ser MAIOR que o sub-total!");
    // The same sum as Order::total, but with the values just entered, which are not in
    // order.payment yet.
    const Money due = order.subtotal() - discount + surcharge + order.effectiveDeliveryFee();
    if (due > paid)
        return QStringLiteral("Valor pago deve ser MAIOR ou IGUAL que o valor a pagar!");
    if (paid > due && paymentId != 1)
        return QStringLiteral("O valor pago dever ser igual ao valor a pagar!");
    return std::nullopt;
}

std::optional<QString> CheckStock(const Order& order, int productId, Quantity stock, Quantity wanted,
                                  bool blockNegativeStock) {
    if (!blockNegativeStock)
        return std::nullopt;
    Quantity inCart;
    for (const OrderLine& l : order.lines) {
        if (l.productId == productId && l.id == 0 && !l.cancelled)
            inCart = inCart + l.quantity;
    }
    // With 5 in stock and 3 in unsaved lines, 2 more are accepted and 3 more refused.
    if (inCart + wanted > stock)
        return QStringLiteral("Quantidade disponível: ") + stock.text();
    return std::nullopt;
}

QString NewOrderKey() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString key;
    // Padding each word to eight digits keeps the key at 32 characters, also when a word starts
    // with zeros.
    for (const quint32 w : words)
        key += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return key;
}
