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

QString ClientUpdateSql(const Order& o) {
    if (o.customerChanges.name == CustomerChange::Update)
        return "UPDATE mt_client SET name = " + Quoted(o.nameOnOrder) + ", " + "obs = " + Quoted(o.notes) +
               " " + "WHERE id = " + n(o.customer.clientId);
    return "UPDATE mt_client SET obs = " + Quoted(o.notes) + " " + "WHERE id = " + n(o.customer.clientId);
}

QString ClientPhoneFindSql(const Order& o) {
    return "SELECT * FROM mt_client_phone WHERE phone = " + Quoted(o.phoneDigits) + " " +
           "AND client_id = " + n(o.customer.clientId);
}

QString ClientPhoneUpdateSql(const Order& o) {
    return "UPDATE mt_client_phone SET phone = " + Quoted(o.phoneDigits) + " " +
           "WHERE id = " + n(o.customer.clientPhoneId) + " AND client_id = " + n(o.customer.clientId);
}

QString ClientPhoneInsertSql(const Order& o) {
    return "INSERT INTO mt_client_phone (id, client_id, phone, major) VALUES (NULL, " +
           n(o.customer.clientId) + ", " + Quoted(o.phoneDigits) + ", 's')";
}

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

QString ClientPhoneOwnedSql(const Order& o) {
    return "SELECT id FROM mt_client_phone WHERE id = " + n(o.customer.clientPhoneId) +
           " AND client_id = " + n(o.customer.clientId);
}

QString ClientAddressOwnedSql(const Order& o) {
    return "SELECT id FROM mt_client_address WHERE id = " + n(o.customer.clientAddressId) +
           " AND client_id = " + n(o.customer.clientId);
}

QString ClientMainPhoneSql(const Order& o) {
    return "UPDATE mt_client_phone SET major = IF(id = " + n(o.customer.clientPhoneId) + ", 's', 'n') " +
           "WHERE client_id = " + n(o.customer.clientId);
}

QString ClientMainAddressSql(const Order& o) {
    return "UPDATE mt_client_address SET major = IF(id = " + n(o.customer.clientAddressId) + ", 's', 'n') " +
           "WHERE client_id = " + n(o.customer.clientId);
}

namespace {

// The lines whose product the save takes from the shop's list now.
std::vector<const OrderLine*> newLines(const Order& o) {
    std::vector<const OrderLine*> lines;
    for (const OrderLine& l : o.lines)
        if (l.id == 0 && !l.cancelled)
            lines.push_back(&l);
    return lines;
}

bool checksDistrict(const Order& o) {
    return o.id == 0 && o.deliveryType == DeliveryType::Delivery && o.districtId > 0;
}

} // namespace

QString StillOfferedSql(const Order& o, int merchantId) {
    const QString m = n(merchantId);
    QStringList parts;
    const auto lines = newLines(o);
    if (!lines.empty()) {
        QStringList ids;
        for (const OrderLine* l : lines)
            ids << n(l->productId);
        ids.removeDuplicates();
        parts << "SELECT 'p' AS kind, id FROM mt_product WHERE merchant_id = " + m + " AND active = 'Sim' AND id IN (" +
                     ids.join(QStringLiteral(", ")) + ")";
    }
    if (checksDistrict(o))
        parts << "SELECT 'b' AS kind, id FROM mt_district WHERE merchant_id = " + m + " AND active = 'Sim' AND id = " +
                     n(o.districtId);
    if (o.id == 0 && o.payment.paymentId > 0)
        parts << "SELECT 'f' AS kind, id FROM mt_payment WHERE merchant_id = " + m + " AND active = 'Sim' AND id = " +
                     n(o.payment.paymentId);
    return parts.join(QStringLiteral(" UNION ALL "));
}

QString NotOfferedMessage(const Order& o, const SqlReply& reply) {
    QSet<QString> offered;
    if (reply.hasRows()) {
        const JsonRows rows = reply.rows();
        for (int r = 0; r < rows.count(); ++r)
            offered.insert(JsonText(rows[r], "kind") + QString::number(JsonInt(rows[r], "id")));
    }
    for (const OrderLine* l : newLines(o))
        if (!offered.contains(QStringLiteral("p") + n(l->productId)))
            return QStringLiteral("O produto \"%1\" não está mais disponível. Cancele-o no carrinho para salvar o "
                                  "pedido.")
                .arg(l->productName);
    if (checksDistrict(o) && !offered.contains(QStringLiteral("b") + n(o.districtId)))
        return QStringLiteral("O bairro \"%1\" não está mais disponível. Escolha outro bairro para salvar o pedido.")
            .arg(o.districtName);
    if (o.id == 0 && o.payment.paymentId > 0 && !offered.contains(QStringLiteral("f") + n(o.payment.paymentId)))
        return QStringLiteral("A forma de pagamento \"%1\" não está mais disponível. Escolha outra para salvar o "
                              "pedido.")
            .arg(o.payment.paymentName);
    return {};
}

QString OrderInsertSql(const Order& o, const OrderSaveContext& c) {
    const OrderPayment& p = o.payment;
    return QStringLiteral(
               "INSERT INTO mt_order (id, merchant_id, client_id, payment_id, status, tipo_saida, "
               "date_created, last_modified, check_bot, input_type, desconto, acrescimo, pago, troco, "
               "subtotal, valor_total, qty_items, delivery_fee) VALUES (NULL, ") +
           n(c.merchantId) + ", " + n(o.customer.clientId) + ", " + n(p.paymentId) + ", " + Quoted(o.status) +
           ", " + Quoted(DeliveryTypeText(o.deliveryType)) + ", " + Quoted(c.timestamp) + ", " +
           Quoted(c.timestamp) + ", 'n', " + Quoted(c.operatorName) + ", " + p.discount.sqlText() + ", " +
           p.surcharge.sqlText() + ", " + p.paid.sqlText() + ", " + p.change.sqlText() + ", " +
           o.subtotal().sqlText() + ", " + o.total().sqlText() + ", " + n(o.liveLineCount()) + ", " +
           o.effectiveDeliveryFee().sqlText() + ")";
}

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

QString DeliveryInfoUpdateSql(const Order& o) {
    return "UPDATE mt_delivery_info SET client_id = " + n(o.customer.clientId) + ", " +
           "client_address_id = " + n(o.customer.clientAddressId) + ", " +
           "client_phone_id = " + n(o.customer.clientPhoneId) + ", " + "phone = " + Quoted(o.phoneDigits) +
           ", " + "address = " + Quoted(o.address) + ", " + "district_name = " + Quoted(o.districtName) +
           ", " + "obs = " + Quoted(o.notes) + ", " + "client_name = " + Quoted(o.nameOnOrder) + ", " +
           "num_mesa = " + Quoted(o.table) + " " + "WHERE order_id = " + n(o.id);
}

QString CartDeleteSql(int orderId) {
    return "DELETE FROM mt_cart WHERE order_id = " + n(orderId);
}

QString CartInsertSql(const Order& o, int orderId, const OrderSaveContext& c) {
    QString values;
    for (const OrderLine& l : o.lines) {
        if (l.cancelled)
            continue;
        if (!values.isEmpty())
            values += QLatin1Char(',');
        values += "(NULL, " + n(orderId) + ", " + Quoted(c.timestamp) + ", " + n(l.productId) + ", " +
                  Quoted(l.productName) + ", " + l.unitPrice.sqlText() + ", " + l.quantity.sqlText() + ", " +
                  l.total.sqlText() + ")";
    }
    if (values.isEmpty())
        return {};
    return "INSERT INTO mt_cart (id, order_id, date_created, product_id, descricao_produto, valor_unit, qtd, "
           "total) VALUES " +
           values;
}

QString ClientLockSql(const Order& o) {
    return "SELECT id FROM mt_client WHERE id = " + n(o.customer.clientId) + " FOR UPDATE";
}

// The bill reads after the customer's lock are locking reads: they see what another desk committed
// while this one waited for the lock, whatever this transaction read before it.
QString OrderBillsSql(int orderId) {
    return "SELECT bill_receive_id AS id FROM mt_list_bill_receive WHERE order_id = " + n(orderId) + " FOR UPDATE";
}

QString OpenBillSql(const Order& o, const OrderSaveContext& c) {
    return "SELECT id FROM mt_bill_receive WHERE client_id = " + n(o.customer.clientId) + " " +
           "AND status LIKE 'Em aberto' AND merchant_id = " + n(c.merchantId) + " ORDER BY id LIMIT 1 FOR UPDATE";
}

QString BillInsertSql(const Order& o, const OrderSaveContext& c) {
    return "INSERT INTO mt_bill_receive (id, client_id, date_created, last_modified, status, merchant_id) "
           "VALUES "
           "(NULL, " +
           n(o.customer.clientId) + ", " + Quoted(c.timestamp) + ", " + Quoted(c.timestamp) +
           ", 'Em aberto', " + n(c.merchantId) + ")";
}

QString BillLinkInsertSql(int orderId, int billId) {
    return "INSERT INTO mt_list_bill_receive (id, order_id, bill_receive_id) VALUES (NULL, " + n(orderId) +
           ", " + n(billId) + ")";
}

QString OpenBillOrdersSql(const Order& o, const OrderSaveContext& c) {
    return "SELECT DISTINCT   mt_bill_receive.id AS id,   mt_list_bill_receive.order_id AS order_id FROM "
           "mt_bill_receive, mt_list_bill_receive WHERE mt_bill_receive.id = "
           "mt_list_bill_receive.bill_receive_id "
           "AND mt_bill_receive.client_id = " +
           n(o.customer.clientId) + " " + "AND mt_bill_receive.status LIKE 'Em aberto' " +
           "AND mt_bill_receive.merchant_id = " + n(c.merchantId) + " FOR UPDATE";
}

QString BillLinkDeleteSql(int orderId, int billId) {
    return "DELETE FROM mt_list_bill_receive WHERE order_id = " + n(orderId) +
           " AND bill_receive_id = " + n(billId);
}

QString BillDeleteSql(int billId) {
    return "DELETE FROM mt_bill_receive WHERE id = " + n(billId);
}

QString OrderForStatusSql(int orderId, int merchantId) {
    return "SELECT mt_order.status AS status, mt_order.client_id AS client_id, mt_payment.name AS "
           "payment_name "
           "FROM mt_order LEFT JOIN mt_payment ON mt_payment.id = mt_order.payment_id WHERE mt_order.id = " +
           n(orderId) + " AND mt_order.merchant_id = " + n(merchantId) + " FOR UPDATE";
}

QString CartLinesSql(int orderId) {
    return "SELECT product_id, qtd FROM mt_cart WHERE order_id = " + n(orderId) + " ORDER BY id";
}

QString OrderStatusSql(int orderId, const QString& status) {
    return "UPDATE mt_order SET status = " + Quoted(status) + " " + "WHERE id = " + n(orderId);
}

QString StockMoveSql(int productId, Quantity quantity, char sign) {
    return "CALL UPT_PROD_QTY(" + n(productId) + ", " + quantity.sqlText() + ", " + "'" + QLatin1Char(sign) +
           "')";
}
