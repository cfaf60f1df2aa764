#pragma once
// The order form's logic without widgets: the SQL texts of its openings, of the product list and of
// the payment window; the panel's row of an order read into the values the form opens with; a
// stored order's rows read into the typed order; the small texts the form shows.

#include "orderdesk/ConsultaClienteSql.h"
#include "orders/Order.h"

#include <QString>

class MemTable;

// ---- SQL texts ----

// The shop's default customer ("Consumidor", "S/T", "S/L") with its phone and address ids.
QString DefaultClientSql(int merchantId);
// A stored order's cart lines, by the order's id.
QString OrderCartSql(int orderId);
// The product list as it opens: active products of active categories, by name then price; only
// products with stock when the shop blocks negative stock.
QString ProductListSql(int merchantId, bool blockNegativeStock);
// The product list's search on code, category name or product name (the text as typed).
QString ProductSearchSql(int merchantId, const QString& text, bool blockNegativeStock);
// The payment window's methods: the shop's active ones by id.
QString PaymentEntrySql(int merchantId);

// ---- an order opened from the panel ----

// The panel's row of the order clicked: the values the form opens with, taken at the click so a
// refresh of the panel landing meanwhile cannot swap them.
struct PanelOrder {
    int id = 0;
    int clientId = 0, clientAddressId = 0, clientPhoneId = 0, clientDistrictId = 0;
    QString clientName, clientAddress, clientPhone;
    int paymentId = 0;
    QString paymentName;
    QString status, tipoSaida;
    double desconto = 0, acrescimo = 0, pago = 0, troco = 0, deliveryFee = 0, valorTotal = 0;
    QString impCliente, impEndereco, impBairro, impObs, impTelefone, impNumMesa;
};
// Reads row of the panel's listing (mt_order as the panel loads it).
PanelOrder PanelOrderAt(const MemTable& orders, int row);

// The typed order of a stored order: its customer, delivery details, payment and status from the
// panel's row, its lines from the cart rows (mt_cart, in their order). districtId is the district
// the form selected for imp_bairro (0 when none).
Order OrderFromStored(const PanelOrder& row, const MemTable& cart, int districtId,
                      const QString& districtName);

// The delivery type of a stored tipo_saida: containing "ENTREGA" (any case) a delivery, else
// containing "RETIRADA" a pick-up, else a table.
DeliveryType DeliveryTypeOf(const QString& tipoSaida);
// The table list's index (0 for "001") of a stored table number ("3", "003"); -1 when none.
int TableIndexOf(const QString& numMesa);
// The row of the districts whose name begins with prefix (case counts), the first in list order;
// -1 when none does (or prefix is empty).
int DistrictRowFor(const MemTable& districts, const QString& prefix);

// The tables offered for a table order: "001" to "010".
QStringList TableNumbers();

// "R$ " and the amount "#,0.00".
QString MoneyLabel(Money amount);
// The digits of a phone box: its text without blanks, hyphens and parentheses.
QString PhoneDigitsOf(const QString& text);

// ---- the customer taken over, and what the order changes of their record ----

// The order's customer becomes c, taken over from the customer lookup: its ids, and its stored
// name, address and phone. districtId: the district selected for it (the address's, or the first
// of the list for "S/B").
void TakeClient(Order& order, const ChosenClient& c, int districtId);

// What the order typed differs in from the customer's record: the name, the phone digits (for a
// delivery or a pick-up), the address text or its district (for a delivery). Nothing for a
// customer that is not a real one.
ClientDifferences ClientDifferencesOf(const Order& order);
// Whether the customer change question is asked: something differs, for a delivery or pick-up.
bool ShouldAskClient(const Order& order, const ClientDifferences& d);
// The answers of the question as the order keeps them.
CustomerChanges ClientChangesFrom(const ClientAnswers& r);

// Whether the operator changed the order since it was opened (antes): its lines, the delivery
// details, names and notes, the customer taken over, the payment or the status. Leaving the form
// then asks before what was typed is thrown away.
bool OrderChanged(const Order& antes, const Order& agora);
