#pragma once
// The order the desk types or opens, without widgets: its cart lines (a cancelled line stays,
// marked), the delivery details, the customer it was taken over from, the payment, and the rules
// on them: totals in whole cents, the change, the checks before saving, the stock check.

#include "orders/Money.h"
#include "orders/OrderStatus.h"

#include <QString>

#include <optional>
#include <vector>

// mt_order.tipo_saida
enum class DeliveryType { Delivery, PickUp, Table };
// "Entrega", "Retirada", "Mesa".
QString DeliveryTypeText(DeliveryType type);

inline const QString kCancelledMark = QStringLiteral("[Cancelado] ");

// The default customer of every shop, for anonymous counter sales.
inline const QString kDefaultClientName = QStringLiteral("Consumidor");
inline const QString kDefaultClientAddress = QStringLiteral("S/L");
inline const QString kDefaultClientPhone = QStringLiteral("S/T");

// Payment methods by name, in any case: "DINHEIRO" gives change, "A PRAZO" goes on the customer's bill.
bool IsCashPayment(const QString& paymentName);
bool IsOnAccountPayment(const QString& paymentName);

struct OrderLine {
    int id = 0;   // mt_cart.id of a stored line; 0 for a line not stored yet
    int item = 0; // line number in the cart
    int productId = 0;
    QString productName; // without the cancelled mark
    Quantity quantity;
    Money unitPrice;
    Money total; // rounded to the cent when the line was made
    bool cancelled = false;

    // The name the cart shows: "[Cancelado] " before the name of a cancelled line.
    QString shownName() const;
};

// The customer record the order was taken over from, as stored when it was taken over.
struct OrderCustomer {
    int clientId = 0;
    int clientAddressId = 0;
    int clientPhoneId = 0;
    int districtId = 0; // district of the stored address
    QString name = kDefaultClientName;
    QString address = kDefaultClientAddress;
    QString phone = kDefaultClientPhone;

    // All three stored values are the default customer's.
    bool isDefault() const;
    // None of them is: a customer whose record a save may update.
    bool isReal() const;
};

// The operator's answer to the customer change question, for each detail that differs from the
// customer's record.
enum class CustomerChange { Leave, Update, Add };
struct CustomerChanges {
    CustomerChange name = CustomerChange::Leave; // Leave or Update
    CustomerChange phone = CustomerChange::Leave;
    CustomerChange address = CustomerChange::Leave;
};

struct OrderPayment {
    int paymentId = 0;
    QString paymentName;
    Money discount;
    Money surcharge;
    Money paid;
    Money change;
};

// A new order's key, made once when the order is started (typed at the desk, or the bot's temporary
// order created): 128 bits from the system's random source as 32 hex digits. Stored with the order
// under a unique index, it lets a save repeated after an unknown outcome find the order it stored
// instead of storing it twice.
QString NewOrderKey();

// Who placed a bot order, as the conversation left it: the customer is found by the chat's phone
// (or created) when the order is stored, and the temporary order is deleted in the same transaction.
struct BotCustomer {
    QString phone;           // the chat's phone digits
    QString name;            // the name given in the conversation
    QString notes;           // the note typed: a new customer's notes
    QString address;         // the delivery address typed or chosen
    int districtId = 0;      // the conversation's district (0 when none)
    int chosenAddressId = 0; // a stored address chosen in the conversation; 0 when one was typed
    int tempOrderId = 0;     // the conversation's temporary order
};

// Why a save was refused: the message, and the field to put the caret in.
struct SaveRefusal {
    enum class Field { None, Name, Table, Address, District };
    QString message;
    Field field = Field::None;
};

struct Order {
    int id = 0; // 0 until stored
    QString status = kStatusPendente;
    DeliveryType deliveryType = DeliveryType::Delivery;
    QString nameOnOrder;
    QString phoneDigits;
    QString address;
    int districtId = 0; // the selected district, 0 for none
    QString districtName;
    Money deliveryFee; // the selected district's fee; counts only for a delivery
    QString table;     // "001" to "010" for a table order, empty when none chosen
    QString notes;
    OrderCustomer customer;
    CustomerChanges customerChanges;
    OrderPayment payment;
    std::vector<OrderLine> lines;
    int lastItem = 0;          // the last line number given
    bool cartModified = false; // a stored order's cart was changed and must be written again
    QString key;               // a new order's key (NewOrderKey); empty for an order opened from storage
    std::optional<BotCustomer> bot; // set for an order the bot confirms

    // A new line, its total rounded to the cent now; returns it.
    const OrderLine& addLine(int productId, const QString& productName, Quantity quantity, Money unitPrice);
    // A stored line as loaded when the order is opened (its total as stored).
    const OrderLine& addStoredLine(int cartId, int productId, const QString& productName, Quantity quantity,
                                   Money unitPrice, Money total);
    // Marks a line cancelled; false (and nothing changes) for a line already cancelled or no such line.
    bool cancelLine(size_t index);

    int liveLineCount() const;
    Money subtotal() const;             // the live lines' totals
    Money effectiveDeliveryFee() const; // the fee for a delivery, 0 otherwise
    Money total() const;                // subtotal + fee + surcharge - discount
    // The change after a change of cart, fee or payment: paid - total for cash (never below 0);
    // other payments keep the change the payment entry gave them.
    void updateChange();
};

// The eight checks before a save, in their order, and then the discount: the first that fails.
// The texts are the order's values as the form holds them after trimming.
std::optional<SaveRefusal> CheckOrderForSave(const Order& order);

// The payment window's confirmation: discount, surcharge and paid amount against the order's
// subtotal and fee; paymentId 1 alone may take more than is due.
std::optional<QString> CheckPaymentEntry(const Order& order, Money discount, Money surcharge, Money paid,
                                         int paymentId);

// The quantity window's stock check (only when the shop blocks negative stock): the wanted quantity
// plus what the cart already holds of the product in lines not yet stored must not exceed the stock
// as loaded (stored lines are already out of it). Returns the refusal message.
std::optional<QString> CheckStock(const Order& order, int productId, Quantity stock, Quantity wanted,
                                  bool blockNegativeStock);
