/*
 * Builds the SQL text for storing an order with its customer, cart, stock and bill, and reads the
 * reply to the checks made before a save. The builders only return strings: texts go in through
 * Quoted, ids and counts through n, amounts through sqlText. SaveChecksSql and ReadSaveChecks
 * share the same predicates, so a row is missed only if it was asked for. Reads ending in FOR
 * UPDATE hold their locks until the transaction ends, so they belong in the same transaction as
 * the writes that depend on them.
 */
#include "orders/OrderSql.h"

#include "data/uFunctions.h"
#include "data/uJson.h"

#include <QSet>
#include <QStringList>

#include <vector>

namespace {

QString n(int value) {
    return QString::number(value);
}

} // namespace

// The order's notes replace the customer's in both cases; the name is written only when the
// operator chose to update it.
QString ClientUpdateSql(const Order& o) {
    if (o.customerChanges.name == CustomerChange::Update)
        return "UPDATE mt_client SET name = " + Quoted(o.nameOnOrder) + ", " + "obs = " + Quoted(o.notes) +
               " " + "WHERE id = " + n(o.customer.clientId);
    return "UPDATE mt_client SET obs = " + Quoted(o.notes) + " " + "WHERE id = " + n(o.customer.clientId);
}

// Searches within the order's customer only, so the same number under another customer is no
// match.
QString ClientPhoneFindSql(const Order& o) {
    return "SELECT * FROM mt_client_phone WHERE phone = " + Quoted(o.phoneDigits) + " " +
           "AND client_id = " + n(o.customer.clientId);
}

// The row must match both its id and the customer, so an id belonging to somebody else changes
// nothing.
QString ClientPhoneUpdateSql(const Order& o) {
    return "UPDATE mt_client_phone SET phone = " + Quoted(o.phoneDigits) + " " +
           "WHERE id = " + n(o.customer.clientPhoneId) + " AND client_id = " + n(o.customer.clientId);
}

// The new row is inserted as main, but the customer's other numbers keep their mark until
// ClientMainPhoneSql clears it.
QString ClientPhoneInsertSql(const Order& o) {
    return "INSERT INTO mt_client_phone (id, client_id, phone, major) VALUES (NULL, " +
           n(o.customer.clientId) + ", " + Quoted(o.phoneDigits) + ", 's')";
}

// Address and district are matched together: the same street text in another district is a
// different address.
QString ClientAddressFindSql(const Order& o) {
    return "SELECT * FROM mt_client_address WHERE address = " + Quoted(o.address) + " " +
           "AND district_id = " + n(o.districtId) + " " + "AND client_id = " + n(o.customer.clientId);
}

QString ClientAddressUpdateSql(const Order& o) {
    return "UPDATE mt_client_address SET address = " + Quoted(o.address) + ", " +
           "district_id = " + n(o.districtId) + " " + "WHERE id = " + n(o.customer.clientAddressId) +
           " AND client_id = " + n(o.customer.clientId);
}

QString ClientAddressInsertSql(const Order& o) {
    return "INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES (NULL, " +
           n(o.customer.clientId) + ", " + Quoted(o.address) + ", " + n(o.districtId) + ", 's')";
}

// One statement marks the chosen row and unmarks all the others, so the customer does not end up
// with two main numbers. The id must be one of the customer's rows, otherwise every number is left
// unmarked.
QString ClientMainPhoneSql(const Order& o) {
    return "UPDATE mt_client_phone SET major = IF(id = " + n(o.customer.clientPhoneId) + ", 's', 'n') " +
           "WHERE client_id = " + n(o.customer.clientId);
}

// With addresses 4, 9 and 12 and clientAddressId 9, the marks become 'n', 's' and 'n'.
QString ClientMainAddressSql(const Order& o) {
    return "UPDATE mt_client_address SET major = IF(id = " + n(o.customer.clientAddressId) + ", 's', 'n') " +
           "WHERE client_id = " + n(o.customer.clientId);
}

namespace {

// The lines whose product the save takes from the shop's list now.
std::vector<const OrderLine*> newLines(const Order& o) {
    // The pointers refer to the order's own lines and hold only while that list is unchanged.
    // Cancelled lines are left out, so cancelling an unavailable product is enough to let the save
    // through.
    std::vector<const OrderLine*> lines;
    for (const OrderLine& l : o.lines)
        if (l.id == 0 && !l.cancelled)
            lines.push_back(&l);
    return lines;
}

bool checksKey(const Order& o) {
    return o.id == 0 && !o.key.isEmpty();
}

// Only a new order is checked; a stored one can be saved again after its district was deactivated.
bool checksDistrict(const Order& o) {
    return o.id == 0 && o.deliveryType == DeliveryType::Delivery && o.districtId > 0;
}

// A stored order likewise keeps a payment method that is no longer active.
bool checksPayment(const Order& o) {
    return o.id == 0 && o.payment.paymentId > 0;
}

// A form save of a real customer keeps the phone (address) row the order came with unless it adds
// one: that row must be the customer's.
bool checksPhone(const Order& o) {
    // Adding a phone lifts the check except on a table order, where the existing row is still
    // checked. Bot orders are left out, because their customer is found by the chat's phone when
    // the order is stored.
    return !o.bot && o.customer.isReal() &&
           !(o.customerChanges.phone == CustomerChange::Add && o.deliveryType != DeliveryType::Table);
}

// Here the exemption holds for deliveries alone: with Add chosen on a pick-up or table order, the
// existing address row is still checked.
bool checksAddress(const Order& o) {
    return !o.bot && o.customer.isReal() &&
           !(o.customerChanges.address == CustomerChange::Add && o.deliveryType == DeliveryType::Delivery);
}

} // namespace

// All checks travel as one query, with the kind letter telling apart equal ids from different
// tables. A returned row means the item is fine, except for 'k', where it means the order is
// already stored. The text is empty when nothing applies, as for a stored order of the default
// customer without new lines, and must then not be run.
QString SaveChecksSql(const Order& o, int merchantId) {
    const QString m = n(merchantId);
    QStringList parts;
    if (checksKey(o))
        parts << "SELECT 'k' AS kind, id FROM mt_order WHERE merchant_id = " + m +
                     " AND order_key = " + Quoted(o.key);
    const auto lines = newLines(o);
    // An empty IN list is a syntax error in MySQL, so the product part is added only when there
    // are ids.
    if (!lines.empty()) {
        QStringList ids;
        for (const OrderLine* l : lines)
            ids << n(l->productId);
        // A product on several lines needs to be asked for once.
        ids.removeDuplicates();
        parts << "SELECT 'p' AS kind, id FROM mt_product WHERE merchant_id = " + m + " AND active = 'Sim' AND id IN (" +
                     ids.join(QStringLiteral(", ")) + ")";
    }
    if (checksDistrict(o))
        parts << "SELECT 'b' AS kind, id FROM mt_district WHERE merchant_id = " + m + " AND active = 'Sim' AND id = " +
                     n(o.districtId);
    if (checksPayment(o))
        parts << "SELECT 'f' AS kind, id FROM mt_payment WHERE merchant_id = " + m + " AND active = 'Sim' AND id = " +
                     n(o.payment.paymentId);
    if (checksPhone(o))
        parts << "SELECT 't' AS kind, id FROM mt_client_phone WHERE id = " + n(o.customer.clientPhoneId) +
                     " AND client_id = " + n(o.customer.clientId);
    if (checksAddress(o))
        parts << "SELECT 'e' AS kind, id FROM mt_client_address WHERE id = " + n(o.customer.clientAddressId) +
                     " AND client_id = " + n(o.customer.clientId);
    return parts.join(QStringLiteral(" UNION ALL "));
}

// Works by absence: whatever the query asked for and did not get back is a problem. The order must
// be the same as when SaveChecksSql was called, since a line added in between would look
// unavailable. A reply without rows fails every check that applies.
SaveChecks ReadSaveChecks(const Order& o, const SqlReply& reply) {
    QSet<QString> found;
    SaveChecks checks;
    if (reply.hasRows()) {
        const JsonRows rows = reply.rows();
        for (int r = 0; r < rows.count(); ++r) {
            const QString kind = JsonText(rows[r], "kind");
            const int id = JsonInt(rows[r], "id");
            if (kind == QLatin1String("k"))
                checks.storedId = id;
            // Kind and id form one key, so product 12 ("p12") and district 12 ("b12") stay
            // distinct.
            found.insert(kind + QString::number(id));
        }
    }
    const auto has = [&found](const char* kind, int id) {
        return found.contains(QLatin1String(kind) + n(id));
    };
    // The first missing product in cart order is reported and the rest wait. District and payment
    // are looked at only when nothing before them failed, so the operator gets one message at a
    // time.
    for (const OrderLine* l : newLines(o)) {
        if (!has("p", l->productId)) {
            checks.notOffered = NotOffered{
                NotOffered::Kind::Product, l->productName,
                QStringLiteral(
                    "O produto \"%1\" não está mais disponível. Cancele-o no carrinho para salvar o "
                    "pedido.")
                    .arg(l->productName)};
            break;
        }
    }
    if (!checks.notOffered && checksDistrict(o) && !has("b", o.districtId))
        checks.notOffered = NotOffered{
            NotOffered::Kind::District, o.districtName,
            QStringLiteral(
                "O bairro \"%1\" não está mais disponível. Escolha outro bairro para salvar o pedido.")
                .arg(o.districtName)};
    if (!checks.notOffered && checksPayment(o) && !has("f", o.payment.paymentId))
        checks.notOffered =
            NotOffered{NotOffered::Kind::Payment, o.payment.paymentName,
                       QStringLiteral("A forma de pagamento \"%1\" não está mais disponível. Escolha "
                                      "outra para salvar o pedido.")
                           .arg(o.payment.paymentName)};
    // The two ownership flags are set independently of notOffered, so they can accompany a
    // refusal.
    checks.phoneNotOwned = checksPhone(o) && !has("t", o.customer.clientPhoneId);
    checks.addressNotOwned = checksAddress(o) && !has("e", o.customer.clientAddressId);
    return checks;
}

// Returns one row per cart line with the order and bill columns repeated: three lines give three
// rows with the same valor_total, which must be read once and not added up. The left joins keep
// the order's row when it has no cart lines, payment or bill. An order of another merchant gives
// no rows.
QString OrderStateSql(int orderId, int merchantId) {
    return "SELECT mt_order.status AS status, mt_order.client_id AS client_id, mt_order.valor_total AS "
           "valor_total, "
           "mt_payment.name AS payment_name, mt_cart.id AS cart_id, mt_cart.product_id AS product_id, "
           "mt_cart.qtd AS qtd, mt_bill_receive.id AS bill_id, mt_bill_receive.client_id AS bill_client_id, "
           "mt_bill_receive.status AS bill_status "
           "FROM mt_order LEFT JOIN mt_payment ON mt_payment.id = mt_order.payment_id "
           "LEFT JOIN mt_cart ON mt_cart.order_id = mt_order.id "
           "LEFT JOIN mt_list_bill_receive ON mt_list_bill_receive.order_id = mt_order.id "
           "LEFT JOIN mt_bill_receive ON mt_bill_receive.id = mt_list_bill_receive.bill_receive_id "
           "WHERE mt_order.id = " +
           n(orderId) + " AND mt_order.merchant_id = " + n(merchantId) + " ORDER BY mt_cart.id FOR UPDATE";
}

// The values follow the column list by position, so a new column needs its value at the same
// place. Subtotal, total and item count are computed from the lines at this moment. A missing key
// is written as NULL because a unique index in MySQL admits many NULLs but only one of any other
// value.
QString OrderInsertSql(const Order& o, const OrderSaveContext& c) {
    const OrderPayment& p = o.payment;
    return QStringLiteral(
               "INSERT INTO mt_order (id, merchant_id, client_id, payment_id, status, tipo_saida, "
               "date_created, last_modified, check_bot, input_type, desconto, acrescimo, pago, troco, "
               "subtotal, valor_total, qty_items, delivery_fee, order_key) VALUES (NULL, ") +
           n(c.merchantId) + ", " + n(o.customer.clientId) + ", " + n(p.paymentId) + ", " + Quoted(o.status) +
           ", " + Quoted(DeliveryTypeText(o.deliveryType)) + ", " + Quoted(c.timestamp) + ", " +
           Quoted(c.timestamp) + ", 'n', " + Quoted(c.operatorName) + ", " + p.discount.sqlText() + ", " +
           p.surcharge.sqlText() + ", " + p.paid.sqlText() + ", " + p.change.sqlText() + ", " +
           o.subtotal().sqlText() + ", " + o.total().sqlText() + ", " + n(o.liveLineCount()) + ", " +
           o.effectiveDeliveryFee().sqlText() + ", " +
           (o.key.isEmpty() ? QStringLiteral("NULL") : Quoted(o.key)) + ")";
}

// Creation date, input_type, check_bot and order_key are not in the list, so they keep what the
// insert gave them. The order must already have its stored id.
QString OrderUpdateSql(const Order& o, const OrderSaveContext& c) {
    const OrderPayment& p = o.payment;
    return "UPDATE mt_order SET merchant_id = " + n(c.merchantId) + ", " +
           "client_id = " + n(o.customer.clientId) + ", " + "payment_id = " + n(p.paymentId) + ", " +
           "status = " + Quoted(o.status) + ", " +
           "tipo_saida = " + Quoted(DeliveryTypeText(o.deliveryType)) + ", " +
           "last_modified = " + Quoted(c.timestamp) + ", " + "desconto = " + p.discount.sqlText() + ", " +
           "acrescimo = " + p.surcharge.sqlText() + ", " + "pago = " + p.paid.sqlText() + ", " +
           "troco = " + p.change.sqlText() + ", " + "subtotal = " + o.subtotal().sqlText() + ", " +
           "valor_total = " + o.total().sqlText() + ", " + "qty_items = " + n(o.liveLineCount()) + ", " +
           "delivery_fee = " + o.effectiveDeliveryFee().sqlText() + " " + "WHERE id = " + n(o.id);
}

// The order id is passed separately because a new order's own id is still 0 here. Name, phone,
// address and district name are copied as text, so later edits of the customer's record do not
// alter this row.
QString DeliveryInfoInsertSql(const Order& o, int orderId, const OrderSaveContext& c) {
    return QStringLiteral(
               "INSERT INTO mt_delivery_info (id, client_id, client_address_id, client_phone_id, "
               "order_id, phone, address, district_name, obs, client_name, date_created, num_mesa) "
               "VALUES (NULL, ") +
           n(o.customer.clientId) + ", " + n(o.customer.clientAddressId) + ", " +
           n(o.customer.clientPhoneId) + ", " + n(orderId) + ", " + Quoted(o.phoneDigits) + ", " +
           Quoted(o.address) + ", " + Quoted(o.districtName) + ", " + Quoted(o.notes) + ", " +
           Quoted(o.nameOnOrder) + ", " + Quoted(c.timestamp) + ", " + Quoted(o.table) + ")";
}

// The row is found by its order, not by an id of its own, and keeps its creation date.
QString DeliveryInfoUpdateSql(const Order& o) {
    return "UPDATE mt_delivery_info SET client_id = " + n(o.customer.clientId) + ", " +
           "client_address_id = " + n(o.customer.clientAddressId) + ", " +
           "client_phone_id = " + n(o.customer.clientPhoneId) + ", " + "phone = " + Quoted(o.phoneDigits) +
           ", " + "address = " + Quoted(o.address) + ", " + "district_name = " + Quoted(o.districtName) +
           ", " + "obs = " + Quoted(o.notes) + ", " + "client_name = " + Quoted(o.nameOnOrder) + ", " +
           "num_mesa = " + Quoted(o.table) + " " + "WHERE order_id = " + n(o.id);
}

// A stored cart is replaced as a whole, so this has to run before CartInsertSql; the other way
// round it would delete the new lines as well.
QString CartDeleteSql(int orderId) {
    return "DELETE FROM mt_cart WHERE order_id = " + n(orderId);
}

QString CartInsertSql(const Order& o, int orderId, const OrderSaveContext& c) {
    QString values;
    for (const OrderLine& l : o.lines) {
        // Cancelled lines are not written, so they are gone once the order is opened again.
        if (l.cancelled)
            continue;
        if (!values.isEmpty())
            values += QLatin1Char(',');
        // The total fixed when the line was made is stored, not a new product of price and
        // quantity, so the rows add up to the order's subtotal.
        values += "(NULL, " + n(orderId) + ", " + Quoted(c.timestamp) + ", " + n(l.productId) + ", " +
                  Quoted(l.productName) + ", " + l.unitPrice.sqlText() + ", " + l.quantity.sqlText() + ", " +
                  l.total.sqlText() + ")";
    }
    // Without live lines there is no valid INSERT; the empty text tells the caller to run nothing.
    if (values.isEmpty())
        return {};
    return "INSERT INTO mt_cart (id, order_id, date_created, product_id, descricao_produto, valor_unit, qtd, "
           "total) VALUES " +
           values;
}

// Quantities are signed: from a stock of 10, moving 3 leaves 7 and moving -2 leaves 12. Each
// product may appear only once, because MySQL updates a joined row a single time and a second
// quantity would be lost; PlanOrderChange delivers them already netted. The result is empty when
// nothing moves.
QString StockUpdateSql(const std::vector<StockLine>& stockOut) {
    if (stockOut.empty())
        return {};
    QStringList moved;
    // The first SELECT names the columns for the whole union.
    for (const StockLine& l : stockOut)
        moved << (moved.isEmpty() ? "SELECT " + n(l.productId) + " AS id, " + l.quantity.sqlText() + " AS qtd"
                                  : "SELECT " + n(l.productId) + ", " + l.quantity.sqlText());
    // COALESCE counts a product without a stock value from 0; otherwise NULL minus the quantity
    // would stay NULL.
    return "UPDATE mt_product JOIN (" + moved.join(QStringLiteral(" UNION ALL ")) +
           ") AS moved ON moved.id = mt_product.id SET mt_product.qtd = ROUND(COALESCE(mt_product.qtd, 0) - "
           "moved.qtd, 6)";
}

// Run before OpenBillSql, this makes desks charging the same customer take turns. Without it two
// of them could both find no open bill and each open one.
QString ClientLockSql(int clientId) {
    return "SELECT id FROM mt_client WHERE id = " + n(clientId) + " FOR UPDATE";
}

// The bill read after the customer's lock is a locking read: it sees what another desk committed while
// this one waited for the lock, whatever this transaction read before it.
QString OpenBillSql(int clientId, int merchantId) {
    // If a customer has several open bills, the lowest id is taken, so successive orders gather on
    // the same one.
    return "SELECT id FROM mt_bill_receive WHERE client_id = " + n(clientId) + " " +
           "AND status LIKE 'Em aberto' AND merchant_id = " + n(merchantId) +
           " ORDER BY id LIMIT 1 FOR UPDATE";
}

// For use when OpenBillSql found nothing. The status text must stay the one that OpenBillSql and
// EmptyOpenBillDeleteSql search for, or the new bill would not be found again.
QString BillInsertSql(int clientId, const OrderSaveContext& c) {
    return "INSERT INTO mt_bill_receive (id, client_id, date_created, last_modified, status, merchant_id) "
           "VALUES "
           "(NULL, " +
           n(clientId) + ", " + Quoted(c.timestamp) + ", " + Quoted(c.timestamp) + ", 'Em aberto', " +
           n(c.merchantId) + ")";
}

// Only adds a link, so moving an order to another bill also takes BillLinkDeleteSql for the old
// one.
QString BillLinkInsertSql(int orderId, int billId) {
    return "INSERT INTO mt_list_bill_receive (id, order_id, bill_receive_id) VALUES (NULL, " + n(orderId) +
           ", " + n(billId) + ")";
}

QString BillLinkDeleteSql(int orderId, int billId) {
    return "DELETE FROM mt_list_bill_receive WHERE order_id = " + n(orderId) +
           " AND bill_receive_id = " + n(billId);
}

// Has to follow BillLinkDeleteSql: while the last link exists, the bill counts as used and stays.
// The status condition keeps a received bill even when it has no orders.
QString EmptyOpenBillDeleteSql(int billId) {
    return "DELETE FROM mt_bill_receive WHERE id = " + n(billId) +
           " AND status LIKE 'Em aberto' AND NOT EXISTS (SELECT id FROM mt_list_bill_receive WHERE "
           "bill_receive_id = " +
           n(billId) + ")";
}

// Changes the status alone; stock and bill follow only if the plan for the same change is carried
// out with it.
QString OrderStatusSql(int orderId, const QString& status) {
    return "UPDATE mt_order SET status = " + Quoted(status) + " " + "WHERE id = " + n(orderId);
}

// Locks the bill while its status is examined, so two desks cannot both see it open and receive
// it.
QString BillForReceiptSql(int billId, int merchantId) {
    return "SELECT status FROM mt_bill_receive WHERE id = " + n(billId) +
           " AND merchant_id = " + n(merchantId) + " FOR UPDATE";
}

// Must run before BillReceiveSql, which adds up every order still linked, whatever its status.
QString CancelledOrdersOffBillSql(int billId) {
    return "DELETE FROM mt_list_bill_receive WHERE bill_receive_id = " + n(billId) +
           " AND order_id IN (SELECT id FROM mt_order WHERE status LIKE '%CANCELADO%')";
}

QString BillReceiveSql(int billId, const OrderSaveContext& c) {
    return "UPDATE mt_bill_receive SET status = 'Recebida', last_modified = " + Quoted(c.timestamp) +
           ", valor_recebido = (SELECT COALESCE(SUM(mt_order.valor_total), 0) FROM mt_order, "
           "mt_list_bill_receive "
           "WHERE mt_order.id = mt_list_bill_receive.order_id AND mt_list_bill_receive.bill_receive_id = " +
           n(billId) + ") WHERE id = " + n(billId);
}

// The sum is made in the database, so after BillReceiveSql it has to be read back to be known
// here.
QString BillReceivedValueSql(int billId) {
    return "SELECT valor_recebido FROM mt_bill_receive WHERE id = " + n(billId);
}

// The phone is expected as plain digits; without wildcards LIKE compares the whole number. Several
// rows can come back when more than one customer of the merchant has it.
QString BotClientByPhoneSql(int merchantId, const QString& phone) {
    return "SELECT DISTINCT    mt_client.id AS client_id,    mt_client_phone.id AS client_phone_id FROM "
           "mt_client, mt_client_phone WHERE mt_client.id = mt_client_phone.client_id AND "
           "mt_client.merchant_id = " +
           n(merchantId) + " " + "AND mt_client_phone.phone LIKE " + Quoted(phone);
}

// Finds a row with the same text and district, so that an address typed again can be reused
// instead of stored twice.
QString BotTypedAddressSql(int clientId, const QString& address, int districtId) {
    return "SELECT id FROM mt_client_address WHERE client_id = " + n(clientId) + " " +
           "AND address = " + Quoted(address) + " " + "AND district_id = " + n(districtId);
}

// Comes before the phone and address inserts, which need the id this row is given.
QString BotClientInsertSql(const BotCustomer& bot, int merchantId) {
    return "INSERT INTO mt_client (id, name, obs, merchant_id) VALUES (NULL, " + Quoted(bot.name) + ", " +
           Quoted(bot.notes) + ", " + n(merchantId) + ")";
}

QString BotPhoneInsertSql(int clientId, const QString& phone) {
    return "INSERT INTO mt_client_phone (id, client_id, phone, major) VALUES (NULL, " + n(clientId) + ", " +
           Quoted(phone) + ", 's')";
}

// With main set, only the new row is marked; marks on the customer's other addresses are not
// touched.
QString BotAddressInsertSql(int clientId, const BotCustomer& bot, bool main) {
    return "INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES (NULL, " +
           n(clientId) + ", " + Quoted(bot.address) + ", " + n(bot.districtId) + ", " +
           (main ? QStringLiteral("'s'") : QStringLiteral("'n'")) + ")";
}

// The district is the merchant's one with the lowest id that is not named 'S/B'. If there is none,
// the subquery yields NULL as the district.
QString BotPlaceholderAddressInsertSql(int clientId, int merchantId) {
    return "INSERT INTO mt_client_address (id, client_id, address, district_id, major) VALUES (NULL, " +
           n(clientId) + ", 'S/E', " + "(SELECT id FROM mt_district WHERE merchant_id = " + n(merchantId) +
           " " + " AND name NOT LIKE 'S/B' ORDER BY id LIMIT 1), 's')";
}

// Removes the temporary order's own row; its lines are deleted by BotTempCartDeleteSql with the
// same id.
QString BotTempOrderDeleteSql(int tempOrderId) {
    return "DELETE FROM mt_bot_order_temp WHERE id = " + n(tempOrderId);
}

QString BotTempCartDeleteSql(int tempOrderId) {
    return "DELETE FROM mt_bot_cart_temp WHERE order_id = " + n(tempOrderId);
}
